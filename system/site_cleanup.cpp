#include "system/site_cleanup.h"

#include <windows.h>
#include <shlobj.h>

#include "support/unique_resource.h"
#include "system/app_entry.h"
#include "system/delete_files.h"
#include "system/file_checks.h"
#include "system/shell_link.h"
#include "system/shell_folders.h"
#include "system/uninstall_entry.h"

namespace lumora {
namespace {

// Deletes parent\name when it has no subkeys. An empty name would name the
// parent itself, so it deletes nothing.
void deleteKey(HKEY root, const std::wstring& parent, const std::wstring& name) {
    if (name.empty()) return;
    UniqueKey key;
    if (::RegOpenKeyExW(root, parent.c_str(), 0, KEY_ALL_ACCESS, key.put()) != ERROR_SUCCESS) return;
    ::RegDeleteKeyW(key.get(), name.c_str());
}

void removeDesktopShortcut(const std::wstring& displayName) {
    const std::wstring desktop = specialFolderPath(CSIDL_DESKTOPDIRECTORY);
    const std::wstring fileName = displayName + L".lnk";
    if (!desktop.empty() && fileExists(desktop + L"\\" + fileName)) {
        ::DeleteFileW((desktop + L"\\" + fileName).c_str());
        return;
    }
    // None on the desktop itself: the user may have moved it into a folder there.
    if (!desktop.empty()) deleteFilesNamed(desktop, fileName);
}

}  // namespace

void removeSiteRegistration(InstallContext& context, const std::wstring& displayName, const std::wstring& siteCode) {
    const AppEntry entry{std::wstring(), displayName, context.siteFolder};
    if (isSingleFileName(displayName)) {
        removeDesktopShortcut(displayName);
        entry.removeProgramsShortcuts();
    }
    deleteKey(HKEY_LOCAL_MACHINE, kUninstallKey, entry.keyName);
    deleteKey(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat\\", siteCode);
}

}  // namespace lumora
