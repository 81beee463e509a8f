/*
 * Works out the install folder offered at start. The stored per-user registry value is screened
 * for shape, characters, device names and network drives, and the Program Files default replaces
 * it when any test fails. The validator walks the text after the drive root one
 * backslash-delimited component at a time.
 */
#include "ui/install_folder.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>

#include "engine/install_context.h"
#include "support/text.h"
#include "system/file_checks.h"
#include "system/registry.h"

namespace lumora {

std::wstring defaultInstallDir() {
    wchar_t programFiles[MAX_PATH] = {};
    std::wstring path;
    if (SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles)))
        path = std::wstring(programFiles) + L"\\";
    return path + L"Taldo\\Lumora";
}

std::wstring productKeyPath() {
    return std::wstring(L"Software\\") + kMakerFolder + L"\\" + kProductName + L"\\" + kOwnSiteCode;
}

std::wstring chooseInstallDir(const std::wstring& registryValue, const std::wstring& defaultDir) {
    return registryValue.empty() ? defaultDir : registryValue;
}

namespace {

constexpr size_t kMaxStoredLength = 255;

bool isForbiddenCharacter(wchar_t c) {
    return c < 32 || wcschr(L"<>:\"|?*/", c) != nullptr;
}

// A name Windows opens as a device wherever it appears in a path.
bool isDeviceName(const std::wstring& component) {
    // The stem is the text before the first dot with trailing spaces cut, so "nul.txt" and "CON
    // .log" both compare as device names.
    std::wstring stem = component.substr(0, component.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (equalsNoCase(stem, device)) return true;
    // Only a single digit from 1 to 9 counts: "COM1" matches, "COM0" and "COM10" do not.
    if (stem.size() == 4 && (equalsNoCase(stem.substr(0, 3), L"COM") || equalsNoCase(stem.substr(0, 3), L"LPT")))
        return stem[3] >= L'1' && stem[3] <= L'9';
    return false;
}

bool isUsableComponent(const std::wstring& component) {
    // Empty components come from doubled or trailing backslashes and are let through.
    if (component.empty()) return true;
    if (component.back() == L'.' || component.back() == L' ') return false;  // also ".", ".." and the like
    return !isDeviceName(component);
}

bool isOnNetworkDrive(const std::wstring& folder) {
    // This is reached only after isUsableInstallDir passed, so folder[0] is a drive letter.
    const wchar_t root[] = {folder[0], L':', L'\\', L'\0'};
    return ::GetDriveTypeW(root) == DRIVE_REMOTE;
}

}  // namespace

bool isUsableInstallDir(const std::wstring& folder) {
    if (folder.size() > kMaxStoredLength || !startsWithDriveRoot(folder)) return false;
    // Components start after the three-character root such as "C:\".
    size_t start = 3;
    for (;;) {
        // find returns npos for the last component, which min turns into the end of the string.
        const size_t end = std::min(folder.find(L'\\', start), folder.size());
        const std::wstring component = folder.substr(start, end - start);
        for (wchar_t c : component)
            if (isForbiddenCharacter(c)) return false;
        if (!isUsableComponent(component)) return false;
        if (end == folder.size()) return true;
        start = end + 1;
    }
}

std::wstring initialInstallDir() {
    DWORD type = REG_NONE;
    std::wstring stored = regGetUserString(productKeyPath(), L"InstallDir", &type);
    if (type != REG_SZ || !isUsableInstallDir(stored) || isOnNetworkDrive(stored)) stored.clear();
    return chooseInstallDir(stored, defaultInstallDir());
}

}  // namespace lumora
