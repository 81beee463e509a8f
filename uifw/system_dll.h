// The system DLLs the framework uses at run time (dwmapi, shcore, oleacc),
// loaded from System32 only: the program may run elevated from a folder
// where a planted DLL of the same name would otherwise be found first. The
// framework depends on nothing of the program's, so it has this one loader of
// its own. A loaded DLL stays loaded for the process (nothing to free).
#pragma once

#include <windows.h>

#include <string>

namespace uifw {

inline HMODULE LoadSystemDll(const wchar_t* name) {
    HMODULE module = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module || ::GetLastError() != ERROR_INVALID_PARAMETER) return module;
    // A loader without the search flag (Windows 7 before KB2533623): System32 by its full path.
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    return ::LoadLibraryExW((std::wstring(system, length) + L"\\" + name).c_str(), nullptr,
                            LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace uifw
