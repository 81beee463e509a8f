// Unpacking real archives under Wine: files on disk, posted messages, results
// and install-log lines.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/archive_extraction.h"
#include "engine/directory_chain.h"
#include "engine/payload_files.h"
#include "engine/tests/test_support.h"
#include "support/text.h"

namespace lumora {
namespace {

using test::fileExists;
using test::folderExists;
using test::listTree;
using test::readFile;

// The extraction posts this message to the sink window once per entry. Each recorded pair holds
// the entry's index and the archive's total entry count.
constexpr UINT kMessage = WM_USER + 2001;

// Each test gets a fresh scratch folder, an install log kept inside it, a message sink, and a
// "dest" path that the extraction creates itself. log_ and dest_ are built from scratch_, so
// scratch_ must stay declared first.
class ExtractionTest : public ::testing::Test {
protected:
    PayloadView fixture(const wchar_t* name) {
        PayloadView bytes = test::fixture(name);
        EXPECT_TRUE(bytes) << "fixture missing";
        return bytes;
    }
    int unzip(const PayloadView& archive, const std::wstring& destination, const UnzipOptions& options = {}) {
        return unzip_7z_file(archive, destination, sink_.window(), kMessage, options);
    }

    test::ScratchFolder scratch_;
    test::ScopedInstallLog log_{scratch_.path()};
    test::MessageSink sink_;
    const std::wstring dest_ = scratch_ / L"dest";
};

TEST_F(ExtractionTest, UnpacksEveryEntryAndPostsOneMessageEach) {
    ASSERT_EQ(unzip(fixture(L"PLAIN"), dest_), 0);

    EXPECT_EQ(readFile(dest_ + L"\\bin\\readme.txt"), "lumora fixture\r\n");
    EXPECT_EQ(readFile(dest_ + L"\\bin\\core.dll").size(), 40000u);
    EXPECT_EQ(readFile(dest_ + L"\\res\\\x56fe\x7247\\\x6807\x5fd7.png"), "\x89PNG fixture");
    EXPECT_TRUE(fileExists(dest_ + L"\\empty.txt"));
    EXPECT_TRUE(folderExists(dest_ + L"\\emptydir"));
    // The stored attribute word is applied.
    EXPECT_TRUE(::GetFileAttributesW((dest_ + L"\\locked.txt").c_str()) & FILE_ATTRIBUTE_READONLY);

    auto messages = sink_.messages(kMessage);
    ASSERT_EQ(messages.size(), 9u);  // 4 folders and 5 files
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].first, i);
        EXPECT_EQ(messages[i].second, 9);
    }
    // A successful extraction writes nothing to the install log.
    EXPECT_EQ(log_.text(), "");
}

TEST_F(ExtractionTest, CountsEntriesFoldersIncluded) {
    // The counts include folder entries. Data that is not an archive, and an empty view, both give
    // 0.
    EXPECT_EQ(getunzipfilenum(fixture(L"PLAIN")), 9u);
    EXPECT_EQ(getunzipfilenum(fixture(L"MULTIBLOCK")), 23u);
    EXPECT_EQ(getunzipfilenum(fixture(L"NOTSEVEN")), 0u);
    EXPECT_EQ(getunzipfilenum(PayloadView{}), 0u);
}

// "INSTALL\\DATA" stays unmapped because the prefix search keeps case. FOLDERAFTER lists its files
// before their folder entries, so parent folders must be made when the files arrive.
TEST_F(ExtractionTest, MapsInstallDataAndCreatesParentsForLateFolderEntries) {
    ASSERT_EQ(unzip(fixture(L"DATA"), dest_), 0);
    EXPECT_EQ(listTree(dest_),
              (std::vector<std::wstring>{L"INSTALL", L"INSTALL\\DATA", L"INSTALL\\DATA\\upper.txt", L"bin",
                                         L"bin\\a.dll", L"deep.txt", L"plain.txt", L"res", L"res\\x.png"}));
    EXPECT_EQ(readFile(dest_ + L"\\res\\x.png"), "x.png");

    std::wstring other = scratch_ / L"other";
    ASSERT_EQ(unzip(fixture(L"FOLDERAFTER"), other), 0);
    EXPECT_EQ(readFile(other + L"\\a\\b\\c.txt"), "c");
    EXPECT_EQ(readFile(other + L"\\a\\b\\d.txt"), "d");
    EXPECT_TRUE(fileExists(other + L"\\a\\b\\empty.txt"));
    EXPECT_EQ(readFile(other + L"\\a\\b\\empty.txt"), "");
    // messages() was not called between the two runs, so DATA's 7 entries and FOLDERAFTER's 5 are
    // counted together.
    EXPECT_EQ(sink_.messages(kMessage).size(), 7u + 5u);
}

// Whether this system refuses to replace a read-only file. Wine run by root
// does not (the owner's write bit is not checked for root), Windows does.
bool readOnlyFilesAreEnforced(const std::wstring& folder) {
    // Writes a probe file, marks it read-only and tries to replace it with CREATE_ALWAYS. The
    // attribute is cleared again so the probe can be deleted either way.
    std::wstring probe = folder + L"\\probe.txt";
    test::writeFile(probe, "x", 1);
    ::SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    bool enforced = file == INVALID_HANDLE_VALUE;
    if (!enforced) ::CloseHandle(file);
    ::SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(probe.c_str());
    return enforced;
}

// Every obstacle sits at bin\\readme.txt, entry 6. The extraction returns 11 and logs the
// OutFile_OpenW line with the system error. It leaves the obstacle's contents alone and keeps the
// entries before it.
TEST_F(ExtractionTest, SomethingInTheWayStopsWithElevenAndKeepsEarlierFiles) {
    // Entry order: bin, emptydir, res, res/图片, empty.txt, bin/core.dll,
    // bin/readme.txt (index 6), locked.txt, res/图片/标志.png.
    enum class Obstacle { ReadOnlyFile, OpenWithoutSharing, FolderOfThatName };
    struct Case {
        Obstacle obstacle;
        unsigned long error;
    } cases[] = {
        {Obstacle::ReadOnlyFile, ERROR_ACCESS_DENIED},
        {Obstacle::OpenWithoutSharing, ERROR_SHARING_VIOLATION},
        {Obstacle::FolderOfThatName, ERROR_ACCESS_DENIED},
    };
    // The read-only row needs a system that refuses the replacement; elsewhere that failure cannot
    // occur.
    const bool readOnlyEnforced = readOnlyFilesAreEnforced(scratch_.path());
    int n = 0;
    for (const Case& c : cases) {
        if (c.obstacle == Obstacle::ReadOnlyFile && !readOnlyEnforced) {
            std::printf("note: read-only files are not enforced here (root under Wine); that row is not run\n");
            continue;
        }
        SCOPED_TRACE(static_cast<int>(c.obstacle));
        // Each row gets its own destination so leftovers from one row cannot block the next.
        std::wstring destination = scratch_ / (L"in-the-way-" + std::to_wstring(n++));
        std::wstring blocker = destination + L"\\bin\\readme.txt";
        ASSERT_TRUE(CreateDirectoryChain(destination + L"\\bin"));
        // Holds the file open without sharing for the sharing-violation row. It is released after
        // the extraction so that readFile can open the file.
        test::UniqueFile holder;
        if (c.obstacle == Obstacle::FolderOfThatName) {
            ASSERT_TRUE(::CreateDirectoryW(blocker.c_str(), nullptr));
        } else {
            ASSERT_TRUE(test::writeFile(blocker, "old", 3));
            if (c.obstacle == Obstacle::ReadOnlyFile) {
                ASSERT_TRUE(::SetFileAttributesW(blocker.c_str(), FILE_ATTRIBUTE_READONLY));
            }
            if (c.obstacle == Obstacle::OpenWithoutSharing) {
                holder.reset(::CreateFileW(blocker.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
                ASSERT_TRUE(holder.valid());
            }
        }

        EXPECT_EQ(unzip(fixture(L"PLAIN"), destination), 11);
        holder.reset();
        if (c.obstacle != Obstacle::FolderOfThatName) {
            EXPECT_EQ(readFile(blocker), "old");
        }
        EXPECT_EQ(readFile(destination + L"\\bin\\core.dll").size(), 40000u);
        // locked.txt comes after the failing entry, so it must not exist.
        EXPECT_FALSE(fileExists(destination + L"\\locked.txt"));
        std::string line = "\n---unzip_7z_file: OutFile_OpenW error, filename : " + wideToAnsi(blocker) +
                           " ,last error:" + std::to_string(c.error) + "---\n";
        EXPECT_NE(log_.text().find(line), std::string::npos) << log_.text();
        // The previous rows expected six too, so messages() returns only what arrived since its
        // last call: entries 0 to 5.
        EXPECT_EQ(sink_.messages(kMessage).size(), 6u);  // none for the failing entry
    }
}

// The nested destination is created before the data is found not to be an archive, so it exists
// while nothing else does.
TEST_F(ExtractionTest, NotAnArchiveGivesNoCountAndTheDecoderError) {
    EXPECT_EQ(unzip(fixture(L"NOTSEVEN"), dest_ + L"\\deeper"), 17);  // SZ_ERROR_NO_ARCHIVE
    EXPECT_TRUE(folderExists(dest_ + L"\\deeper"));
    EXPECT_TRUE(listTree(dest_) == std::vector<std::wstring>{L"deeper"});
    EXPECT_TRUE(sink_.messages(kMessage).empty());
}

// Damaged data returns the decoder's nonzero code, names that code in the SzArEx_Extract line, and
// leaves no partial text.txt behind.
TEST_F(ExtractionTest, DamagedDataStopsWithTheExtractLogLine) {
    int result = unzip(fixture(L"DAMAGED"), dest_);
    EXPECT_NE(result, 0);
    EXPECT_NE(
        log_.text().find("\n---unzip_7z_file: SzArEx_Extract error,error code : " + std::to_string(result) + " ---\n"),
        std::string::npos)
        << log_.text();
    EXPECT_FALSE(fileExists(dest_ + L"\\text.txt"));
}

TEST_F(ExtractionTest, StoredAttributeWordsEndAsSettingThemAfterwardsWould) {
    // Words that creating a file gives exactly are given to it then; the
    // others are set afterwards. Either way the file must end as a file
    // created plainly and then given the word (Wine reports every file as
    // archived and keeps no not-indexed bit; Windows keeps each word).
    ASSERT_EQ(unzip(fixture(L"ATTRIBUTES"), dest_), 0);
    const struct {
        const wchar_t* name;
        DWORD word;
    } cases[] = {{L"archive.txt", 0x20},
                 {L"readonly.txt", 0x21},
                 {L"hidden.txt", 0x22},
                 {L"normal.txt", 0x80},
                 {L"notindexed.txt", 0x2020}};
    for (const auto& c : cases) {
        // A reference file made plainly and then given the same word shows what the system keeps
        // of that word, so the comparison holds whichever bits this system drops.
        const std::wstring reference = scratch_ / (std::wstring(L"reference-") + c.name);
        ASSERT_TRUE(test::writeFile(reference, "x", 1));
        ASSERT_TRUE(::SetFileAttributesW(reference.c_str(), c.word));
        EXPECT_EQ(::GetFileAttributesW((dest_ + L"\\" + c.name).c_str()), ::GetFileAttributesW(reference.c_str()))
            << c.name;
    }
}

TEST_F(ExtractionTest, SeveralBlocksWithEmptyEntriesAndChineseNames) {
    ASSERT_EQ(unzip(fixture(L"MULTIBLOCK"), dest_), 0);
    auto messages = sink_.messages(kMessage);
    ASSERT_EQ(messages.size(), 23u);
    for (size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].first, i);
        EXPECT_EQ(messages[i].second, 23);
    }
    EXPECT_TRUE(folderExists(dest_ + L"\\\x6570\x636e\\\x7a7a\x6587\x4ef6\x5939"));  // 数据\空文件夹
    EXPECT_TRUE(listTree(dest_ + L"\\empty").empty());
    EXPECT_EQ(readFile(dest_ + L"\\\x7a7a.txt"), "");                    // 空.txt
    EXPECT_EQ(readFile(dest_ + L"\\bin\\\x63d2\x4ef6\\empty.dll"), "");  // bin\插件\empty.dll
    // Only the first 18 characters are compared, enough to check the first line and the start of
    // the second.
    EXPECT_EQ(readFile(dest_ + L"\\\x6570\x636e\\\x6587\x672c_0.txt").substr(0, 18), "0 lumora line 0\r\n0");
    EXPECT_EQ(log_.text(), "");
}

TEST_F(ExtractionTest, DamagedBlockInEachPositionFailsWithItsCodeAndLine) {
    // Entries 0-7 are folders and empty files; blocks of three files follow
    // (entries 8-10, 11-13, 14-16, 17-19, 20-22). The codes are the ones the
    // whole-block extraction gives: a data error, or for the middle block
    // (random bytes, stored) a CRC mismatch.
    struct Case {
        const wchar_t* fixture;
        int result;
        size_t blockStart, blockEnd;
    } cases[] = {
        {L"MULTIBAD_FIRST", 1, 8, 11},
        {L"MULTIBAD_MIDDLE", 3, 14, 17},
        {L"MULTIBAD_LAST", 1, 20, 23},
    };
    const std::wstring reference = scratch_ / L"reference";
    ASSERT_EQ(unzip(fixture(L"MULTIBLOCK"), reference), 0);
    sink_.messages(kMessage);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.fixture));
        const std::wstring destination = scratch_ / c.fixture;
        // Remembers the log length so the search below starts in this row's text.
        const size_t logged = log_.text().size();
        EXPECT_EQ(unzip(fixture(c.fixture), destination), c.result);
        EXPECT_NE(
            log_.text().find(
                "\n---unzip_7z_file: SzArEx_Extract error,error code : " + std::to_string(c.result) + " ---\n", logged),
            std::string::npos);
        // It stopped at an entry of the damaged block; everything before it
        // is on disk and whole, nothing after it.
        auto messages = sink_.messages(kMessage);
        // The count must fall inside the damaged block: every entry before the block was posted,
        // and no entry at or after the block's end.
        EXPECT_GE(messages.size(), c.blockStart);
        EXPECT_LT(messages.size(), c.blockEnd);
        for (size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i].first, i);
        const std::vector<std::wstring> unpacked = listTree(destination);
        // Each entry on disk posted a message, so nothing unposted was left behind.
        EXPECT_EQ(unpacked.size(), messages.size());
        for (const std::wstring& entry : unpacked) {
            // Only files are compared; folders have no contents to check.
            if (fileExists(destination + L"\\" + entry)) {
                EXPECT_EQ(readFile(destination + L"\\" + entry), readFile(reference + L"\\" + entry));
            }
        }
    }
}

TEST_F(ExtractionTest, RefusesEveryEntryNameThatLeavesTheDestination) {
    const wchar_t* archives[] = {L"TRAVERSAL1", L"TRAVERSAL2", L"TRAVERSAL3", L"TRAVERSAL4", L"TRAVERSAL5",
                                 L"TRAVERSAL6", L"TRAVERSAL7", L"TRAVERSAL8", L"TRAVERSAL9", L"TRAVERSAL10"};
    for (const wchar_t* name : archives) {
        SCOPED_TRACE(std::wstring(name).size());
        std::wstring caseFolder = scratch_ / name;
        // The destination lies two levels below caseFolder, so a name climbing one or two levels
        // would land in caseFolder and show up in listTree.
        std::wstring destination = caseFolder + L"\\inner\\dest";
        EXPECT_EQ(unzip(fixture(name), destination), kUnzipUnsafeEntryName);
        EXPECT_EQ(readFile(destination + L"\\ok.txt"), "ok");  // the entry before it
        EXPECT_EQ(listTree(caseFolder), (std::vector<std::wstring>{L"inner", L"inner\\dest", L"inner\\dest\\ok.txt"}));
        EXPECT_FALSE(fileExists(L"C:\\evil.txt"));
        EXPECT_FALSE(fileExists(scratch_ / L"evil.txt"));
        // Exactly one message, for ok.txt; the refused entry posts none.
        EXPECT_EQ(sink_.messages(kMessage).size(), 1u);
    }
    EXPECT_NE(log_.text().find("\n---unzip_7z_file: unsafe entry name, filename : ../evil.txt ---\n"),
              std::string::npos)
        << log_.text();
}

// The loop appends 9-character segments and then cuts the destination to exactly 245 characters. A
// trailing backslash left by the cut becomes 'x', so the last segment is a folder name. Adding
// "\\bin\\readme.txt" then passes MAX_PATH.
TEST_F(ExtractionTest, PathsBeyondMaxPathAreRefusedAsOutputFailures) {
    // A destination that fits, with entries that do not (".\bin\readme.txt").
    std::wstring destination = scratch_.path();
    while (destination.size() < 245) destination += L"\\abcdefgh";
    destination.resize(245);
    if (destination.back() == L'\\') destination.back() = L'x';
    ASSERT_TRUE(CreateDirectoryChain(destination) || folderExists(destination));
    EXPECT_EQ(unzip(fixture(L"PLAIN"), destination), 11);
    EXPECT_NE(log_.text().find(",last error:206---"), std::string::npos) << log_.text();

    // A destination that is itself too long: refused before anything is made.
    std::wstring tooLong = scratch_.path() + L"\\long\\" + std::wstring(300, L'x');
    // A 300-character segment is refused before any folder is made, so even "long" is absent, and
    // the log line names the destination itself.
    EXPECT_EQ(unzip(fixture(L"PLAIN"), tooLong), 11);
    EXPECT_NE(log_.text().find(wideToAnsi(tooLong) + " ,last error:206---"), std::string::npos);
    EXPECT_FALSE(folderExists(scratch_ / L"long"));
}

TEST_F(ExtractionTest, UncreatableDestinationIsLogged) {
    // A drive that cannot be created gives kUnzipDestinationFailed, with its own log wording.
    EXPECT_EQ(unzip(fixture(L"PLAIN"), L"Q:\\missing\\drive"), kUnzipDestinationFailed);
    EXPECT_NE(log_.text().find("\n---unzip_7z_file: Q:\\missing\\drive create faile ---\n"), std::string::npos)
        << log_.text();
}

// Records what the extraction asks of its output, and fails or stops where
// told to.
class RecordingOutput : public EntryOutput {
public:
    // One line per output request, in order, holding full paths.
    std::vector<std::wstring> calls;
    std::wstring failPath;  // the call for this path fails with `failure`
    OutputResult failure;
    std::atomic<bool>* stopAfterCall = nullptr;  // set once this many calls were made
    size_t stopAt = 0;
    // Becomes true if any call arrives on a thread other than the one that built the object. The
    // test expects every call on the extracting thread.
    bool otherThread = false;

    OutputResult createFolder(const wchar_t* path) override { return record(L"folder " + std::wstring(path), path); }
    OutputResult writeFile(const OutputFile& file) override {
        std::wstring call = L"file " + std::wstring(file.path) + L" " + std::to_wstring(file.size);
        // The packer marks its Unix mode (high half) with 0x8000.
        if (file.hasAttributes) call += L" attributes " + std::to_wstring(file.attributes & 0x7FFF);
        return record(call, file.path);
    }

private:
    OutputResult record(const std::wstring& call, const wchar_t* path) {
        otherThread = otherThread || ::GetCurrentThreadId() != thread_;
        calls.push_back(call);
        // The flag is raised inside the stopAt-th call, so the extraction sees the stop at a known
        // entry.
        if (stopAfterCall && calls.size() == stopAt) *stopAfterCall = true;
        // Every call succeeds except the one whose path equals failPath.
        return failPath == path ? failure : OutputResult{};
    }
    DWORD thread_ = ::GetCurrentThreadId();
};

TEST_F(ExtractionTest, OutputSeesEachFolderOnceParentsFirstThenEveryFile) {
    struct Case {
        const wchar_t* fixture;
        size_t entries;
        std::vector<std::wstring> calls;  // paths below the destination
    } cases[] = {
        {L"PLAIN",
         9,
         {L"folder bin", L"folder emptydir", L"folder res", L"folder res\\\x56fe\x7247",
          L"file empty.txt 0 attributes 32", L"file bin\\core.dll 40000 attributes 32",
          L"file bin\\readme.txt 16 attributes 32", L"file locked.txt 11 attributes 33",
          L"file res\\\x56fe\x7247\\\x6807\x5fd7.png 12 attributes 32"}},
        // Files before their folder entries; those entries come again.
        {L"FOLDERAFTER",
         5,
         {L"folder a", L"folder a\\b", L"file a\\b\\c.txt 1 attributes 32", L"file a\\b\\d.txt 1 attributes 32",
          L"file a\\b\\empty.txt 0 attributes 32", L"folder a\\b", L"folder a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.fixture).size());
        RecordingOutput output;
        UnzipOptions options;
        options.output = &output;
        const std::wstring destination = dest_ + L"\\" + c.fixture;
        // The destination is passed with a trailing backslash; the expected paths show it is not
        // doubled in what the output receives.
        ASSERT_EQ(unzip(fixture(c.fixture), destination + L"\\", options), 0);
        std::vector<std::wstring> expected;
        for (const std::wstring& call : c.calls) {
            const size_t space = call.find(L' ');
            // Puts the destination and a backslash after the first space, turning "folder bin"
            // into "folder <destination>\\bin".
            expected.push_back(call.substr(0, space + 1) + destination + L"\\" + call.substr(space + 1));
        }
        EXPECT_EQ(output.calls, expected);
        EXPECT_FALSE(output.otherThread);
        EXPECT_EQ(sink_.messages(kMessage).size(), c.entries);
        // Nothing reached the disk but the destination folder.
        EXPECT_TRUE(listTree(destination).empty());
    }
}

// Each row fails one output call at one stage. The extraction returns 11, writes the one log line
// for that stage, and makes no further calls. It posts messages only for entries before the
// failing one: emptydir is entry 1, empty.txt entry 4, core.dll entry 5.
TEST_F(ExtractionTest, OutputFailureStopsWithElevenAndTheLineOfItsStage) {
    // PLAIN's entries: bin, emptydir, res, res/图片, empty.txt, bin/core.dll, ...
    struct Case {
        const wchar_t* path;  // below the destination
        OutputResult failure;
        std::string line;
        size_t messages;
    } cases[] = {
        {L"emptydir", {OutputStage::Create, 5}, "OutFile_OpenW error, filename : <path> ,last error:5---", 1},
        {L"bin\\core.dll", {OutputStage::Create, 32}, "OutFile_OpenW error, filename : <path> ,last error:32---", 5},
        {L"bin\\core.dll", {OutputStage::Write, 112}, "File_Write error --", 5},
        {L"empty.txt", {OutputStage::Close, 6}, "File_Close error --", 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::wstring destination = dest_ + std::to_wstring(n++);
        RecordingOutput output;
        output.failPath = destination + L"\\" + c.path;
        output.failure = c.failure;
        UnzipOptions options;
        options.output = &output;
        const size_t logged = log_.text().size();
        EXPECT_EQ(unzip(fixture(L"PLAIN"), destination, options), 11);
        std::string line = c.line;
        const size_t at = line.find("<path>");
        // "<path>" is 6 characters long, replaced by the failing path in its ANSI form.
        if (at != std::string::npos) line.replace(at, 6, wideToAnsi(output.failPath));
        const std::string logText = log_.text().substr(logged);
        EXPECT_NE(logText.find("---unzip_7z_file: " + line + "\n"), std::string::npos) << logText;
        // find and rfind return the same position only when "unzip_7z_file" appears once in this
        // row's log text.
        EXPECT_EQ(logText.find("unzip_7z_file"), logText.rfind("unzip_7z_file")) << logText;  // one line only
        // The failing call is recorded too, so there is one call more than there are messages.
        EXPECT_EQ(output.calls.size(), c.messages + 1);  // nothing after the failing call
        EXPECT_EQ(sink_.messages(kMessage).size(), c.messages);
    }
}

// The flag is raised during the third output call and checked before the next entry. So exactly
// three calls and three messages happen, and a stop writes no log line.
TEST_F(ExtractionTest, StopRequestEndsBeforeTheNextEntry) {
    std::atomic<bool> stop{false};
    RecordingOutput output;
    output.stopAfterCall = &stop;
    output.stopAt = 3;
    UnzipOptions options;
    options.output = &output;
    options.stop = &stop;
    EXPECT_EQ(unzip(fixture(L"PLAIN"), dest_, options), kUnzipStopped);
    EXPECT_EQ(output.calls.size(), 3u);
    EXPECT_EQ(sink_.messages(kMessage).size(), 3u);
    EXPECT_EQ(log_.text(), "");

    // Set before the start: nothing at all.
    RecordingOutput untouched;
    options.output = &untouched;
    // The flag is still set from the first run, so the second one stops before its first entry.
    EXPECT_EQ(unzip(fixture(L"PLAIN"), dest_, options), kUnzipStopped);
    EXPECT_TRUE(untouched.calls.empty());
    EXPECT_TRUE(sink_.messages(kMessage).empty());
}

// The second call on an existing chain returns false, so the result reports whether the last level
// was newly created.
TEST(PayloadFilesTest, DirectoryChainCreatesEveryLevelAndReportsTheLast) {
    test::ScratchFolder scratch;
    std::wstring deep = scratch / L"a\\b\\c";
    EXPECT_TRUE(CreateDirectoryChain(deep));
    EXPECT_TRUE(folderExists(deep));
    EXPECT_FALSE(CreateDirectoryChain(deep + L"\\"));  // existed already
}

// The view points into the mapped module image, as the AllocationBase check shows. An unknown id,
// or a module lacking the resource, gives an empty view.
TEST(PayloadFilesTest, FindsTheResourceWhereTheModuleMapsIt) {
    PayloadView view = FindPayloadResource(nullptr, kSiteArchiveResource);
    ASSERT_TRUE(view);
    HMODULE self = ::GetModuleHandleW(nullptr);
    MEMORY_BASIC_INFORMATION region;
    ASSERT_NE(::VirtualQuery(view.data, &region, sizeof region), 0u);
    EXPECT_EQ(region.AllocationBase, self);  // inside the image, not a copy
    EXPECT_FALSE(FindPayloadResource(nullptr, 999));
    EXPECT_FALSE(FindPayloadResource(::GetModuleHandleW(L"kernel32"), kClientArchiveResource));
}

}  // namespace
}  // namespace lumora
