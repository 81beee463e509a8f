/*
 * Creates and reads .lnk files through the shell's link object. Each call sets up its own COM
 * apartment, creates IShellLinkW and reaches the file through its IPersistFile interface.
 */
#include "system/shell_link.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "support/unique_resource.h"

namespace lumora {

bool createShellLink(const std::wstring& target, const std::wstring& folder, const std::wstring& fileName,
                     const std::wstring& description) {
    const std::wstring path = folder + L"\\" + fileName;
    // Checked before COM is touched, so an overlong path costs nothing and writes nothing.
    if (path.size() > kMaxShortcutPath) return false;

    ComApartment apartment;
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid())))
        return false;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.putVoid()))) return false;

    if (!target.empty()) link->SetPath(target.c_str());
    link->SetShowCmd(SW_SHOWNORMAL);
    link->SetDescription(description.c_str());
    return SUCCEEDED(file->Save(path.c_str(), TRUE));
}

std::wstring shellLinkTarget(const std::wstring& path) {
    ComApartment apartment;
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid())))
        return {};
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.putVoid())) || FAILED(file->Load(path.c_str(), STGM_READ)))
        return {};
    wchar_t target[MAX_PATH] = {};
    // SLGP_RAWPATH returns the path as stored, with environment variables not expanded.
    if (FAILED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH))) return {};
    return target;
}

bool isSingleFileName(const std::wstring& name) {
    // "." and ".." would name the folder itself or its parent rather than an entry inside it.
    if (name.empty() || name == L"." || name == L"..") return false;
    for (wchar_t c : name) {
        // Control characters are refused first; a name such as "a:b" then fails at the colon.
        if (c < 0x20) return false;
        if (std::wstring(L"\\/:*?\"<>|").find(c) != std::wstring::npos) return false;
    }
    return true;
}

}  // namespace lumora
