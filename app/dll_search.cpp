#include "app/dll_search.h"

#include <windows.h>

#include "support/system_library.h"

namespace lumora {

namespace {

// Entry points that Windows 7 has only with its loader update (KB2533623):
// looked up here so that the executable still starts without it, with the
// System32-by-full-path fallback of support/system_library.h.
template <typename F>
F kernel32Entry(const char* name) {
    HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel32) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(kernel32, name)));
}

}  // namespace

bool restrictDllSearchToSystem32() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    using SetSearchPathModeFn = BOOL(WINAPI*)(DWORD);
    bool restricted = false;
    if (auto setDefault = kernel32Entry<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories"))
        restricted = setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32) != FALSE;
    ::SetDllDirectoryW(L"");
    if (auto setMode = kernel32Entry<SetSearchPathModeFn>("SetSearchPathMode"))
        setMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);

    static const wchar_t* const preload[] = {L"uxtheme.dll", L"userenv.dll", L"setupapi.dll",  L"apphelp.dll",
                                             L"propsys.dll", L"dwmapi.dll",  L"cryptbase.dll", L"oleacc.dll",
                                             L"clbcatq.dll", L"version.dll"};
    // Kept loaded for the life of the process: later by-name loads of these
    // then find the System32 copies already in memory.
    for (const wchar_t* name : preload) loadSystemLibrary(name);
    return restricted;
}

}  // namespace lumora
