// Loads a Windows system DLL from System32 only, at run time, and keeps it
// loaded for the rest of the process.
//
// The installer runs elevated from folders such as Downloads, where a planted
// DLL would win the normal search. Every DLL that is not a KnownDLL is kept out
// of the import table and reached through this class instead, which asks the
// loader for System32 and nothing else.
//
// A library is loaded once and never freed: hold a SystemLibrary in a
// function-local static (`static const SystemLibrary wininet(L"wininet.dll")`)
// so every request of the process shares the one load. Unloading WinINet or
// crypt32 while their own worker threads or caches are still alive is unsafe,
// and a load per request searched and mapped the DLL again each time. The
// object therefore owns nothing and has nothing to release.
#pragma once

#include <windows.h>

#include <string>

namespace lumora {

// `name` from the System32 folder given by its full path, for a system whose
// loader does not know LOAD_LIBRARY_SEARCH_SYSTEM32. LOAD_WITH_ALTERED_SEARCH_PATH
// makes the DLL's own dependencies come from its folder first.
inline HMODULE loadFromSystemFolder(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// `name` from System32 and nowhere else. Windows 7 without its loader update
// (KB2533623) refuses the search flag with ERROR_INVALID_PARAMETER; the full
// System32 path is used there instead.
inline HMODULE loadSystemLibrary(const wchar_t* name) {
    HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module || ::GetLastError() != ERROR_INVALID_PARAMETER) return module;
    return loadFromSystemFolder(name);
}

class SystemLibrary {
public:
    explicit SystemLibrary(const wchar_t* name) : module_(loadSystemLibrary(name)) {}

    bool loaded() const { return module_ != nullptr; }

    // The exported function `name` as a pointer of type F, or null.
    template <typename F>
    F proc(const char* name) const {
        if (!module_) return nullptr;
        return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module_, name)));
    }

private:
    HMODULE module_;  // kept for the process; see above
};

}  // namespace lumora
