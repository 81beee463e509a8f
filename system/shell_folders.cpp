#include "system/shell_folders.h"

#include <windows.h>
#include <shlobj.h>

#include "support/unique_resource.h"

namespace lumora {

std::wstring specialFolderPath(int csidl) {
    // Asked for in UTF-16: the same folder as through the ANSI call, but a path
    // with characters outside the ANSI code page survives.
    UniqueCoTaskMemory itemList;
    if (FAILED(::SHGetSpecialFolderLocation(nullptr, csidl, reinterpret_cast<PIDLIST_ABSOLUTE*>(itemList.put()))))
        return {};
    wchar_t path[MAX_PATH] = {};
    if (!::SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(itemList.get()), path)) return {};
    return path;
}

}  // namespace lumora
