#include "support/api/win32/rkm_winapi.h"

#include <windows.h>
#include <wincrypt.h>

#include <vector>

#include "support/api/win32/rkm_base64.h"
#include "support/api/win32/rkm_log.h"
#include "support/system_library.h"
#include "support/unique_resource.h"

const wchar_t rkm_cache_key[] = L"Software\\Taldo\\rkm\\mid";

namespace {

// Sizes of the read side: the stored text with its terminator, and the decoded
// protected bytes with the zero byte the decoder adds.
constexpr DWORD kTextUnits = 1024;
constexpr size_t kDecodedBytes = 1024;

// The library's reports name their site by a fixed source tag and line.
constexpr char kSourceTag[] = "api\\win32\\rkm_winapi";
constexpr int kStoreCheckLine = 109;

std::wstring toWide(const std::string& text) {
    if (text.empty()) return {};
    int length = ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return {};
    std::wstring result(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

std::string toNarrow(const wchar_t* text, int length) {
    if (length <= 0) return {};
    int size = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string result(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_THREAD_ACP, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

// The stored text of `name`, or false when the value is absent, not a
// terminated string, or too long for the read buffer.
bool readStoredText(HKEY key, const wchar_t* name, std::string& text) {
    wchar_t buffer[kTextUnits] = {};
    DWORD type = 0;
    DWORD bytes = sizeof buffer;
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    if (bytes % sizeof(wchar_t) != 0 || bytes < sizeof(wchar_t)) return false;
    DWORD units = bytes / sizeof(wchar_t);
    if (buffer[units - 1] != L'\0') return false;
    text = toNarrow(buffer, static_cast<int>(units - 1));
    return true;
}

std::string unprotect(const rkm_dpapi_calls& dpapi, std::vector<unsigned char>& protectedBytes) {
    if (!dpapi.unprotect) return {};
    DATA_BLOB in{static_cast<DWORD>(protectedBytes.size()), protectedBytes.data()};
    DATA_BLOB out{};
    // The stored text is the user's to change: a blob protected with "prompt on
    // unprotect" must not open a dialog from an elevated caller. With UI
    // forbidden such a blob fails to unprotect and the value is produced again.
    if (!dpapi.unprotect(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return {};
    lumora::UniqueLocalMemory owned(out.pbData);
    return std::string(reinterpret_cast<const char*>(out.pbData), out.cbData);
}

std::string readCached(const rkm_dpapi_calls& dpapi, const wchar_t* name) {
    lumora::UniqueKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, rkm_cache_key, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return {};
    std::string text;
    if (!readStoredText(key.get(), name, text)) return {};
    std::vector<unsigned char> decoded(kDecodedBytes);
    int count = rkm_base64_decode(text.data(), static_cast<int>(text.size()), decoded.data(), decoded.size());
    if (count <= 0) return {};
    decoded.resize(static_cast<size_t>(count));
    return unprotect(dpapi, decoded);
}

// Base64 of the value protected for this user, or empty when protection fails.
std::string protectedText(const rkm_dpapi_calls& dpapi, const std::string& value, const wchar_t* description) {
    if (!dpapi.protect) return {};
    std::string copy = value;
    DATA_BLOB in{static_cast<DWORD>(copy.size()), reinterpret_cast<BYTE*>(copy.data())};
    DATA_BLOB out{};
    if (!dpapi.protect(&in, description, nullptr, nullptr, nullptr, 0, &out)) return {};
    lumora::UniqueLocalMemory owned(out.pbData);
    if (out.cbData == 0) return {};
    std::string text(rkm_base64_encoded_length(out.cbData), '\0');
    rkm_base64_encode(text.data(), out.pbData, static_cast<int>(out.cbData));
    return text;
}

void store(const rkm_dpapi_calls& dpapi, const wchar_t* name, const wchar_t* description, const std::string& value) {
    std::string text = protectedText(dpapi, value, description);
    lumora::UniqueKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, rkm_cache_key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                          nullptr, key.put(), nullptr) != ERROR_SUCCESS)
        return;
    std::wstring wide = toWide(text);
    DWORD bytes = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    LONG ret = ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()), bytes);
    if (ret != ERROR_SUCCESS)
        rkm_report_assertion("rkm_read_withcache", kSourceTag, kStoreCheckLine, "ERROR_SUCCESS == ret");
}

}  // namespace

std::string rkm_read_withcache(const wchar_t* name, const wchar_t* description, const rkm_producer& producer,
                               const rkm_value_check& usable) {
    static const lumora::SystemLibrary crypt32(L"crypt32.dll");
    rkm_dpapi_calls dpapi;
    dpapi.protect = crypt32.proc<rkm_dpapi_calls::ProtectFn>("CryptProtectData");
    dpapi.unprotect = crypt32.proc<rkm_dpapi_calls::UnprotectFn>("CryptUnprotectData");
    return rkm_read_withcache_using(dpapi, name, description, producer, usable);
}

std::string rkm_read_withcache_using(const rkm_dpapi_calls& dpapi, const wchar_t* name, const wchar_t* description,
                                     const rkm_producer& producer, const rkm_value_check& usable) {
    std::string cached = readCached(dpapi, name);
    if (!cached.empty() && (!usable || usable(cached))) return cached;

    std::string value = producer ? producer() : std::string();
    if (value.empty()) return value;
    store(dpapi, name, description, value);
    return value;
}
