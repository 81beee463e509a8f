/*
 * Thin wrappers over the Win32 registry calls. Each one opens its own handle in a UniqueKey, so
 * the handle is closed on every return path. Writers store REG_SZ without a terminator, so both
 * readers supply their own: regGetUserString by a zero-filled fixed buffer, and regGetString by
 * one spare unit beyond the reported size.
 */
#include "system/registry.h"

#include "support/unique_resource.h"

namespace lumora {

bool regCreateSubkey(HKEY root, const std::wstring& path, const std::wstring& name) {
    UniqueKey parent;
    // A parent that does not open returns true, so false means only that the create itself failed.
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, parent.put()) != ERROR_SUCCESS) return true;
    UniqueKey created;
    return ::RegCreateKeyW(parent.get(), name.c_str(), created.put()) == ERROR_SUCCESS;
}

bool regSetString(HKEY root, const std::wstring& path, const wchar_t* valueName, const std::wstring& data,
                  RegSetValueCall setValue) {
    UniqueKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, key.put()) != ERROR_SUCCESS) return true;
    // Two bytes per character and no terminator: "hans" is stored as 8 bytes.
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
    // A 255-character value fills units 0 to 254 and leaves unit 255 zero. A 256-character value
    // stored without a terminator fills unit 255 and is refused here.
    if (buffer[255] != L'\0') return {};  // exactly 256 units and no terminator: too long
    readType = queried;
    return buffer;
}

std::wstring regGetString(HKEY root, const std::wstring& path, const wchar_t* valueName) {
    UniqueKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return {};
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    // The first query only sizes the value. Types other than the two string types, and values over
    // 1 MiB, are rejected before any buffer is made.
    if (::RegQueryValueExW(key.get(), valueName, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || bytes > (1u << 20))
        return {};
    // One spare unit guarantees a terminator. Example: a 10-character value stored without one
    // reports 20 bytes, giving 11 units; the read fills 10 of them and the find stops at index 10.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &bytes) !=
        ERROR_SUCCESS)
        return {};
    text.resize(text.find(L'\0') == std::wstring::npos ? bytes / sizeof(wchar_t) : text.find(L'\0'));
    return text;
}

bool regDeleteValue(HKEY root, const std::wstring& path, const wchar_t* valueName) {
    UniqueKey key;
    const LSTATUS opened = ::RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE, key.put());
    // A missing key means the value cannot exist either, so this counts as gone.
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    const LSTATUS deleted = ::RegDeleteValueW(key.get(), valueName);
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

bool regDeleteTree(HKEY root, const std::wstring& path) {
    if (path.empty()) return false;  // never the root itself
    const LSTATUS tree = ::RegDeleteTreeW(root, path.c_str());
    if (tree != ERROR_SUCCESS && tree != ERROR_FILE_NOT_FOUND) return false;
    // Not found is accepted here as well, so the result is true whichever of the two calls
    // actually removed the key.
    const LSTATUS key = ::RegDeleteKeyW(root, path.c_str());
    return key == ERROR_SUCCESS || key == ERROR_FILE_NOT_FOUND;
}

bool regDeleteKeyIfEmpty(HKEY root, const std::wstring& path) {
    if (path.empty()) return false;
    UniqueKey key;
    if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, key.put()) != ERROR_SUCCESS)
        return false;
    DWORD subkeys = 0, values = 0;
    if (::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                           nullptr, nullptr) != ERROR_SUCCESS ||
        subkeys != 0 || values != 0)
        return false;
    // The handle is closed before the delete, so this call holds no handle on the key it removes.
    key.reset();
    return ::RegDeleteKeyW(root, path.c_str()) == ERROR_SUCCESS;
}

}  // namespace lumora
