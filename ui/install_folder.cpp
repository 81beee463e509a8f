#include "ui/install_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "engine/install_context.h"
#include "support/text.h"
#include "system/registry.h"

namespace lumora {

std::wstring defaultInstallDir() {
    char programFiles[MAX_PATH] = {};
    std::string path;
    if (SUCCEEDED(::SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles)))
        path = std::string(programFiles) + "\\";
    path += "Taldo\\Lumora";
    return ansiToWide(path);
}

std::wstring productKeyPath() {
    return std::wstring(L"Software\\") + kMakerFolder + L"\\" + kProductName + L"\\" + kOwnSiteCode;
}

std::wstring chooseInstallDir(const std::wstring& registryValue, const std::wstring& defaultDir) {
    return registryValue.empty() ? defaultDir : registryValue;
}

std::wstring initialInstallDir() {
    return chooseInstallDir(regGetUserString(productKeyPath(), L"InstallDir"), defaultInstallDir());
}

}  // namespace lumora
