// The uninstaller works from a copy of itself, so that its own file and its
// folder can go while it runs.
//
//   makeWorkingCopy    a fresh folder that only administrators may change
//                      (createAdminOnlyFolder, folder_security.h) under the
//                      Windows folder's Temp, never the user's %TEMP%: a new
//                      name each time (an existing name, even one another
//                      user made, is never reused), and this program copied
//                      into it as UnInstall.exe. False when either fails
//                      (nothing is left behind).
//   runWorkingCopy     starts the copy with `arguments`, waits until it
//                      ends and returns its exit code (kExitFailed when it
//                      cannot be started or waited for).
//   removeWorkingCopy  deletes what is in the folder and the folder; what
//                      cannot be deleted now (the original's own image, moved
//                      there while it still runs) is deleted at restart
//                      (MOVEFILE_DELAY_UNTIL_REBOOT), the folder after it.
#pragma once

#include <windows.h>

#include <string>

namespace lumora {

// The exit codes users' tools understand (the Windows Installer set).
constexpr DWORD kExitRemoved = 0;
constexpr DWORD kExitRestartNeeded = 3010;
constexpr DWORD kExitCancelled = 1602;
constexpr DWORD kExitFailed = 1603;

struct WorkingCopy {
    std::wstring folder;
    std::wstring program;
};

bool makeWorkingCopy(const std::wstring& self, WorkingCopy& copy);
DWORD runWorkingCopy(const WorkingCopy& copy, const std::wstring& arguments);
void removeWorkingCopy(const WorkingCopy& copy);

}  // namespace lumora
