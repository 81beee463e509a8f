// The per-machine uninstall entry that lists an application in the system's
// program list.
#pragma once

#include <string>

namespace lumora {

// HKEY_LOCAL_MACHINE key holding one subkey per uninstall entry.
inline constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Creates kUninstallKey\keyName and writes, in this order, DisplayIcon (the
// uninstaller's path), DisplayName, DisplayVersion ("2.7.9.8"), Publisher
// ("Taldo网络") and UninstallString (the uninstaller's path in double quotes:
// it is run as a command line, and unquoted, a path with spaces would start
// at the first of them, C:\Program.exe), all REG_SZ without terminator.
// Write failures are not reported: always true.
bool writeUninstallEntry(const std::wstring& keyName, const std::wstring& uninstallerPath,
                         const std::wstring& displayName);

// Deletes kUninstallKey\keyName when its UninstallString (quoted or not)
// names `uninstallerPath` (in full form, without case): another install's
// entry of the same name stays. True when the entry is gone.
bool removeUninstallEntry(const std::wstring& keyName, const std::wstring& uninstallerPath);

}  // namespace lumora
