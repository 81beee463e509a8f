#include "app/dll_search.h"

#include <windows.h>

namespace lumora {

void restrictDllSearchToSystem32() {
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    ::SetDllDirectoryW(L"");
    ::SetSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);

    static const wchar_t* const preload[] = {L"uxtheme.dll", L"userenv.dll", L"setupapi.dll",  L"apphelp.dll",
                                             L"propsys.dll", L"dwmapi.dll",  L"cryptbase.dll", L"oleacc.dll",
                                             L"clbcatq.dll", L"version.dll"};
    // Kept loaded for the life of the process: later by-name loads of these
    // then find the System32 copies already in memory.
    for (const wchar_t* name : preload) ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace lumora
