// Helpers for the system-integration tests. They run in a throw-away Wine
// prefix of their own (integration.sh), so they may write the desktop, the
// Programs menus, HKLM and HKCR freely; each fixture still starts from a
// clean state so the tests do not depend on one another.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora::testing {

// Names the tests install under.
inline constexpr wchar_t kInstallDir[] = L"C:\\Lumora Test\\Apps";
inline constexpr wchar_t kSiteFolder[] = L"qenv52";
inline constexpr wchar_t kSiteCode[] = L"qenv";
inline constexpr wchar_t kSiteName[] = L"\x6d4b\x8bd5\x7ad9";    // 测试站
inline constexpr wchar_t kUninstallLnk[] = L"\x5378\x8f7d.lnk";  // 卸载.lnk

std::wstring desktopFolder();
std::wstring commonProgramsFolder();
std::wstring userProgramsFolder();

// Registry reads. `exists` (when given) tells whether the value is there.
std::wstring readString(HKEY root, const std::wstring& key, const wchar_t* name, bool* exists = nullptr);
bool valueExists(HKEY root, const std::wstring& key, const wchar_t* name);
bool keyExists(HKEY root, const std::wstring& key);
DWORD valueCount(HKEY root, const std::wstring& key);
bool writeString(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& data);

bool fileExists(const std::wstring& path);
bool directoryExists(const std::wstring& path);
// Entry names of a folder (no "." or ".."), sorted.
std::vector<std::wstring> folderEntries(const std::wstring& folder);
void removeTree(const std::wstring& path);
void makeFolders(const std::wstring& path);
bool writeTextFile(const std::wstring& path, const std::string& bytes);

// A shortcut as the shell reads it back.
struct Shortcut {
    bool loaded = false;
    std::wstring target;
    std::wstring description;
    std::wstring arguments;
    std::wstring workingFolder;
    int showCommand = -1;
};
Shortcut readShortcut(const std::wstring& path);

// The recorder program (LUMORA_TEST_RECORDER) and its log.
std::wstring recorderProgram();
bool copyRecorderTo(const std::wstring& path);
void clearRecorderLog();
std::vector<std::wstring> recorderLines();
// Waits (up to `milliseconds`) for a log line that begins with `program`;
// returns that line or an empty string.
std::wstring waitForRecorderLine(const std::wstring& program, DWORD milliseconds = 20000);

// Removes everything the system layer writes for the test names: shortcuts,
// Programs folders, uninstall entries, per-user keys, the URL scheme and the
// auto-start value, and rebuilds an empty install folder.
void resetSystemState();

class SystemStateTest : public ::testing::Test {
protected:
    void SetUp() override { resetSystemState(); }
};

}  // namespace lumora::testing
