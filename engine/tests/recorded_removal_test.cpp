// Removing what a record lists, on real files under Wine: unchanged files
// go, changed and unrecorded ones stay, folders go only when empty. (Links
// in the way are made from the Linux side: tests/e2e/test_uninstall_safety.sh.)
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/install_record.h"
#include "engine/recorded_removal.h"
#include "engine/tests/test_support.h"
#include "support/text.h"

namespace lumora {
namespace {

using test::listTree;

class RecordedRemovalTest : public testing::Test {
protected:
    void install(const std::wstring& relative, const std::string& bytes) {
        ASSERT_TRUE(test::writeFile(scratch_ / relative, bytes.data(), bytes.size())) << wideToUtf8(relative);
        record_.entries.push_back({relative, false, bytes.size(), crc32Update(0, bytes.data(), bytes.size())});
    }
    void folder(const std::wstring& relative) {
        ASSERT_TRUE(::CreateDirectoryW((scratch_ / relative).c_str(), nullptr));
        record_.entries.push_back({relative, true, 0, 0});
    }

    test::ScratchFolder scratch_;
    InstallRecord record_;
};

TEST_F(RecordedRemovalTest, RemovesUnchangedFilesAndKeepsTheRest) {
    folder(L"bin");
    folder(L"bin\\config");
    folder(L"res");
    folder(L"res\\cache");
    install(L"bin\\Lumora.exe", "client");
    install(L"bin\\config\\client.ini", "[client]");
    install(L"bin\\changed.dll", "original");
    install(L"res\\readme.txt", "read me");
    install(L"res\\readonly.txt", "read only");
    ::SetFileAttributesW((scratch_ / L"res\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(test::writeFile(scratch_ / L"bin\\changed.dll", "altered!", 8));
    ASSERT_TRUE(test::writeFile(scratch_ / L"bin\\config\\mine.ini", "user", 4));  // the user's own
    ::DeleteFileW((scratch_ / L"res\\readme.txt").c_str());                        // gone already
    // Lines no parser lets through, were they ever to reach the removal.
    record_.entries.push_back({L"..\\outside.txt", false, 0, 0});
    record_.entries.push_back({scratch_ / L"bin\\Lumora.exe", false, 6, crc32Update(0, "client", 6)});

    std::vector<std::wstring> logged;
    RemovalOptions options;
    options.log = [&logged](const std::wstring& line) { logged.push_back(line); };
    RecordedRemoval removal(scratch_.path(), options);
    removal.removeFiles(record_);
    removal.removeFolders(record_);

    EXPECT_EQ(listTree(scratch_.path()),
              (std::vector<std::wstring>{L"bin", L"bin\\changed.dll", L"bin\\config", L"bin\\config\\mine.ini"}));
    EXPECT_EQ(test::readFile(scratch_ / L"bin\\changed.dll"), "altered!");
    EXPECT_EQ(removal.report().removed, 3u);
    EXPECT_EQ(removal.report().changed, std::vector<std::wstring>{L"bin\\changed.dll"});
    EXPECT_TRUE(removal.report().failed.empty());
    EXPECT_FALSE(removal.report().restartNeeded());
    EXPECT_EQ(logged.size(), 1u);
}

TEST_F(RecordedRemovalTest, RemovesAFileByNameAndAnEmptyFolder) {
    folder(L"bin");
    ASSERT_TRUE(test::writeFile(scratch_ / L"bin\\install.rec", "x", 1));
    RecordedRemoval removal(scratch_.path(), {});
    EXPECT_FALSE(removal.removeFolder(L"bin"));  // not empty
    removal.removeFile(L"bin\\install.rec");
    removal.removeFile(L"..\\escape.txt");  // not a plain relative path: nothing
    EXPECT_TRUE(removal.removeFolder(L"bin"));
    EXPECT_TRUE(removal.removeFolder(L"bin"));  // gone is gone
    EXPECT_TRUE(listTree(scratch_.path()).empty());
}

TEST_F(RecordedRemovalTest, AFolderWhereAFileWasRecordedStays) {
    folder(L"bin");
    install(L"bin\\data", "");
    ::DeleteFileW((scratch_ / L"bin\\data").c_str());
    ASSERT_TRUE(::CreateDirectoryW((scratch_ / L"bin\\data").c_str(), nullptr));
    RecordedRemoval removal(scratch_.path(), {});
    removal.removeFiles(record_);
    EXPECT_EQ(listTree(scratch_.path()), (std::vector<std::wstring>{L"bin", L"bin\\data"}));
}

// The uninstaller's own image is held by its process; when it cannot be moved
// aside (there, the aside folder is on another volume than an install on D:)
// it is deleted at restart where it is: no "restart needed" for it, and the
// folders that hold nothing but the way to it go at restart after it.
TEST_F(RecordedRemovalTest, TheUninstallersImageLeftInPlaceTakesItsEmptyFoldersAlongAtRestart) {
    struct Case {
        const wchar_t* usersFile;  // left by the user, or nullptr
        std::vector<std::wstring> atRestart;
    };
    const Case cases[] = {
        {nullptr, {L"L\\bin", L"L", L""}},
        {L"L\\bin\\mine.txt", {}},
        {L"L\\mine.txt", {L"L\\bin"}},  // L stays, so its parent does too
        {L"other.txt", {L"L\\bin", L"L"}},
    };
    for (const Case& c : cases) {
        test::ScratchFolder scratch;
        const std::wstring installDir = scratch / L"L";
        record_ = {};
        ASSERT_TRUE(::CreateDirectoryW(installDir.c_str(), nullptr));
        for (const wchar_t* folder : {L"bin", L"res"}) {
            ASSERT_TRUE(::CreateDirectoryW((installDir + L"\\" + folder).c_str(), nullptr));
            record_.entries.push_back({folder, true, 0, 0});
        }
        for (const wchar_t* file : {L"bin\\UnInstall.exe", L"bin\\Lumora.exe", L"res\\a.png"}) {
            ASSERT_TRUE(test::writeFile(installDir + L"\\" + file, "x", 1));
            record_.entries.push_back({file, false, 1, crc32Update(0, "x", 1)});
        }
        if (c.usersFile) {
            ASSERT_TRUE(test::writeFile(scratch / c.usersFile, "mine", 4));
        }
        const std::wstring self = installDir + L"\\bin\\UnInstall.exe";
        UniqueHandle running(
            ::CreateFileW(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(running.valid());

        RemovalOptions options;
        options.selfPath = self;
        options.asideFolder = scratch / L"elsewhere";  // the move aside fails
        RecordedRemoval removal(installDir, options);
        removal.removeFiles(record_);
        removal.removeFolders(record_);
        removal.removeFolder(L"");
        removal.leaveForRestart(scratch.path());

        const RemovalReport& report = removal.report();
        EXPECT_EQ(report.removed, 3u);
        EXPECT_FALSE(report.restartNeeded());
        EXPECT_TRUE(report.failed.empty());
        std::vector<std::wstring> expected;
        for (const std::wstring& folder : c.atRestart)
            expected.push_back(folder.empty() ? scratch.path() : scratch / folder);
        EXPECT_EQ(report.foldersAtRestart, expected)
            << (c.usersFile ? wideToUtf8(c.usersFile) : "no file of the user's");
        EXPECT_EQ(::GetFileAttributesW((installDir + L"\\res").c_str()), INVALID_FILE_ATTRIBUTES);
        running.reset();
    }
}

}  // namespace
}  // namespace lumora
