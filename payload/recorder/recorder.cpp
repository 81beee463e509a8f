// A stand-in for the client's executables in the demo payload and the tests.
// It appends one line to <LocalAppData>\lumora-recorder.log and exits:
//   <its own full path> TAB <its command line> TAB parent=<parent's file name> LF   (UTF-8)
// so a test can see which program was started, with what, and by whom (the
// installer itself, or the desktop shell acting for the user).
// With the argument "--wait" it stays running (for process-termination tests)
// until it is ended.
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <string>

namespace {

std::string toUtf8(const wchar_t* text) {
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string result(static_cast<size_t>(length - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    return result;
}

// The file name of the process that started this one, or "?".
std::wstring parentName() {
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return L"?";
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == ::GetCurrentProcessId()) parent = entry.th32ParentProcessID;
    std::wstring name = L"?";
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more && parent; more = ::Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == parent) name = entry.szExeFile;
    ::CloseHandle(snapshot);
    return name;
}

void appendRecord() {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return;
    std::wstring logPath = std::wstring(folder) + L"\\lumora-recorder.log";

    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string line =
        toUtf8(self) + "\t" + toUtf8(::GetCommandLineW()) + "\tparent=" + toUtf8(parentName().c_str()) + "\n";

    // Several recorders may start at once: retry while another one holds the file.
    for (int attempt = 0; attempt < 50; ++attempt) {
        HANDLE file = ::CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            ::CloseHandle(file);
            return;
        }
        ::Sleep(20);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int) {
    appendRecord();
    if (arguments && std::wstring(arguments).find(L"--wait") != std::wstring::npos) ::Sleep(INFINITE);
    return 0;
}
