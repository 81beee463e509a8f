// One installed application as its shortcuts and its uninstall entry see it.
#pragma once

#include <string>

namespace lumora {

// Fixed file name of every uninstall shortcut: "卸载.lnk".
inline constexpr wchar_t kUninstallShortcutName[] = L"\x5378\x8f7d.lnk";

struct AppEntry {
    std::wstring target;   // executable the shortcuts point to
    std::wstring name;     // shortcut file name (plus ".lnk"), Programs-menu folder, description
    std::wstring keyName;  // uninstall key name

    // <desktop directory>\<name>.lnk -> target. False when the desktop folder
    // is unknown, `name` is not a single file name, or the link was not saved.
    bool createDesktopShortcut() const;

    // <all-users Programs>\<name>\<name>.lnk (or "卸载.lnk" when `uninstall`)
    // -> target, description `name`. The folder is created (one level) when
    // missing. False when the Programs folder is unknown, `name` is not a
    // single file name, the folder is not there or the link was not saved.
    bool createProgramsShortcut(bool uninstall) const;

    // Deletes <name>.lnk from the <name> folder of the user's and then the
    // all-users Programs menu, and removes each folder once it is empty (a
    // folder still holding "卸载.lnk" stays). Stops with false at the first
    // Programs menu whose path is unknown; true when both were found.
    bool removeProgramsShortcuts() const;

    // What the uninstaller removes: <name>.lnk on the current user's and the
    // all-users desktop when it points at `target`; in the <name> folder of
    // both Programs menus, <name>.lnk pointing at `target` and "卸载.lnk"
    // pointing at `uninstaller`, then the folder once it is empty. Targets
    // are compared without case; a shortcut of the same name pointing
    // elsewhere (another install's, the user's own) stays.
    void removeShortcuts(const std::wstring& uninstaller) const;

    // The uninstall entry kUninstallKey\keyName (uninstall_entry.h).
    bool writeUninstallEntry(const std::wstring& uninstallerPath, const std::wstring& displayName) const;
};

}  // namespace lumora
