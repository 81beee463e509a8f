/*
 * Creates, runs and removes a private copy of the running program. makeWorkingCopy picks a new
 * folder under the Windows directory's Temp, creates it admin-only and copies the program into it.
 * runWorkingCopy starts that copy with the folder as its current directory and blocks until it
 * exits. removeWorkingCopy deletes the folder's files and then the folder, deferring to restart
 * whatever cannot go now. The three take the same WorkingCopy and are used in that order.
 */
#include "uninstall/self_copy.h"

#include <vector>

#include "support/folder_security.h"
#include "support/plain_path.h"
#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {
namespace {

std::wstring systemTemp() {
    wchar_t windows[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH);
    // A length of zero means the call failed. A length of MAX_PATH or more means the buffer was
    // too small. Either way the result is empty, and makeWorkingCopy fails.
    if (length == 0 || length >= MAX_PATH) return {};
    return std::wstring(windows) + L"\\Temp";
}

std::vector<std::wstring> filesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!find) return names;
    do {
        // Only files are listed. Subfolders, including "." and "..", are skipped.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (::FindNextFileW(find.get(), &found));
    return names;
}

}  // namespace

bool makeWorkingCopy(const std::wstring& self, WorkingCopy& copy) {
    const std::wstring temp = systemTemp();
    if (temp.empty() || !holdPlainFolder(temp)) return false;
    // The process id is shifted left by 20, so two processes started on the same tick still get
    // different names.
    const unsigned long long seed =
        ::GetTickCount64() ^ (static_cast<unsigned long long>(::GetCurrentProcessId()) << 20);
    // Up to 100 consecutive names are tried. A name that already exists is skipped, never reused,
    // and any other creation error ends the attempt.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = formatWide(L"%ls\\LumoraUnInstall-%llx", temp.c_str(), seed + attempt);
        if (!createAdminOnlyFolder(folder)) {
            if (::GetLastError() == ERROR_ALREADY_EXISTS) continue;
            return false;
        }
        copy.folder = folder;
        copy.program = folder + L"\\UnInstall.exe";
        // The TRUE argument makes the copy fail rather than overwrite an existing file. On failure
        // the folder just created, still empty, is removed.
        if (::CopyFileW(self.c_str(), copy.program.c_str(), TRUE)) return true;
        ::RemoveDirectoryW(folder.c_str());
        return false;
    }
    return false;
}

DWORD runWorkingCopy(const WorkingCopy& copy, const std::wstring& arguments) {
    // The program path is quoted so that a path with spaces stays one word. CreateProcessW may
    // write into the buffer, hence the mutable copy.
    std::wstring line = L"\"" + copy.program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(copy.program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, copy.folder.c_str(),
                          &startup, &started))
        return kExitFailed;
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    DWORD code = kExitFailed;
    // The exit code is read only after the wait reports that the process has ended.
    if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 || !::GetExitCodeProcess(process.get(), &code))
        return kExitFailed;
    return code;
}

void removeWorkingCopy(const WorkingCopy& copy) {
    if (copy.folder.empty()) return;
    for (const std::wstring& name : filesIn(copy.folder)) {
        const std::wstring path = copy.folder + L"\\" + name;
        // A file that cannot be deleted now is marked for deletion at restart.
        if (!::DeleteFileW(path.c_str())) ::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    }
    // The folder is handled after its files. When it cannot be removed now, it is queued for
    // restart too.
    if (!::RemoveDirectoryW(copy.folder.c_str()))
        ::MoveFileExW(copy.folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace lumora
