// One uninstall, start to end, on the calling thread.
//
// runUninstall takes the install folder from `uninstallerPath` (the
// original UnInstall.exe, not the working copy) and, unless the folder is
// refused (uninstall_folder.h), in this order:
//  1. reads the own folder's record; for the client (bin\) also finds the
//     site folders (top-level folders holding a record and an app.xml) and
//     reads each site's code and display name;
//  2. ends the running client and its helpers inside the install folder
//     (for a site: inside its folder), waiting up to 5 s (client_termination.h);
//  3. removes the recorded files that are unchanged (recorded_removal.h);
//  4. removes the registrations: for each site its shortcuts, uninstall entry
//     and site key; for the client its shortcuts, uninstall entry "Lumora",
//     auto-start value, URL protocol and product keys, then the maker keys
//     left empty — each only when it names this install;
//  5. deletes the records, then the recorded folders left empty and, for the
//     client, the install folder itself and an empty "Taldo" folder above it
//     (the one the default install path adds) when they are empty.
// A second run after a partial one removes what is left.
//
// Every step is logged in the install log's format, tagged "UnInstall".
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace lumora {

struct UninstallJob {
    std::wstring uninstallerPath;  // the original UnInstall.exe
    std::wstring asideFolder;      // the working copy's folder (files in use go there)
    // Called with 0..100 as the work goes on; may be empty.
    std::function<void(int percent)> progress;
};

struct UninstallOutcome {
    DWORD exitCode = 0;       // kExitRemoved, kExitRestartNeeded or kExitFailed (self_copy.h)
    std::wstring keptFolder;  // a folder that still holds files, empty when none
};

UninstallOutcome runUninstall(const UninstallJob& job);

// A line " ---UnInstall: <text>---" in the open log.
void logUninstall(const std::wstring& text);

}  // namespace lumora
