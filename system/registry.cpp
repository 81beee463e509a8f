#include "system/registry.h"

#include "support/unique_resource.h"

namespace lumora {

bool regCreateSubkey(HKEY root, const std::wstring& path, const std::wstring& name) {
    UniqueKey parent;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, parent.put()) != ERROR_SUCCESS) return true;
    UniqueKey created;
    return ::RegCreateKeyW(parent.get(), name.c_str(), created.put()) == ERROR_SUCCESS;
}

bool regSetString(HKEY root, const std::wstring& path, const wchar_t* valueName, const std::wstring& data,
                  RegSetValueCall setValue) {
    UniqueKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS) return true;
    DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
    return setValue(key.get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes) ==
           ERROR_SUCCESS;
}

std::wstring regGetUserString(const std::wstring& path, const wchar_t* valueName, DWORD* type) {
    DWORD ignored = REG_NONE;
    DWORD& readType = type ? *type : ignored;
    readType = REG_NONE;
    UniqueKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return {};
    // 256 units, zero-filled: a value stored without a terminator reads back
    // whole when it has at most 255 characters. A longer value fails the query
    // (ERROR_MORE_DATA) and reads as empty rather than cut.
    wchar_t buffer[256] = {};
    DWORD queried = REG_NONE;
    DWORD bytes = sizeof buffer;
    if (::RegQueryValueExW(key.get(), valueName, nullptr, &queried, reinterpret_cast<BYTE*>(buffer), &bytes) !=
        ERROR_SUCCESS)
        return {};
    if (buffer[255] != L'\0') return {};  // exactly 256 units and no terminator: too long
    readType = queried;
    return buffer;
}

}  // namespace lumora
