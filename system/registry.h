// Registry primitives. Every string value is REG_SZ stored with a byte length
// of twice its character count: no terminator is stored, so readers must not
// rely on one.
#pragma once

#include <windows.h>

#include <string>

namespace lumora {

// Opens root\path for setting values and creates (or opens) `name` under it.
// False only when root\path opened and the subkey could not be created; true
// also when root\path itself does not open.
bool regCreateSubkey(HKEY root, const std::wstring& path, const std::wstring& name);

// The system call regSetString stores a value through (RegSetValueExW). Tests
// pass a recording call to see the exact byte count: Wine stores a terminator
// of its own, so the count cannot be read back from its registry.
using RegSetValueCall = LSTATUS(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);

// Sets `valueName` (null: the default value) of the existing key root\path to
// `data` as REG_SZ of 2 x length bytes. True when the key does not open (and
// nothing is written); otherwise whether the value was set.
bool regSetString(HKEY root, const std::wstring& path, const wchar_t* valueName, const std::wstring& data,
                  RegSetValueCall setValue = ::RegSetValueExW);

// HKEY_CURRENT_USER\path, value `valueName`, read into a zero-filled 512-byte
// buffer; the text up to its first null, or empty when the key or value cannot
// be read. A value of 256 characters or more does not fit and reads as empty.
// `type`, when given, receives the value's registry type (REG_NONE when
// nothing was read); the text is returned whatever the type.
std::wstring regGetUserString(const std::wstring& path, const wchar_t* valueName, DWORD* type = nullptr);

// root\path, value `valueName` (null: the default value) as text of any
// length when it is REG_SZ or REG_EXPAND_SZ (unexpanded); empty otherwise.
std::wstring regGetString(HKEY root, const std::wstring& path, const wchar_t* valueName);

// Deletes the value; true when it is gone (or the key or value was never there).
bool regDeleteValue(HKEY root, const std::wstring& path, const wchar_t* valueName);

// Deletes root\path with all its subkeys and values; true when it is gone.
bool regDeleteTree(HKEY root, const std::wstring& path);

// Deletes root\path only when it has neither subkeys nor values; true when
// it was deleted.
bool regDeleteKeyIfEmpty(HKEY root, const std::wstring& path);

}  // namespace lumora
