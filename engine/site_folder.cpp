#include "engine/site_folder.h"

#include <windows.h>

#include "engine/install_context.h"
#include "support/text.h"

namespace lumora {

std::wstring ownModuleFileName() {
    char path[256] = {};
    DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path - 1);
    std::string name(path, length);
    size_t slash = name.rfind('\\');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return ansiToWide(name);
}

std::wstring siteFolderFromFileName(const std::wstring& fileName) {
    size_t underscore = fileName.find(L'_');
    std::wstring folder = underscore == std::wstring::npos ? std::wstring() : fileName.substr(0, underscore);
    return folder.empty() ? std::wstring(kProductName) : folder;
}

}  // namespace lumora
