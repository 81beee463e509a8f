#include "support/install_log.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace lumora {
namespace {

std::mutex logLock;
FILE* logFile = nullptr;
std::string logPath;

constexpr size_t kPathBytes = 260;
constexpr size_t kMessageBytes = 2048;

void closeLocked() {
    if (logFile) {
        std::fclose(logFile);
        logFile = nullptr;
    }
    logPath.clear();
}

bool isDirectory(const char* path) {
    DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string formatLogTime(int day, int month, int year, int hour, int minute, int second) {
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %02d:%02d:%02d", day, month, year, hour, minute, second);
    return text;
}

void openInstallLogAt(const std::string& localAppData) {
    std::lock_guard<std::mutex> lock(logLock);
    closeLocked();

    // Paths live in 260-byte buffers; a path that does not fit means no log
    // rather than a cut path that would name some other file.
    char base[kPathBytes];
    char folder[kPathBytes];
    char file[kPathBytes];
    if (std::snprintf(base, sizeof base, "%s\\Taldo\\Lumora\\", localAppData.c_str()) >= int(sizeof base)) return;
    if (std::snprintf(folder, sizeof folder, "%sLog", base) >= int(sizeof folder)) return;
    if (!isDirectory(folder)) ::CreateDirectoryA(folder, nullptr);
    if (std::snprintf(file, sizeof file, "%s\\%s.log", folder, "install_log") >= int(sizeof file)) return;
    ::DeleteFileA(file);
    logFile = std::fopen(file, "wb+");
    if (logFile) logPath = file;
}

void openInstallLog() {
    char localAppData[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData))) {
        std::lock_guard<std::mutex> lock(logLock);
        closeLocked();
        return;
    }
    openInstallLogAt(localAppData);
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
    std::fwrite(line.data(), 1, line.size(), logFile);
    std::fflush(logFile);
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
