// An update takes away, through its transaction, the unchanged files of the
// earlier record that its payload lacks; a rollback brings them back.
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/install_record.h"
#include "engine/install_transaction.h"
#include "engine/recording_output.h"
#include "engine/tests/test_support.h"
#include "engine/update_removal.h"

namespace lumora {
namespace {

using test::listTree;
using test::readFile;

// Builds a version 1 install and its record, on which each test runs the same update. The update
// writes only bin\kept.exe, so version 2 lacks every other recorded file and every recorded folder
// except bin.
class UpdateRemovalTest : public testing::Test {
protected:
    UpdateRemovalTest() {
        ::CreateDirectoryW(dir().c_str(), nullptr);
        ::CreateDirectoryW((dir() + L"\\bin").c_str(), nullptr);
        // Folder entries carry the folder flag with size and checksum 0. The bin folder is
        // recorded first so that it precedes the files recorded under it.
        previous_.entries.push_back({L"bin", true, 0, 0});
        // Folders version 2 no longer has: one left empty, one holding a
        // file of the user's.
        for (const wchar_t* folder : {L"res", L"res\\old", L"res\\old\\deep", L"res\\mine"}) {
            ::CreateDirectoryW((dir() + L"\\" + folder).c_str(), nullptr);
            previous_.entries.push_back({folder, true, 0, 0});
        }
        old(L"res\\old\\deep\\dropped.png", "png");
        test::writeFile(dir() + L"\\res\\mine\\notes.txt", "mine", 4);
        old(L"bin\\dropped.dll", "dropped");
        old(L"bin\\edited.ini", "as installed");
        old(L"bin\\kept.exe", "version 1");
        // Overwriting after old() recorded "as installed" makes the disk differ from the record,
        // so the update treats the file as the user's and leaves it.
        test::writeFile(dir() + L"\\bin\\edited.ini", "edited", 6);
        // Recorded but never written, so nothing on disk matches it. It cannot be taken away and
        // must not add to the count.
        previous_.entries.push_back({L"bin\\gone.txt", false, 4, crc32Update(0, "gone", 4)});
    }
    std::wstring dir() const { return scratch_ / L"Lumora"; }
    void old(const std::wstring& relative, const std::string& bytes) {
        test::writeFile(dir() + L"\\" + relative, bytes.data(), bytes.size());
        // The size and the checksum are of the bytes just written. A file stays equal to its entry
        // until a later write changes it.
        previous_.entries.push_back({relative, false, bytes.size(), crc32Update(0, bytes.data(), bytes.size())});
    }
    // Version 2 has bin\kept.exe only.
    void update(InstallTransaction& transaction, RecordingOutput& recording) {
        ASSERT_TRUE(recording.createFolder((dir() + L"\\bin").c_str()).ok());
        const std::string bytes = "version 2";
        const std::wstring path = dir() + L"\\bin\\kept.exe";
        OutputFile file;
        file.path = path.c_str();
        file.data = reinterpret_cast<const uint8_t*>(bytes.data());
        file.size = bytes.size();
        ASSERT_TRUE(recording.writeFile(file).ok());
        // The expected 2 is bin\dropped.dll and res\old\deep\dropped.png. kept.exe is in the
        // payload, edited.ini differs from its record, and gone.txt is absent.
        EXPECT_EQ(removeDroppedFiles(dir(), previous_, recording, transaction, nullptr), 2u);
    }

    test::ScratchFolder scratch_;
    InstallRecord previous_;
};

TEST_F(UpdateRemovalTest, TheCommitLeavesWhatTheNewPayloadHasAndTheUsersEdits) {
    InstallTransaction transaction(dir());
    RecordingOutput recording(dir(), transaction);
    update(transaction, recording);
    ASSERT_TRUE(recording.writeRecords().ok());
    ASSERT_TRUE(transaction.commit());
    // Folder removal runs only after the commit. With dropped.png gone, res\old\deep and then
    // res\old are empty, giving 2. res\mine holds notes.txt, and res holds res\mine, so both stay.
    EXPECT_EQ(removeDroppedFolders(dir(), previous_, recording), 2u);
    // bin\install.rec is the record that writeRecords produced, and it is the only file here that
    // version 1 did not have.
    EXPECT_EQ(listTree(dir()),
              (std::vector<std::wstring>{L"bin", L"bin\\edited.ini", L"bin\\install.rec", L"bin\\kept.exe", L"res",
                                         L"res\\mine", L"res\\mine\\notes.txt"}));
    InstallRecord now;
    ASSERT_TRUE(readInstallRecord(dir() + L"\\bin\\install.rec", now));
    for (const RecordEntry& entry : now.entries) EXPECT_NE(entry.path, L"bin\\dropped.dll");
}

TEST_F(UpdateRemovalTest, ARollbackBringsTheTakenFileBack) {
    // A version 1 record on disk lets the test check that writeRecords' replacement of it is
    // undone too.
    const std::string oldRecord = formatInstallRecord(previous_);
    test::writeFile(dir() + L"\\bin\\install.rec", oldRecord.data(), oldRecord.size());
    {
        InstallTransaction transaction(dir());
        RecordingOutput recording(dir(), transaction);
        update(transaction, recording);
        ASSERT_TRUE(recording.writeRecords().ok());
        // The file is already gone before commit or rollback, so the rollback has real work to do.
        EXPECT_FALSE(test::fileExists(dir() + L"\\bin\\dropped.dll"));
        ASSERT_TRUE(transaction.rollBack());
    }
    EXPECT_EQ(readFile(dir() + L"\\bin\\dropped.dll"), "dropped");
    EXPECT_EQ(readFile(dir() + L"\\res\\old\\deep\\dropped.png"), "png");
    // The payload's write of version 2 is undone along with the removal.
    EXPECT_EQ(readFile(dir() + L"\\bin\\kept.exe"), "version 1");
    EXPECT_EQ(readFile(dir() + L"\\bin\\edited.ini"), "edited");
    EXPECT_EQ(readFile(dir() + L"\\bin\\install.rec"), oldRecord);
}

}  // namespace
}  // namespace lumora
