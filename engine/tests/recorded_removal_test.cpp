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

}  // namespace
}  // namespace lumora
