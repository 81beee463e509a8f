/*
 * Writes and removes the per-machine uninstall entry. writeUninstallEntry creates the subkey and
 * fills its values, ignoring each helper's result. removeUninstallEntry deletes the subkey only
 * when its stored UninstallString, with surrounding quotes stripped, names the same uninstaller.
 */
#include "system/uninstall_entry.h"

#include <windows.h>

#include "engine/client_termination.h"
#include "engine/install_context.h"
#include "support/unique_resource.h"
#include "system/registry.h"

namespace lumora {
namespace {

// The command without the double quotes around it (entries written before
// the quotes were added have none).
std::wstring unquoted(const std::wstring& command) {
    if (command.size() >= 2 && command.front() == L'"' && command.back() == L'"')
        return command.substr(1, command.size() - 2);
    return command;
}

}  // namespace

bool writeUninstallEntry(const std::wstring& keyName, const std::wstring& uninstallerPath,
                         const std::wstring& displayName) {
    regCreateSubkey(HKEY_LOCAL_MACHINE, kUninstallKey, keyName);
    const std::wstring key = std::wstring(kUninstallKey) + L"\\" + keyName;
    regSetString(HKEY_LOCAL_MACHINE, key, L"DisplayIcon", uninstallerPath);
    regSetString(HKEY_LOCAL_MACHINE, key, L"DisplayName", displayName);
    regSetString(HKEY_LOCAL_MACHINE, key, L"DisplayVersion", kProductVersion);
    regSetString(HKEY_LOCAL_MACHINE, key, L"Publisher", kPublisher);
    // These quotes are the ones unquoted strips when removeUninstallEntry compares paths.
    regSetString(HKEY_LOCAL_MACHINE, key, L"UninstallString", L"\"" + uninstallerPath + L"\"");
    return true;
}

bool removeUninstallEntry(const std::wstring& keyName, const std::wstring& uninstallerPath) {
    // An empty name is refused, so the delete below never targets a key built from the uninstall
    // root alone.
    if (keyName.empty()) return false;
    const std::wstring key = std::wstring(kUninstallKey) + L"\\" + keyName;
    UniqueKey existing;
    // An entry that does not open counts as already gone.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, existing.put()) != ERROR_SUCCESS)
        return true;
    // The handle only proved that the key exists; it is closed before the helpers below open the
    // key themselves.
    existing.reset();
    // An entry of the same name that points at a different uninstaller stays in place and gives
    // false.
    if (!isSamePath(unquoted(regGetString(HKEY_LOCAL_MACHINE, key, L"UninstallString")), uninstallerPath)) return false;
    return regDeleteTree(HKEY_LOCAL_MACHINE, key);
}

}  // namespace lumora
