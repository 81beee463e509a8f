/*
 * Runs the shell folder browser and converts the chosen item ID list into a path, returning false
 * on cancel or when no path exists.
 */
#include "ui/folder_browser.h"

#include <windows.h>
#include <shlobj.h>

#include "support/unique_resource.h"

namespace lumora {

bool browseForFolder(std::wstring& folder) {
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info = {};
    info.hwndOwner = nullptr;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = L"从下面选文件夹目录:";
    info.ulFlags = BIF_RETURNFSANCESTORS;
    info.lpfn = nullptr;

    UniqueCoTaskMemory chosen(::SHBrowseForFolderW(&info));
    if (!chosen) return false;
    wchar_t path[MAX_PATH] = {};
    // Fails for items with no file-system path, such as virtual folders.
    if (!::SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(chosen.get()), path)) return false;
    folder = path;
    return true;
}

}  // namespace lumora
