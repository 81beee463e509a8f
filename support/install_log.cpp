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
std::string logPath;

constexpr size_t kPathBytes = 260;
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

void openInstallLogAt(const std::string& localAppData, const char* baseName) {
    std::lock_guard<std::mutex> lock(logLock);
    closeLocked();

    // Paths live in 260-byte buffers; a path that does not fit means no log
    // rather than a cut path that would name some other file.
    char base[kPathBytes];
    char folder[kPathBytes];
    char file[kPathBytes];
    if (std::snprintf(base, sizeof base, "%s\\Taldo\\Lumora\\", localAppData.c_str()) >= int(sizeof base)) return;
    if (std::snprintf(folder, sizeof folder, "%sLog", base) >= int(sizeof folder)) return;
    if (std::snprintf(file, sizeof file, "%s\\%s.log", folder, baseName) >= int(sizeof file)) return;

    // The process runs elevated and these folders belong to the user: a level
    // that is a junction or link would carry the delete and the new file
    // anywhere. Every level must be a plain folder, held open (so it cannot be
    // swapped) until the file exists; otherwise this run has no log.
    std::vector<UniqueHandle> held;
    const std::wstring wideBase = ansiToWide(localAppData);
    for (const wchar_t* level : {L"", L"\\Taldo", L"\\Taldo\\Lumora"}) {
        held.push_back(holdPlainFolder(wideBase + level));
        if (!held.back()) return;
    }
    const std::wstring wideFolder = ansiToWide(folder);
    if (::GetFileAttributesW(wideFolder.c_str()) == INVALID_FILE_ATTRIBUTES)
        ::CreateDirectoryW(wideFolder.c_str(), nullptr);
    held.push_back(holdPlainFolder(wideFolder));
    if (!held.back()) return;

    // On Windows, deleting a link removes the link, not its target (Wine
    // differs: docs/wine-notes.md); the new file is then created, never
    // opened, and kept only when it is a plain file with one name.
    const std::wstring wideFile = ansiToWide(file);
    ::DeleteFileW(wideFile.c_str());
    logFile = createPlainFile(wideFile);
    if (logFile) logPath = file;
}

void openInstallLog(const char* baseName) {
    char localAppData[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData))) {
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

std::string installLogPath() {
    std::lock_guard<std::mutex> lock(logLock);
    return logPath;
}

}  // namespace lumora
