#include "support/install_log.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "support/plain_path.h"
#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {
namespace {

std::mutex logLock;
UniqueHandle logFile;
std::wstring logPath;

constexpr size_t kPathChars = MAX_PATH;
constexpr size_t kMessageBytes = 2048;

void closeLocked() {
    logFile.reset();
    logPath.clear();
}

}  // namespace

std::string formatLogTime(int day, int month, int year, int hour, int minute, int second) {
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %02d:%02d:%02d", day, month, year, hour, minute, second);
    return text;
}

void openInstallLogAt(const std::wstring& localAppData, const wchar_t* baseName) {
    std::lock_guard<std::mutex> lock(logLock);
    closeLocked();

    // A path longer than the system's path limit means no log rather than a
    // cut path that would name some other file.
    const std::wstring base = localAppData + L"\\Taldo\\Lumora";
    const std::wstring folder = base + L"\\Log";
    const std::wstring file = folder + L"\\" + baseName + L".log";
    if (file.size() >= kPathChars) return;

    // The process runs elevated and these folders belong to the user: a level
    // that is a junction or link would carry the delete and the new file
    // anywhere. Every level must be a plain folder, held open (so it cannot be
    // swapped) until the file exists; otherwise this run has no log.
    std::vector<UniqueHandle> held;
    for (const wchar_t* level : {L"", L"\\Taldo", L"\\Taldo\\Lumora"}) {
        held.push_back(holdPlainFolder(localAppData + level));
        if (!held.back()) return;
    }
    if (::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) ::CreateDirectoryW(folder.c_str(), nullptr);
    held.push_back(holdPlainFolder(folder));
    if (!held.back()) return;

    // On Windows, deleting a link removes the link, not its target (Wine
    // differs: docs/wine-notes.md); the new file is then created, never
    // opened, and kept only when it is a plain file with one name.
    ::DeleteFileW(file.c_str());
    logFile = createPlainFile(file);
    if (logFile) logPath = file;
}

// Read as UTF-16: a profile folder may hold characters the ANSI code page cannot.
void openInstallLog(const wchar_t* baseName) {
    wchar_t localAppData[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData))) {
        std::lock_guard<std::mutex> lock(logLock);
        closeLocked();
        return;
    }
    openInstallLogAt(localAppData, baseName);
}

void writeInstallLog(const char* format, ...) {
    std::lock_guard<std::mutex> lock(logLock);
    if (!logFile) return;

    char message[kMessageBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);

    SYSTEMTIME now;
    ::GetLocalTime(&now);
    std::string line = " " + formatLogTime(now.wDay, now.wMonth, now.wYear, now.wHour, now.wMinute, now.wSecond) +
                       " ---" + message + " \n";
    // One unbuffered write per line: nothing waits in a buffer.
    DWORD written = 0;
    ::WriteFile(logFile.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void closeInstallLog() {
    std::lock_guard<std::mutex> lock(logLock);
    closeLocked();
}

std::wstring installLogPath() {
    std::lock_guard<std::mutex> lock(logLock);
    return logPath;
}

}  // namespace lumora
