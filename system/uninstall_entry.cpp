#include "system/uninstall_entry.h"

#include <windows.h>

#include "engine/install_context.h"
#include "system/registry.h"

namespace lumora {

bool writeUninstallEntry(const std::wstring& keyName, const std::wstring& uninstallerPath,
                         const std::wstring& displayName) {
    regCreateSubkey(HKEY_LOCAL_MACHINE, kUninstallKey, keyName);
    const std::wstring key = std::wstring(kUninstallKey) + L"\\" + keyName;
    regSetString(HKEY_LOCAL_MACHINE, key, L"DisplayIcon", uninstallerPath);
    regSetString(HKEY_LOCAL_MACHINE, key, L"DisplayName", displayName);
    regSetString(HKEY_LOCAL_MACHINE, key, L"DisplayVersion", kProductVersion);
    regSetString(HKEY_LOCAL_MACHINE, key, L"Publisher", kPublisher);
    regSetString(HKEY_LOCAL_MACHINE, key, L"UninstallString", L"\"" + uninstallerPath + L"\"");
    return true;
}

}  // namespace lumora
