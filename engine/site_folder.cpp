#include "engine/site_folder.h"

#include <windows.h>

#include "engine/install_context.h"

namespace lumora {

std::wstring ownModulePath() {
    // The buffer grows until the path fits: a path that fills it may have
    // been cut, and Windows paths reach 32767 characters.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

std::wstring ownModuleFileName() {
    const std::wstring path = ownModulePath();
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring siteFolderFromFileName(const std::wstring& fileName) {
    size_t underscore = fileName.find(L'_');
    std::wstring folder = underscore == std::wstring::npos ? std::wstring() : fileName.substr(0, underscore);
    return folder.empty() ? std::wstring(kProductName) : folder;
}

}  // namespace lumora
