/*
 * Tests the install log against a scratch local-application-data folder, one per process. Tests
 * create the Taldo\Lumora levels the log needs, open and write through the public calls, then read
 * the file back separately. Cases cover the time prefix, the line frame, truncation, re-creation
 * on a second open, a missing product folder, a folder name outside the ANSI code page and writes
 * after close.
 */
#include "support/install_log.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace lumora {
namespace {

// A scratch "local application data" folder per test.
class InstallLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        base_ = std::wstring(temp) + L"lumora_log_test_" + std::to_wstring(::GetCurrentProcessId());
        // A folder left by an earlier run with the same process id is cleared first.
        removeTree();
        ::CreateDirectoryW(base_.c_str(), nullptr);
    }
    void TearDown() override {
        // The log is closed first: it is held open sharing only reading, so deleting it while open
        // would fail.
        closeInstallLog();
        removeTree();
    }
    void makeProductFolder() {
        ::CreateDirectoryW((base_ + L"\\Taldo").c_str(), nullptr);
        ::CreateDirectoryW((base_ + L"\\Taldo\\Lumora").c_str(), nullptr);
    }
    std::wstring logFile() const { return base_ + L"\\Taldo\\Lumora\\Log\\install_log.log"; }
    static std::string read(const std::wstring& path) {
        std::string text;
        if (FILE* in = ::_wfopen(path.c_str(), L"rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
            std::fclose(in);
        }
        return text;
    }
    // Innermost first, since RemoveDirectoryW removes only empty folders; levels that are missing
    // just fail quietly.
    void removeTree() {
        ::DeleteFileW(logFile().c_str());
        ::RemoveDirectoryW((base_ + L"\\Taldo\\Lumora\\Log").c_str());
        ::RemoveDirectoryW((base_ + L"\\Taldo\\Lumora").c_str());
        ::RemoveDirectoryW((base_ + L"\\Taldo").c_str());
        ::RemoveDirectoryW(base_.c_str());
    }
    std::wstring base_;
};

TEST(LogTimeTest, DayFirstWithoutLeadingZerosOnDate) {
    EXPECT_EQ(formatLogTime(8, 12, 2026, 0, 34, 7), "8/12/2026 00:34:07");
    EXPECT_EQ(formatLogTime(31, 1, 2027, 23, 5, 59), "31/1/2027 23:05:59");
}

TEST_F(InstallLogTest, WritesTimeStampedLinesWithTheMessageFrame) {
    makeProductFolder();
    openInstallLogAt(base_);
    ASSERT_EQ(installLogPath(), logFile());
    // The message bytes pass through unchanged; the newlines inside belong to the message, not to
    // the frame.
    writeInstallLog("\n---%s: %s---\n", "nqInstall", "\xBD\xE2\xD1\xB9\xCA\xA7\xB0\xDC");
    closeInstallLog();

    std::string text = read(logFile());
    // " d/m/yyyy hh:mm:ss ---\n---nqInstall: <GBK>---\n \n"
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text[0], ' ');
    const std::string tail = " ---\n---nqInstall: \xBD\xE2\xD1\xB9\xCA\xA7\xB0\xDC---\n \n";
    ASSERT_GT(text.size(), tail.size());
    ASSERT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    size_t frame = text.size() - tail.size();
    // The stamp lies between the leading space and the tail: for " 8/12/2026 00:34:07 ---..." it
    // is "8/12/2026 00:34:07". Six conversions and no seventh mean nothing follows the seconds.
    std::string stamp = text.substr(1, frame - 1);
    int d, m, y, hh, mm, ss;
    char extra;
    ASSERT_EQ(std::sscanf(stamp.c_str(), "%d/%d/%d %d:%d:%d%c", &d, &m, &y, &hh, &mm, &ss, &extra), 6) << stamp;
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    EXPECT_EQ(y, now.wYear);
    // With hh:mm:ss eight characters wide, nine from the end is the space before the hour and six
    // from the end is the first colon, which pins two-digit hours.
    EXPECT_EQ(stamp.substr(stamp.size() - 9, 1), " ");
    EXPECT_EQ(stamp[stamp.size() - 6], ':');
}

TEST_F(InstallLogTest, CutsMessagesAt2047Bytes) {
    makeProductFolder();
    openInstallLogAt(base_);
    std::string longMessage(5000, 'x');
    writeInstallLog("%s", longMessage.c_str());
    closeInstallLog();
    std::string text = read(logFile());
    // The first "---" follows the stamp. vsnprintf into the 2048-byte buffer keeps 2047 characters
    // plus the terminator.
    size_t start = text.find("---") + 3;
    EXPECT_EQ(text.substr(start), std::string(2047, 'x') + " \n");
}

TEST_F(InstallLogTest, SecondOpenStartsAnEmptyFile) {
    makeProductFolder();
    openInstallLogAt(base_);
    writeInstallLog("first");
    openInstallLogAt(base_);
    // The second open deleted and re-created the file; the open log shares reading, so it can be
    // read here.
    EXPECT_EQ(read(logFile()), "");
    writeInstallLog("second");
    closeInstallLog();
    std::string text = read(logFile());
    EXPECT_EQ(text.find("first"), std::string::npos);
    EXPECT_NE(text.find("---second \n"), std::string::npos);
}

TEST_F(InstallLogTest, NoLogWhenTheProductFolderIsMissing) {
    openInstallLogAt(base_);  // <base>\Taldo\Lumora does not exist
    EXPECT_EQ(installLogPath(), L"");
    writeInstallLog("dropped");  // must be harmless
    closeInstallLog();
    // Only the Log level is ever created, so the missing Taldo level stops the open before
    // anything is made.
    EXPECT_EQ(::GetFileAttributesW((base_ + L"\\Taldo").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A profile folder whose name the ANSI code page (936 here) cannot hold.
TEST_F(InstallLogTest, FolderNamedOutsideTheAnsiCodePage) {
    const std::wstring outer = base_;
    // base_ is redirected so the fixture helpers work inside the nested folder, then restored
    // after removeTree so TearDown clears the outer one.
    base_ += L"\\\xD55C\xAD6D\x0E44\x0E17\x0E22";  // Korean and Thai letters
    ::CreateDirectoryW(base_.c_str(), nullptr);
    makeProductFolder();
    openInstallLogAt(base_);
    EXPECT_EQ(installLogPath(), logFile());
    writeInstallLog("kept");
    closeInstallLog();
    EXPECT_NE(read(logFile()).find("---kept \n"), std::string::npos);
    removeTree();
    base_ = outer;
}

TEST_F(InstallLogTest, WritingAfterCloseDoesNothing) {
    makeProductFolder();
    openInstallLogAt(base_);
    closeInstallLog();
    writeInstallLog("late");
    // The file made by the open stays, empty.
    EXPECT_EQ(read(logFile()), "");
}

}  // namespace
}  // namespace lumora
