/*
 * Gives the integration tests registry, file, folder and shortcut helpers over the Win32 and shell
 * APIs, plus access to the recorder program whose log the tests poll. The read helpers turn any
 * failure into an empty string, zero, false or an empty list instead of reporting an error.
 * resetSystemState uses the same helpers to delete every shortcut, folder, key and value the
 * system layer writes for the test names, then recreates the install folder. Every SystemStateTest
 * fixture calls it first, so each test starts from the same state.
 */
#include "system_state.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/text.h"
#include "support/unique_resource.h"
#include "system/shell_folders.h"

namespace lumora::testing {

// The three shell folders come from specialFolderPath by CSIDL: the desktop, the common Programs
// menu and the user Programs menu.
std::wstring desktopFolder() {
    return specialFolderPath(CSIDL_DESKTOPDIRECTORY);
}
std::wstring commonProgramsFolder() {
    return specialFolderPath(CSIDL_COMMON_PROGRAMS);
}
std::wstring userProgramsFolder() {
    return specialFolderPath(CSIDL_PROGRAMS);
}

// Queries twice: once without a buffer to learn the size in bytes, then into the buffer. exists
// turns true only after the value is found, so a missing key or value gives false and an empty
// string. The value's type is not checked.
std::wstring readString(HKEY root, const std::wstring& key, const wchar_t* name, bool* exists) {
    if (exists) *exists = false;
    UniqueKey handle;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, handle.put()) != ERROR_SUCCESS) return {};
    DWORD type = 0, bytes = 0;
    if (::RegQueryValueExW(handle.get(), name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return {};
    if (exists) *exists = true;
    // One unit beyond the stored size, so text written without a terminator still ends in one. For
    // example, 10 bytes gives 5 + 1 = 6 units.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    ::RegQueryValueExW(handle.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
    // Cuts at the first null, which drops the stored terminator and the extra unit. A value with
    // an embedded null is cut there.
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

// True for a value that exists but is empty, which is how tests tell empty from absent.
bool valueExists(HKEY root, const std::wstring& key, const wchar_t* name) {
    bool exists = false;
    readString(root, key, name, &exists);
    return exists;
}

bool keyExists(HKEY root, const std::wstring& key) {
    UniqueKey handle;
    return ::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, handle.put()) == ERROR_SUCCESS;
}

// Returns 0 both for a missing key and for a key with no values. The RegQueryInfoKeyW result is
// not checked.
DWORD valueCount(HKEY root, const std::wstring& key) {
    UniqueKey handle;
    if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, handle.put()) != ERROR_SUCCESS) return 0;
    DWORD values = 0;
    ::RegQueryInfoKeyW(handle.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr);
    return values;
}

// RegCreateKeyW opens the key or creates it along with any missing parents. The size counts the
// terminating null. A null name writes the default value.
bool writeString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& data) {
    UniqueKey handle;
    if (::RegCreateKeyW(root, key.c_str(), handle.put()) != ERROR_SUCCESS) return false;
    return ::RegSetValueExW(handle.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool fileExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A folder does not count as a file. Reparse-point folders count as folders in
    // directoryExists.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool directoryExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The "\*" pattern lists every entry. The find order is not guaranteed, so the names are sorted so
// tests can compare whole lists. A missing folder gives an empty list.
std::vector<std::wstring> folderEntries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!find) return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(find.get(), &entry));
    std::sort(names.begin(), names.end());
    return names;
}

// Depth-first removal. A reparse-point folder is removed as a single entry without descending, so
// nothing behind a link is deleted. Read-only flags are cleared before files are deleted. Every
// failure is ignored.
void removeTree(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        for (const std::wstring& name : folderEntries(path)) removeTree(path + L"\\" + name);
        ::RemoveDirectoryW(path.c_str());
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        ::RemoveDirectoryW(path.c_str());
    } else {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
    }
}

// Creates all missing parents. The result is ignored; callers check afterwards with
// directoryExists.
void makeFolders(const std::wstring& path) {
    ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
}

// CREATE_ALWAYS truncates an existing file. The bytes go out unconverted. The call fails when the
// parent folder is missing.
bool writeTextFile(const std::wstring& path, const std::string& bytes) {
    UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// The COM apartment lasts for the whole call. loaded is set only at the end, so any failure
// returns the defaults. SLGP_RAWPATH gives the target as stored, without expanding environment
// variables. The buffer is cleared between getters so that a failing getter yields an empty field
// instead of the previous text.
Shortcut readShortcut(const std::wstring& path) {
    Shortcut result;
    ComApartment apartment;
    ComPtr<IShellLinkW> link;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.putVoid())))
        return result;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.putVoid()))) return result;
    if (FAILED(file->Load(path.c_str(), STGM_READ))) return result;
    wchar_t text[1024] = {};
    link->GetPath(text, 1024, nullptr, SLGP_RAWPATH);
    result.target = text;
    text[0] = 0;
    link->GetDescription(text, 1024);
    result.description = text;
    text[0] = 0;
    link->GetArguments(text, 1024);
    result.arguments = text;
    text[0] = 0;
    link->GetWorkingDirectory(text, 1024);
    result.workingFolder = text;
    link->GetShowCmd(&result.showCommand);
    result.loaded = true;
    return result;
}

// A return of MAX_PATH or more means the buffer was too small. That case and an unset variable
// both give an empty path.
std::wstring recorderProgram() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"LUMORA_TEST_RECORDER", path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? path : L"";
}

// Creates the parent folder first. FALSE lets the copy overwrite an existing file.
bool copyRecorderTo(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    if (slash != std::wstring::npos) makeFolders(path.substr(0, slash));
    return ::CopyFileW(recorderProgram().c_str(), path.c_str(), FALSE) != 0;
}

namespace {
std::wstring recorderLogPath() {
    return specialFolderPath(CSIDL_LOCAL_APPDATA) + L"\\lumora-recorder.log";
}
}  // namespace

void clearRecorderLog() {
    ::DeleteFileW(recorderLogPath().c_str());
}

// Shared read and write access lets this read the log while the recorder may still be writing.
// Lines split on '\n', so a trailing '\r' stays part of a line. Each line is converted from UTF-8.
std::vector<std::wstring> recorderLines() {
    std::vector<std::wstring> lines;
    UniqueHandle file(::CreateFileW(recorderLogPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return lines;
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    std::istringstream stream(bytes);
    for (std::string line; std::getline(stream, line);) lines.push_back(utf8ToWide(line));
    return lines;
}

// Rereads the whole log every 50 ms until the deadline, and always checks at least once, even with
// 0 ms. The tab after the program name keeps "a.exe" from matching a line for "a.exe.bak".
std::wstring waitForRecorderLine(const std::wstring& program, DWORD milliseconds) {
    const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
    do {
        for (const std::wstring& line : recorderLines())
            if (line.size() > program.size() && line.compare(0, program.size(), program) == 0 &&
                line[program.size()] == L'\t')
                return line;
        ::Sleep(50);
    } while (::GetTickCount64() < deadline);
    return {};
}

// Clears the shortcuts and Programs folders first, then the registry keys and the auto-start
// value. It then deletes the whole test tree and recreates an empty install folder, and finally
// clears the recorder log.
void resetSystemState() {
    for (const std::wstring& name : {std::wstring(L"Lumora"), std::wstring(kSiteName)}) {
        ::DeleteFileW((desktopFolder() + L"\\" + name + L".lnk").c_str());
        removeTree(commonProgramsFolder() + L"\\" + name);
        removeTree(userProgramsFolder() + L"\\" + name);
    }
    removeTree(desktopFolder() + L"\\Folder");
    const std::wstring uninstall = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (uninstall + L"Lumora").c_str());
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (uninstall + kSiteFolder).c_str());
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Taldo");
    ::RegDeleteTreeW(HKEY_CLASSES_ROOT, L"lumora");
    UniqueKey run;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, KEY_ALL_ACCESS,
                        run.put()) == ERROR_SUCCESS)
        ::RegDeleteValueW(run.get(), L"lumo");
    // This removes everything under C:\Lumora Test, including the install folder and the long-path
    // test folder. makeFolders then brings back an empty kInstallDir.
    removeTree(L"C:\\Lumora Test");
    makeFolders(kInstallDir);
    clearRecorderLog();
}

}  // namespace lumora::testing
