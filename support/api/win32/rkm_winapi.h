// The rkm library's protected per-user cache.
//
// rkm_read_withcache produces a byte value once and keeps it in the current
// user's registry under HKEY_CURRENT_USER\Software\Taldo\rkm\mid, one REG_SZ
// value per item: the bytes protected with DPAPI for this user (CryptProtectData,
// the caller's description), base64-encoded. Later calls, from this program or
// any other using the library, read the stored value back instead of producing
// it again. Data protected by another user or on another machine does not
// unprotect and counts as absent.
//
// crypt32.dll is loaded from System32 at run time (and kept loaded for the
// process), so programs using this library keep it out of their import table.
// Unprotecting never shows UI (CRYPTPROTECT_UI_FORBIDDEN): the stored text is
// under the user's control, and the caller may be running elevated.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <functional>
#include <string>

// Gives the value to cache; an empty value means there is nothing to cache.
using rkm_producer = std::function<std::string()>;

// Decides whether a value read back from the cache is usable by the caller.
using rkm_value_check = std::function<bool(const std::string&)>;

// Returns the cached value for `name` when one is stored, readable, unprotects
// for this user and (if `usable` is given) passes `usable`. Otherwise calls
// `producer`: an empty produced value is returned as is and nothing is stored;
// any other is protected, stored (replacing what was there) and returned.
// Storing is best-effort: a failed protection stores an empty text (read back
// later as absent), a key that cannot be created stores nothing, and a value
// that cannot be written is reported through rkm_report_assertion; the
// produced value is returned in every case. Never throws; no lock.
std::string rkm_read_withcache(const wchar_t* name, const wchar_t* description, const rkm_producer& producer,
                               const rkm_value_check& usable = {});

// The DPAPI entry points the cache calls (crypt32's, or a test's recording pair).
struct rkm_dpapi_calls {
    using ProtectFn = BOOL(WINAPI*)(DATA_BLOB*, LPCWSTR, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                                    DATA_BLOB*);
    using UnprotectFn = BOOL(WINAPI*)(DATA_BLOB*, LPWSTR*, DATA_BLOB*, PVOID, CRYPTPROTECT_PROMPTSTRUCT*, DWORD,
                                      DATA_BLOB*);
    ProtectFn protect = nullptr;
    UnprotectFn unprotect = nullptr;
};

// rkm_read_withcache with the given DPAPI calls; a missing call counts as a
// failed protection or unprotection.
std::string rkm_read_withcache_using(const rkm_dpapi_calls& dpapi, const wchar_t* name, const wchar_t* description,
                                     const rkm_producer& producer, const rkm_value_check& usable = {});

// The registry key of the cache, below HKEY_CURRENT_USER.
extern const wchar_t rkm_cache_key[];
