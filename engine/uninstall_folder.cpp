#include "engine/uninstall_folder.h"

#include <windows.h>
#include <shlobj.h>

#include "engine/client_termination.h"
#include "engine/install_record.h"
#include "support/plain_path.h"
#include "support/text.h"

namespace lumora {
namespace {

std::wstring shellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return normalizedPath(path);
}

std::wstring parentOf(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool samePath(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && !b.empty() && equalsNoCase(a, b);
}

bool isFullDrivePath(const std::wstring& path) {
    return path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\' &&
           path.find(L'/') == std::wstring::npos;
}

}  // namespace

bool locateUninstall(const std::wstring& uninstallerPath, UninstallPlace& place) {
    const std::wstring own = parentOf(normalizedPath(uninstallerPath));
    const std::wstring install = parentOf(own);
    if (own.empty() || install.empty()) return false;
    place.ownFolder = own.substr(install.size() + 1);
    place.installDir = install.size() == 2 ? install + L"\\" : install;  // "C:" is the root "C:\"
    place.client = equalsNoCase(place.ownFolder, L"bin");
    return true;
}

Refusal refusalOfFolder(const std::wstring& installDir) {
    if (!isFullDrivePath(installDir)) return Refusal::NotAbsolute;
    if (installDir.size() <= 3) return Refusal::DriveRoot;

    const std::wstring windows = shellFolder(CSIDL_WINDOWS);
    if (samePath(installDir, windows) || isInsideFolder(installDir, windows)) return Refusal::SystemFolder;

    for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON})
        if (samePath(installDir, shellFolder(csidl))) return Refusal::ProgramFiles;
    wchar_t native[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"ProgramW6432", native, MAX_PATH) && samePath(installDir, normalizedPath(native)))
        return Refusal::ProgramFiles;

    const std::wstring profile = shellFolder(CSIDL_PROFILE);
    const std::wstring profiles = parentOf(profile);
    if (samePath(installDir, profiles) || samePath(parentOf(installDir), profiles)) return Refusal::UserProfile;
    for (int csidl : {CSIDL_PROFILE, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PERSONAL,
                      CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA, CSIDL_COMMON_DOCUMENTS})
        if (samePath(installDir, shellFolder(csidl))) return Refusal::UserProfile;
    return Refusal::None;
}

Refusal refusalOf(const UninstallPlace& place) {
    const Refusal folder = refusalOfFolder(place.installDir);
    if (folder != Refusal::None) return folder;
    const std::wstring own = place.installDir + L"\\" + place.ownFolder;
    // Every level from the drive down: a link anywhere would carry the
    // removal elsewhere.
    for (size_t slash = place.installDir.find(L'\\', 3); slash != std::wstring::npos;
         slash = place.installDir.find(L'\\', slash + 1))
        if (!isLinkFree(place.installDir.substr(0, slash))) return Refusal::Link;
    bool exists = false;
    if (!isLinkFree(place.installDir) || !isLinkFree(own, &exists)) return Refusal::Link;
    InstallRecord record;
    if (!exists || !readInstallRecord(own + L"\\" + kRecordFileName, record)) return Refusal::NoRecord;
    return Refusal::None;
}

const wchar_t* refusalText(Refusal refusal) {
    switch (refusal) {
        case Refusal::None:
            return L"";
        case Refusal::NotAbsolute:
            return L"not a full folder path";
        case Refusal::DriveRoot:
            return L"a drive root";
        case Refusal::SystemFolder:
            return L"the Windows folder";
        case Refusal::ProgramFiles:
            return L"Program Files itself";
        case Refusal::UserProfile:
            return L"a user profile folder";
        case Refusal::Link:
            return L"a link";
        case Refusal::NoRecord:
            return L"no install record of this product";
    }
    return L"";
}

}  // namespace lumora
