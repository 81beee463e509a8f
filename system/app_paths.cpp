/*
 * Reads a program's full path from the local machine's App Paths key. Only a plain string, or an
 * expandable one without a variable, is accepted. After surrounding quotes are stripped, the path
 * must start at a drive root and name an existing file. iexploreProgram tries two key names in
 * turn.
 */
#include "system/app_paths.h"

#include <windows.h>

#include "support/unique_resource.h"
#include "system/file_checks.h"

namespace lumora {

namespace {

constexpr wchar_t kAppPaths[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

}  // namespace

std::wstring appPathsProgram(const wchar_t* keyName) {
    UniqueKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kAppPaths) + keyName).c_str(), 0, KEY_QUERY_VALUE,
                        key.put()) != ERROR_SUCCESS)
        return {};
    wchar_t buffer[MAX_PATH + 3] = {};  // a path, two quotes and a terminator
    DWORD type = REG_NONE;
    // Reserving one unit keeps the zeroed last element as a terminator even when the stored value
    // has none; a longer value makes the query fail and the result empty.
    DWORD bytes = sizeof buffer - sizeof(wchar_t);  // the last unit stays a terminator
    if (::RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) !=
        ERROR_SUCCESS)
        return {};
    std::wstring path = buffer;
    if (type != REG_SZ && !(type == REG_EXPAND_SZ && path.find(L'%') == std::wstring::npos)) return {};
    // Example: a quoted "C:\a.exe" of 10 units becomes C:\a.exe, the 8 units inside the quotes.
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') path = path.substr(1, path.size() - 2);
    if (!startsWithDriveRoot(path) || !fileExists(path)) return {};
    return path;
}

std::wstring iexploreProgram() {
    std::wstring program = appPathsProgram(L"IEXPLORE.EXE");
    // An empty result from the first key name falls through to the second.
    return program.empty() ? appPathsProgram(L"IEXPLORE") : program;
}

}  // namespace lumora
