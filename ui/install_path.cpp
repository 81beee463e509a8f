#include "ui/install_path.h"

#include <windows.h>

namespace lumora {

std::wstring folderFieldText(const std::wstring& chosenFolder) {
    return chosenFolder + L"\\Taldo\\Lumora";
}

void createFolderChain(const std::wstring& folder) {
    for (size_t i = 0; i < folder.size(); ++i) {
        if (folder[i] == L'\\') ::CreateDirectoryW(folder.substr(0, i + 1).c_str(), nullptr);
    }
    if (!folder.empty() && folder.back() != L'\\') ::CreateDirectoryW(folder.c_str(), nullptr);
}

}  // namespace lumora
