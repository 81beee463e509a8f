/*
 * Creates and removes an application's desktop and Programs-menu shortcuts, resolving each
 * location through specialFolderPath and refusing any name that isSingleFileName rejects before it
 * is joined into a path. createShellLink writes the links. removeShortcuts deletes a link only
 * when it exists, isLinkFree accepts it and its target matches, then drops each menu folder once
 * it is empty. The uninstall entry is handed to the namespace function of the same name.
 */
#include "system/app_entry.h"

#include <windows.h>
#include <shlobj.h>

#include "engine/client_termination.h"
#include "support/plain_path.h"
#include "system/shell_link.h"
#include "system/file_checks.h"
#include "system/shell_folders.h"
#include "system/uninstall_entry.h"

namespace lumora {
namespace {

// Deletes <menu>\<name>\<name>.lnk; false when the menu's path is unknown.
bool removeFromProgramsMenu(int csidl, const std::wstring& name) {
    const std::wstring menu = specialFolderPath(csidl);
    if (menu.empty()) return false;
    // No target check here: any <name>.lnk in this folder is deleted, whatever it points to.
    const std::wstring folder = menu + L"\\" + name;
    ::DeleteFileW((folder + L"\\" + name + L".lnk").c_str());
    ::RemoveDirectoryW(folder.c_str());  // only succeeds on an empty folder
    return true;
}

}  // namespace

bool AppEntry::createDesktopShortcut() const {
    const std::wstring desktop = specialFolderPath(CSIDL_DESKTOPDIRECTORY);
    // An unknown desktop path or a rejected name returns false before anything is written.
    if (desktop.empty() || !isSingleFileName(name)) return false;
    return createShellLink(target, desktop, name + L".lnk", name);
}

bool AppEntry::createProgramsShortcut(bool uninstall) const {
    const std::wstring programs = specialFolderPath(CSIDL_COMMON_PROGRAMS);
    if (programs.empty() || !isSingleFileName(name)) return false;
    const std::wstring folder = programs + L"\\" + name;
    // A failed creation is not read directly; the second isDirectory check decides, so a folder
    // that already exists or was made meanwhile still counts.
    if (!isDirectory(folder)) ::CreateDirectoryW(folder.c_str(), nullptr);
    if (!isDirectory(folder)) return false;
    return createShellLink(target, folder, uninstall ? std::wstring(kUninstallShortcutName) : name + L".lnk", name);
}

bool AppEntry::removeProgramsShortcuts() const {
    // A name that cannot be a folder name was never used for a shortcut.
    if (!isSingleFileName(name)) return false;
    // The user's menu comes first; when its path is unknown, the all-users menu is not touched.
    if (!removeFromProgramsMenu(CSIDL_PROGRAMS, name)) return false;
    return removeFromProgramsMenu(CSIDL_COMMON_PROGRAMS, name);
}

void AppEntry::removeShortcuts(const std::wstring& uninstaller) const {
    if (!isSingleFileName(name)) return;
    auto removeLinkTo = [](const std::wstring& link, const std::wstring& expected) {
        // A link is deleted only when all three checks pass; otherwise it stays, even under the
        // expected name.
        if (fileExists(link) && isLinkFree(link) && isSamePath(shellLinkTarget(link), expected))
            ::DeleteFileW(link.c_str());
    };
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY}) {
        const std::wstring desktop = specialFolderPath(csidl);
        if (!desktop.empty()) removeLinkTo(desktop + L"\\" + name + L".lnk", target);
    }
    for (int csidl : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS}) {
        const std::wstring menu = specialFolderPath(csidl);
        if (menu.empty()) continue;
        const std::wstring folder = menu + L"\\" + name;
        removeLinkTo(folder + L"\\" + name + L".lnk", target);
        // The uninstall link is matched against the uninstaller's path, not the client target.
        removeLinkTo(folder + L"\\" + kUninstallShortcutName, uninstaller);
        ::RemoveDirectoryW(folder.c_str());  // only succeeds on an empty folder
    }
}

bool AppEntry::writeUninstallEntry(const std::wstring& uninstallerPath, const std::wstring& displayName) const {
    // The qualified name reaches the namespace function; unqualified lookup would stop at this
    // member.
    return lumora::writeUninstallEntry(keyName, uninstallerPath, displayName);
}

}  // namespace lumora
