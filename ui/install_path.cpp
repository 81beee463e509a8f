/*
 * Builds the folder-field text and creates an install path one backslash-terminated prefix at a
 * time, so each missing parent exists before its child.
 */
#include "ui/install_path.h"

#include <windows.h>

#include "support/folder_security.h"

namespace lumora {

std::wstring folderFieldText(const std::wstring& chosenFolder) {
    return chosenFolder + L"\\Taldo\\Lumora";
}

void createFolderChain(const std::wstring& folder) {
    for (size_t i = 0; i < folder.size(); ++i) {
        if (folder[i] == L'\\') createAdminOnlyFolder(folder.substr(0, i + 1));
    }
    if (!folder.empty() && folder.back() != L'\\') createAdminOnlyFolder(folder);
}

}  // namespace lumora
