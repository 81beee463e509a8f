// The install transaction and its recovery on real files under Wine: what a
// rolled-back, committed or ended run leaves in the install folder, down to
// contents and attributes.
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/file_attributes.h"
#include "engine/install_journal.h"
#include "engine/install_recovery.h"
#include "engine/install_transaction.h"
#include "engine/tests/test_support.h"
#include "engine/work_folder.h"
#include "support/folder_security.h"
#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {
namespace {

using test::folderExists;
using test::listTree;
using Kind = JournalRecord::Kind;
using Tree = std::vector<std::string>;

constexpr DWORD R = FILE_ATTRIBUTE_READONLY, H = FILE_ATTRIBUTE_HIDDEN, S = FILE_ATTRIBUTE_SYSTEM;

std::string readAll(const std::wstring& path) {
    test::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    std::string bytes(1 << 16, '\0');
    DWORD read = 0;
    if (!file || !::ReadFile(file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr)) return "?";
    bytes.resize(read);
    return bytes;
}

void put(const std::wstring& path, const std::string& bytes, DWORD attributes = 0) {
    size_t cut = 0;
    while ((cut = path.find(L'\\', cut + 1)) != std::wstring::npos)
        ::CreateDirectoryW(path.substr(0, cut).c_str(), nullptr);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    test::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.valid()) << wideToUtf8(path);
    DWORD written = 0;
    ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    file.reset();
    if (attributes) ::SetFileAttributesW(path.c_str(), attributes);
}

// Everything below `folder`: "path/" for a folder, "path=contents" plus the
// flags R, H and S for a file.
Tree snapshot(const std::wstring& folder) {
    Tree tree;
    for (const std::wstring& relative : listTree(folder)) {
        const std::wstring path = folder + L"\\" + relative;
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        std::string line = wideToUtf8(relative);
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree.push_back(line + "\\");
            continue;
        }
        line += "=" + readAll(path);
        if (attributes & R) line += " R";
        if (attributes & H) line += " H";
        if (attributes & S) line += " S";
        tree.push_back(line);
    }
    return tree;
}

// The folder before the install: the client of an earlier version, files an
// earlier install marked read-only, hidden or system, and the user's own.
void makeVersionOne(const std::wstring& root) {
    put(root + L"\\bin\\a.dll", "a1");
    put(root + L"\\bin\\ro.dll", "ro1", R);
    put(root + L"\\bin\\hid.dll", "hid1", H);
    put(root + L"\\bin\\sys.dll", "sys1", S | H);
    put(root + L"\\bin\\keep.dll", "keep1");
    put(root + L"\\user.txt", "mine");
    ::CreateDirectoryW((root + L"\\userdir").c_str(), nullptr);
}

const Tree kVersionOne = {"bin\\",
                          "bin\\a.dll=a1",
                          "bin\\hid.dll=hid1 H",
                          "bin\\keep.dll=keep1",
                          "bin\\ro.dll=ro1 R",
                          "bin\\sys.dll=sys1 H S",
                          "user.txt=mine",
                          "userdir\\"};
const Tree kVersionTwo = {"bin\\",
                          "bin\\a.dll=a2b",
                          "bin\\hid.dll=hid2",
                          "bin\\keep.dll=keep1",
                          "bin\\new.dll=new2b H",
                          "bin\\ro.dll=ro2 R",
                          "bin\\sys.dll=sys2",
                          "res\\",
                          "res\\deep\\",
                          "res\\deep\\\xe5\x9b\xbe.txt=x2",  // 图.txt
                          "res\\empty\\",
                          "user.txt=mine",
                          "userdir\\"};

// What the installer does to that folder, one call per step, in entry order
// (files written twice as an archive may hold them). The last step commits.
using Step = std::function<bool(InstallTransaction&, const std::wstring&)>;

bool writeTo(InstallTransaction& t, const std::wstring& path, const char* bytes, bool hasWord = false,
             uint32_t word = 0) {
    OutputFile file;
    file.path = path.c_str();
    file.data = reinterpret_cast<const uint8_t*>(bytes);
    file.size = std::strlen(bytes);
    file.hasAttributes = hasWord;
    file.attributes = word;
    return t.writeFile(file).ok();
}

std::vector<Step> installSteps() {
    using T = InstallTransaction;
    auto folder = [](const wchar_t* relative) {
        return [=](T& t, const std::wstring& root) { return t.createFolder((root + L"\\" + relative).c_str()).ok(); };
    };
    auto write = [](const wchar_t* relative, const char* bytes, bool hasWord = false, uint32_t word = 0) {
        return
            [=](T& t, const std::wstring& root) { return writeTo(t, root + L"\\" + relative, bytes, hasWord, word); };
    };
    constexpr uint32_t linuxReadOnly = (0100444u << 16) | 0x8000 | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
    return {
        folder(L"bin"),
        write(L"bin\\a.dll", "a2"),
        write(L"bin\\ro.dll", "ro2", true, linuxReadOnly),
        write(L"bin\\hid.dll", "hid2"),
        write(L"bin\\sys.dll", "sys2", true, FILE_ATTRIBUTE_ARCHIVE),
        write(L"bin\\new.dll", "new2", true, H),
        folder(L"res"),
        folder(L"res\\empty"),
        folder(L"res\\deep"),
        write(L"res\\deep\\\x56fe.txt", "x2"),
        write(L"bin\\new.dll", "new2b", true, H),
        write(L"bin\\a.dll", "a2b"),
        [](T& t, const std::wstring&) { return t.commit(); },
    };
}

TEST(WorkFolderTest, PathsBelowTheInstallFolder) {
    struct Case {
        const wchar_t* installDir;
        const wchar_t* path;
        const wchar_t* relative;  // null: not below it
    } cases[] = {
        {L"C:\\Program Files\\Taldo\\Lumora", L"C:\\Program Files\\Taldo\\Lumora\\bin\\a.dll", L"bin\\a.dll"},
        {L"C:\\Apps\\Lumora\\", L"c:\\apps\\LUMORA\\bin", L"bin"},
        {L"C:/Apps/Lumora", L"C:\\Apps\\Lumora\\res/x\\\\y.png", L"res\\x\\y.png"},
        {L"C:\\Apps\\Lumora", L"C:\\Apps\\Lumora", nullptr},
        {L"C:\\Apps\\Lumora", L"C:\\Apps\\LumoraX\\a", nullptr},
        {L"C:\\Apps\\Lumora", L"D:\\Apps\\Lumora\\a", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wideToUtf8(c.path));
        std::wstring relative;
        EXPECT_EQ(WorkFolder(c.installDir).relativeOf(c.path, relative), c.relative != nullptr);
        if (c.relative) {
            EXPECT_EQ(relative, c.relative);
        }
    }
    // Extended-length forms, whatever way the install folder is named.
    EXPECT_EQ(WorkFolder(L"C:\\Apps\\Lumora\\").target(L"bin\\a.dll"), L"\\\\?\\C:\\Apps\\Lumora\\bin\\a.dll");
    EXPECT_EQ(WorkFolder(L"C:\\").folder(), L"\\\\?\\C:\\~LumoraSetup.work");
    EXPECT_EQ(WorkFolder(L"\\\\server\\share\\Lumora").kept(L"a"),
              L"\\\\?\\UNC\\server\\share\\Lumora\\~LumoraSetup.work\\old\\a");
}

class InstallTransactionTest : public ::testing::Test {
protected:
    InstallTransactionTest() { makeVersionOne(root_); }

    // Runs the first `count` steps; false at the first that fails.
    bool runSteps(InstallTransaction& transaction, size_t count) {
        auto steps = installSteps();
        for (size_t i = 0; i < count && i < steps.size(); ++i)
            if (!steps[i](transaction, root_)) return false;
        return true;
    }
    bool workFolderExists() const { return folderExists(root_ + L"\\" + kWorkFolderName); }
    // Version one again, with an empty work folder (old\ too) as a run left it.
    void versionOneWithWorkFolder() {
        test::removeTree(root_);
        makeVersionOne(root_);
        const WorkFolder work(root_);
        ASSERT_TRUE(::CreateDirectoryW(work.folder().c_str(), nullptr));
        ::CreateDirectoryW(work.keptRoot().c_str(), nullptr);
    }

    test::ScratchFolder scratch_;
    const std::wstring root_ = scratch_ / L"Taldo\\Lumora";
    const size_t allButCommit_ = installSteps().size() - 1;
};

TEST_F(InstallTransactionTest, CommitLeavesTheNewVersionAndNoWorkFolder) {
    InstallTransaction transaction(root_);
    ASSERT_TRUE(runSteps(transaction, allButCommit_));
    // Meanwhile the replaced files wait in the hidden work folder.
    const std::wstring work = root_ + L"\\" + kWorkFolderName;
    EXPECT_TRUE(::GetFileAttributesW(work.c_str()) & H);
    EXPECT_EQ(readAll(work + L"\\old\\bin\\a.dll"), "a1");
    EXPECT_TRUE(::GetFileAttributesW((work + L"\\old\\bin\\ro.dll").c_str()) & R);

    EXPECT_TRUE(transaction.commit());
    EXPECT_EQ(snapshot(root_), kVersionTwo);
    EXPECT_FALSE(workFolderExists());
}

// An update deletes its kept files after its finish steps: until then the
// committed work folder stays, and whoever ends the object cleans it up.
TEST_F(InstallTransactionTest, KeptFilesMayBeDeletedAfterTheCommit) {
    const std::wstring kept = WorkFolder(root_).kept(L"bin\\a.dll");
    for (bool explicitly : {true, false}) {
        SCOPED_TRACE(explicitly ? "cleaned up by the caller" : "cleaned up when the object ends");
        test::removeTree(root_);
        makeVersionOne(root_);
        {
            InstallTransaction transaction(root_);
            ASSERT_TRUE(runSteps(transaction, allButCommit_));
            EXPECT_TRUE(transaction.commit(/*cleanUpNow=*/false));
            EXPECT_EQ(readAll(kept), "a1");
            if (explicitly) {
                transaction.cleanUpAfterCommit();
                EXPECT_FALSE(workFolderExists());
            }
        }
        EXPECT_FALSE(workFolderExists());
        EXPECT_EQ(snapshot(root_), kVersionTwo);
    }
}

TEST_F(InstallTransactionTest, RollBackPutsBackEveryFileFolderAndAttribute) {
    {
        InstallTransaction transaction(root_);
        ASSERT_TRUE(runSteps(transaction, allButCommit_));
        EXPECT_TRUE(transaction.rollBack());
        EXPECT_EQ(snapshot(root_), kVersionOne);
    }
    // An object that ends unfinished rolls back by itself.
    {
        InstallTransaction transaction(root_);
        ASSERT_TRUE(runSteps(transaction, 5));
    }
    EXPECT_EQ(snapshot(root_), kVersionOne);
    // Nothing written, nothing made.
    {
        InstallTransaction transaction(root_);
        EXPECT_TRUE(transaction.rollBack());
    }
    EXPECT_EQ(snapshot(root_), kVersionOne);
}

// The install folder may be one whose owner can rename what is in it: the
// product's first levels, found (bin) or made by the run (res), are held so
// that none can be swapped for a link while the run works in them.
TEST_F(InstallTransactionTest, FirstLevelsCannotBeRenamedWhileTheRunWorksInThem) {
    InstallTransaction transaction(root_);
    ASSERT_TRUE(runSteps(transaction, allButCommit_));
    for (const wchar_t* level : {L"bin", L"res"}) {
        SCOPED_TRACE(wideToUtf8(level));
        const std::wstring path = root_ + L"\\" + level;
        EXPECT_FALSE(::MoveFileExW(path.c_str(), (path + L".swapped").c_str(), 0));
    }
    EXPECT_TRUE(transaction.commit());
    EXPECT_EQ(snapshot(root_), kVersionTwo);
}

TEST_F(InstallTransactionTest, ObstaclesFailTheWriteAndRollBackLeavesTheFolderAsItWas) {
    struct Case {
        const char* what;
        OutputStage stage;
        unsigned long error;
    } cases[] = {
        {"a folder where the file must go", OutputStage::Create, ERROR_ACCESS_DENIED},
        {"the old file held open without sharing", OutputStage::Create, ERROR_SHARING_VIOLATION},
        {"a file where a folder must go", OutputStage::Create, ERROR_PATH_NOT_FOUND},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::wstring late = i == 0 ? L"bin\\late.dll" : i == 1 ? L"bin\\keep.dll" : L"user.txt\\late.dll";
        if (i == 0) ::CreateDirectoryW((root_ + L"\\" + late).c_str(), nullptr);
        const Tree before = snapshot(root_);
        test::UniqueFile holder;
        if (i == 1)
            holder.reset(
                ::CreateFileW((root_ + L"\\" + late).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        InstallTransaction transaction(root_);
        ASSERT_TRUE(runSteps(transaction, allButCommit_));
        const std::wstring path = root_ + L"\\" + late;
        OutputFile file;
        file.path = path.c_str();
        file.data = reinterpret_cast<const uint8_t*>("late");
        file.size = 4;
        const OutputResult result = transaction.writeFile(file);
        EXPECT_EQ(result.stage, cases[i].stage);
        EXPECT_EQ(result.error, cases[i].error);
        EXPECT_TRUE(transaction.rollBack());
        holder.reset();
        EXPECT_EQ(snapshot(root_), before);
        EXPECT_FALSE(workFolderExists());
        if (i == 0) ::RemoveDirectoryW((root_ + L"\\" + late).c_str());
    }
}

TEST_F(InstallTransactionTest, KeptPathsLongerThanMaxPathWork) {
    // A file whose own path nearly fills MAX_PATH: its place in old\ is
    // longer.
    std::wstring relative = L"deep";
    while ((root_ + L"\\" + relative).size() < 240) relative += L"\\level";
    relative += L"\\" + std::wstring(255 - (root_ + L"\\" + relative).size(), L'f');
    const std::wstring path = root_ + L"\\" + relative;
    ASSERT_LT(path.size(), static_cast<size_t>(MAX_PATH));
    put(path, "old");
    const Tree before = snapshot(root_);
    {
        InstallTransaction transaction(root_);
        ASSERT_TRUE(writeTo(transaction, path, "new"));
        EXPECT_EQ(readAll(path), "new");
        EXPECT_TRUE(transaction.rollBack());
    }
    EXPECT_EQ(snapshot(root_), before);
    InstallTransaction transaction(root_);
    ASSERT_TRUE(writeTo(transaction, path, "new"));
    EXPECT_TRUE(transaction.commit());
    EXPECT_EQ(readAll(path), "new");
    EXPECT_FALSE(workFolderExists());
}

// The states a run can leave when it is ended between two of its steps,
// made by hand, and what the next run's recovery makes of each.
TEST_F(InstallTransactionTest, RecoveryRepairsWhateverAnEndedRunLeft) {
    enum Where { Target, Kept, Partial };
    struct Placed {
        Where where;
        const wchar_t* relative;
        const char* bytes;
        DWORD attributes;
    };
    struct Case {
        const char* what;
        bool journal;
        std::vector<JournalRecord> records;
        bool committed;
        std::vector<Placed> files;
        std::vector<const wchar_t*> targetsRemoved;
        RecoveryResult result;
        Tree after;  // empty: version one
    };
    auto rec = [](Kind kind, const wchar_t* path, uint32_t attributes = 0) {
        JournalRecord r;
        r.kind = kind;
        r.path = path;
        r.attributes = attributes;
        return r;
    };
    const Tree keptInPlace = [] {
        Tree t = kVersionOne;
        t.insert(t.begin(), {"~LumoraSetup.work\\", "~LumoraSetup.work\\journal"});
        return t;
    }();
    const Case cases[] = {
        {"the record written, nothing else",
         true,
         {rec(Kind::ReplacedFile, L"bin\\a.dll")},
         false,
         {},
         {},
         RecoveryResult::RolledBack,
         {}},
        {"the new file half written",
         true,
         {rec(Kind::ReplacedFile, L"bin\\a.dll")},
         false,
         {{Partial, L"bin\\a.dll", "a2-ha", 0}},
         {},
         RecoveryResult::RolledBack,
         {}},
        {"the old file moved aside, the new one not yet in place",
         true,
         {rec(Kind::ReplacedFile, L"bin\\a.dll")},
         false,
         {{Partial, L"bin\\a.dll", "a2", 0}, {Kept, L"bin\\a.dll", "a1", 0}},
         {L"bin\\a.dll"},
         RecoveryResult::RolledBack,
         {}},
        {"the new file in place",
         true,
         {rec(Kind::ReplacedFile, L"bin\\a.dll"), rec(Kind::ReplacedFile, L"bin\\sys.dll")},
         false,
         {{Target, L"bin\\a.dll", "a2", R}, {Kept, L"bin\\a.dll", "a1", 0}, {Kept, L"bin\\sys.dll", "sys1", S | H}},
         {L"bin\\sys.dll"},
         RecoveryResult::RolledBack,
         {}},
        {"a read-only file whose attribute had to be cleared to move it",
         true,
         {rec(Kind::ReplacedFile, L"bin\\ro.dll"), rec(Kind::Attributes, L"bin\\ro.dll", R)},
         false,
         {{Kept, L"bin\\ro.dll", "ro1", 0}, {Target, L"bin\\ro.dll", "ro2", 0}},
         {},
         RecoveryResult::RolledBack,
         {}},
        {"new folders and files",
         true,
         {rec(Kind::Folder, L"res"), rec(Kind::Folder, L"res\\deep"), rec(Kind::NewFile, L"res\\deep\\x.txt"),
          rec(Kind::NewFile, L"res\\deep\\y.txt")},
         false,
         {{Target, L"res\\deep\\x.txt", "x2", H}, {Partial, L"res\\deep\\y.txt", "y", 0}},
         {},
         RecoveryResult::RolledBack,
         {}},
        {"a kept file the journal's lost end did not name",
         true,
         {},
         false,
         {{Kept, L"bin\\a.dll", "a1", 0}, {Target, L"bin\\a.dll", "a2", 0}},
         {},
         RecoveryResult::RolledBack,
         {}},
        {"ended before the journal was made", false, {}, false, {}, {}, RecoveryResult::RolledBack, {}},
        {"committed, clean-up cut short",
         true,
         {rec(Kind::ReplacedFile, L"bin\\a.dll"), rec(Kind::ReplacedFile, L"bin\\ro.dll")},
         true,
         {{Kept, L"bin\\a.dll", "a1", 0}, {Target, L"bin\\a.dll", "a2", 0}, {Target, L"bin\\ro.dll", "ro2", 0}},
         {},
         RecoveryResult::Completed,
         {"bin\\", "bin\\a.dll=a2", "bin\\hid.dll=hid1 H", "bin\\keep.dll=keep1", "bin\\ro.dll=ro2",
          "bin\\sys.dll=sys1 H S", "user.txt=mine", "userdir\\"}},
        {"a folder now stands where a kept file must go back",
         true,
         {rec(Kind::ReplacedFile, L"user.txt")},
         false,
         {{Kept, L"user.txt", "mine", 0}},
         {L"user.txt"},
         RecoveryResult::Incomplete,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        versionOneWithWorkFolder();
        const WorkFolder work(root_);
        if (c.journal) {
            JournalWriter journal;
            ASSERT_EQ(journal.create(work.journal(), L"1-2"), 0u);
            for (const JournalRecord& r : c.records) journal.append(r);
            if (c.committed) journal.append(rec(Kind::Commit, L""));
        }
        for (const wchar_t* removed : c.targetsRemoved) test::removeTree(root_ + L"\\" + removed);
        for (const Placed& p : c.files) {
            const std::wstring path = p.where == Target ? work.target(p.relative)
                                      : p.where == Kept ? work.kept(p.relative)
                                                        : work.partial();
            put(path, p.bytes, p.attributes);
        }
        const bool blocked = c.result == RecoveryResult::Incomplete;
        if (blocked) ::CreateDirectoryW((root_ + L"\\user.txt").c_str(), nullptr);

        EXPECT_EQ(RecoverInstallFolder(root_), c.result);
        if (blocked) {
            // Nothing the journal needs is lost: the kept file and the journal
            // stay, and the next run finishes once the folder is gone.
            EXPECT_EQ(readAll(work.kept(L"user.txt")), "mine");
            ::RemoveDirectoryW((root_ + L"\\user.txt").c_str());
            EXPECT_EQ(RecoverInstallFolder(root_), RecoveryResult::RolledBack);
        }
        EXPECT_EQ(snapshot(root_), c.after.empty() ? kVersionOne : c.after);
        EXPECT_FALSE(workFolderExists());
        EXPECT_EQ(RecoverInstallFolder(root_), RecoveryResult::Clean);
    }
}

TEST_F(InstallTransactionTest, AWorkFolderInUseIsLeftAlone) {
    InstallTransaction running(root_);
    ASSERT_TRUE(runSteps(running, 3));
    const Tree during = snapshot(root_);
    EXPECT_EQ(RecoverInstallFolder(root_), RecoveryResult::InUse);
    EXPECT_EQ(snapshot(root_), during);
    // A second transaction on the same folder cannot start either.
    InstallTransaction second(root_);
    EXPECT_FALSE(writeTo(second, root_ + L"\\bin\\other.dll", "x"));
    EXPECT_TRUE(running.rollBack());
    EXPECT_EQ(snapshot(root_), kVersionOne);
}

uint64_t fileIdOf(const std::wstring& path) {
    test::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !::GetFileInformationByHandle(file.get(), &info)) return 0;
    return uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
}

// A file that already holds the bytes to be written is left where it is (no
// journal record, no kept copy, the same file afterwards), its attributes
// made those a written file would get; a later write of other bytes to it in
// the same run is undone like any replacement.
TEST_F(InstallTransactionTest, FilesThatAlreadyHoldTheBytesAreNotWrittenAgain) {
    const WorkFolder work(root_);
    const std::wstring keep = root_ + L"\\bin\\keep.dll", hidden = root_ + L"\\bin\\hid.dll";
    const uint64_t keepId = fileIdOf(keep), hiddenId = fileIdOf(hidden);
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        InstallTransaction transaction(root_);
        ASSERT_TRUE(writeTo(transaction, keep, "keep1"));
        ASSERT_TRUE(writeTo(transaction, hidden, "hid1", true, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        ASSERT_TRUE(writeTo(transaction, root_ + L"\\bin\\a.dll", "a2"));
        // Only a.dll was recorded and kept.
        const JournalAccess journal = openJournal(work.journal());
        ASSERT_EQ(journal.state, JournalAccess::State::InUse);
        EXPECT_FALSE(test::fileExists(work.kept(L"bin\\keep.dll")));
        EXPECT_TRUE(test::fileExists(work.kept(L"bin\\a.dll")));
        EXPECT_EQ(fileIdOf(keep), keepId);
        EXPECT_EQ(fileIdOf(hidden), hiddenId);
        EXPECT_EQ(::GetFileAttributesW(keep.c_str()) & (H | S | FILE_ATTRIBUTE_ARCHIVE), FILE_ATTRIBUTE_ARCHIVE);
        EXPECT_EQ(::GetFileAttributesW(hidden.c_str()) & (H | S | FILE_ATTRIBUTE_ARCHIVE), H | FILE_ATTRIBUTE_ARCHIVE);
        if (commit) {
            ASSERT_TRUE(transaction.commit());
            EXPECT_EQ(readAll(root_ + L"\\bin\\a.dll"), "a2");
            ::SetFileAttributesW(keep.c_str(), FILE_ATTRIBUTE_NORMAL);
            put(root_ + L"\\bin\\a.dll", "a1");
            ASSERT_EQ(snapshot(root_), kVersionOne);
            ::SetFileAttributesW(keep.c_str(), H | S);  // to be taken away, and given back by the rollback
            ::SetFileAttributesW(hidden.c_str(), H | S);
        } else {
            // The same path written again with other bytes: a replacement.
            ASSERT_TRUE(writeTo(transaction, keep, "keep2"));
            EXPECT_EQ(readAll(keep), "keep2");
            ASSERT_TRUE(transaction.rollBack());
            EXPECT_EQ(readAll(keep), "keep1");
            EXPECT_EQ(readAll(root_ + L"\\bin\\a.dll"), "a1");
            // As before the run, attributes included.
            Tree before = kVersionOne;
            for (std::string& line : before) {
                if (line == "bin\\keep.dll=keep1") line += " H S";
                if (line == "bin\\hid.dll=hid1 H") line += " S";
            }
            EXPECT_EQ(snapshot(root_), before);
        }
        EXPECT_FALSE(workFolderExists());
    }
}

// Work folders that this program did not leave: planted with a journal
// that reaches outside the folder, a journal of another format or a damaged
// one, or in a folder others may change. Each is moved aside as it is, and
// nothing it names is touched.
TEST_F(InstallTransactionTest, FoundWorkFoldersThatAreNotOursAreSetAsideUntouched) {
    auto line = [](Kind kind, const wchar_t* path) {
        JournalRecord r;
        r.kind = kind;
        r.path = path;
        return formatJournalLine(r);
    };
    const std::string header = formatJournalHeader(L"1-2");
    struct Case {
        const char* what;
        std::string journal;
        bool othersMayWrite;
    } cases[] = {
        {"a path above the install folder", header + line(Kind::NewFile, L"..\\victim.txt"), false},
        {"an absolute path", header + line(Kind::NewFile, L"C:\\victim.txt"), false},
        {"another format", test::checksummedJournalLine("B 2 1-2") + line(Kind::ReplacedFile, L"bin\\version.dll"),
         false},
        {"a damaged first record", "00000000 B 1 1-2\n" + line(Kind::ReplacedFile, L"bin\\version.dll"), false},
        {"others may change the folder", header + line(Kind::ReplacedFile, L"bin\\version.dll"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        versionOneWithWorkFolder();
        const WorkFolder work(root_);
        put(work.journal(), c.journal);
        put(work.kept(L"bin\\version.dll"), "planted");
        if (c.othersMayWrite) {
            // Everyone may write: what a folder made by a user, or with mode
            // 0777 under Wine, reports.
            std::wstring folder = work.folder();
            PSECURITY_DESCRIPTOR open = nullptr;
            ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                               &open, nullptr));
            UniqueLocalMemory owned(open);
            BOOL present = FALSE, defaulted = FALSE;
            PACL dacl = nullptr;
            ::GetSecurityDescriptorDacl(open, &present, &dacl, &defaulted);
            ASSERT_EQ(::SetNamedSecurityInfoW(&folder[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                              dacl, nullptr),
                      static_cast<DWORD>(ERROR_SUCCESS));
            ASSERT_EQ(folderTrust(work.folder()), FolderTrust::OthersMayWrite);
        }
        const Tree planted = snapshot(work.folder());

        std::wstring note;
        EXPECT_EQ(RecoverInstallFolder(root_, WorkFolderOrigin::Found, &note), RecoveryResult::SetAside);
        EXPECT_FALSE(workFolderExists());
        EXPECT_FALSE(test::fileExists(root_ + L"\\bin\\version.dll"));
        // Moved aside whole, as it was; the install folder otherwise as before.
        const std::wstring aside = note.substr(note.rfind(L' ') + 1);
        EXPECT_EQ(aside.rfind(work.root() + L"\\~LumoraSetup.untrusted-", 0), 0u) << wideToUtf8(note);
        EXPECT_EQ(snapshot(aside), planted);
        Tree rest;
        for (const std::string& entry : snapshot(root_))
            if (entry.rfind("~LumoraSetup.untrusted-", 0) != 0) rest.push_back(entry);
        EXPECT_EQ(rest, kVersionOne);
        // The install goes on with a work folder of its own.
        EXPECT_EQ(RecoverInstallFolder(root_), RecoveryResult::Clean);
        InstallTransaction next(root_);
        ASSERT_TRUE(runSteps(next, installSteps().size()));
        test::removeTree(aside);
    }
}

std::vector<std::wstring> pendingDeletions() {
    HKEY key = nullptr;
    std::vector<std::wstring> paths;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                        &key) != ERROR_SUCCESS)
        return paths;
    // Other tests in this prefix schedule deletions too: the value grows.
    DWORD bytes = 0;
    ::RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &bytes);
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 2);
    if (::RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()),
                           &bytes) == ERROR_SUCCESS)
        // Pairs of strings: what, then where to (empty: deleted).
        for (const wchar_t *p = text.data(), *end = p + bytes / sizeof(wchar_t); p < end && *p;) {
            paths.push_back(p);
            p += std::wcslen(p) + 1;
            if (p < end) p += std::wcslen(p) + 1;
        }
    ::RegCloseKey(key);
    return paths;
}

test::UniqueFile holdWithoutDeleteSharing(const std::wstring& path) {
    return test::UniqueFile(
        ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

DWORD WINAPI closeBothSoon(void* held) {
    ::Sleep(500);
    ::CloseHandle(static_cast<HANDLE*>(held)[0]);
    ::CloseHandle(static_cast<HANDLE*>(held)[1]);
    return 0;
}

// Another program holding a file (a virus scanner, the client's updater
// still running) blocks neither a commit nor the next run, and a rollback
// waits for it a little, or leaves the rest to the next run: never a mix.
TEST_F(InstallTransactionTest, FilesHeldOpenBlockNeitherTheCommitNorTheNextRun) {
    const WorkFolder work(root_);
    {
        InstallTransaction transaction(root_);
        ASSERT_TRUE(runSteps(transaction, allButCommit_));
        test::UniqueFile held = holdWithoutDeleteSharing(work.kept(L"bin\\a.dll"));
        ASSERT_TRUE(held.valid());
        EXPECT_TRUE(transaction.commit());
        EXPECT_FALSE(workFolderExists());
        EXPECT_EQ(RecoverInstallFolder(root_), RecoveryResult::Clean);
        // The kept copy waits in a folder of its own, to be deleted at restart.
        const std::vector<std::wstring> pending = pendingDeletions();
        EXPECT_TRUE(std::any_of(pending.begin(), pending.end(), [](const std::wstring& path) {
            return path.find(L"~LumoraSetup.leftover-") != std::wstring::npos;
        }));
        Tree installed;
        for (const std::string& entry : snapshot(root_))
            if (entry.rfind("~LumoraSetup.leftover-", 0) != 0) installed.push_back(entry);
        EXPECT_EQ(installed, kVersionTwo);
        // The next install runs.
        InstallTransaction next(root_);
        EXPECT_TRUE(writeTo(next, root_ + L"\\bin\\a.dll", "a3"));
        EXPECT_TRUE(next.commit());
        EXPECT_EQ(readAll(root_ + L"\\bin\\a.dll"), "a3");
    }
    for (bool letGoSoon : {true, false}) {
        SCOPED_TRACE(letGoSoon ? "let go during the rollback" : "held past it");
        test::removeTree(root_);
        makeVersionOne(root_);
        InstallTransaction transaction(root_);
        ASSERT_TRUE(runSteps(transaction, allButCommit_));
        test::UniqueFile newFile = holdWithoutDeleteSharing(root_ + L"\\bin\\new.dll");
        test::UniqueFile replacing = holdWithoutDeleteSharing(root_ + L"\\bin\\a.dll");
        ASSERT_TRUE(newFile.valid() && replacing.valid());
        HANDLE handles[] = {newFile.release(), replacing.release()};
        test::UniqueFile letGo(
            ::CreateThread(nullptr, 0, closeBothSoon, handles, letGoSoon ? 0 : CREATE_SUSPENDED, nullptr));
        const bool rolledBack = transaction.rollBack();
        if (letGoSoon) {
            EXPECT_TRUE(rolledBack);
        } else {
            EXPECT_FALSE(rolledBack);
            EXPECT_TRUE(workFolderExists());
            ::ResumeThread(letGo.get());
        }
        ::WaitForSingleObject(letGo.get(), 10000);
        if (!letGoSoon) {
            EXPECT_EQ(RecoverInstallFolder(root_), RecoveryResult::RolledBack);
        }
        Tree after;
        for (const std::string& entry : snapshot(root_))
            if (entry.rfind("~LumoraSetup.leftover-", 0) != 0) after.push_back(entry);
        EXPECT_EQ(after, kVersionOne);
        EXPECT_FALSE(workFolderExists());
    }
}

// A run that is ended outright (TerminateProcess, as a crash or the task
// manager would) after each of its steps, in a child process: every file is
// whole, and the next run's recovery leaves exactly the version before, or
// the new one once the commit was written.
constexpr wchar_t kChildFolder[] = L"LUMORA_TRANSACTION_CHILD_FOLDER";
constexpr wchar_t kChildSteps[] = L"LUMORA_TRANSACTION_CHILD_STEPS";

TEST(InstallTransactionChild, RunsStepsThenEndsOutright) {
    wchar_t folder[MAX_PATH] = {}, steps[16] = {};
    if (!::GetEnvironmentVariableW(kChildFolder, folder, MAX_PATH) ||
        !::GetEnvironmentVariableW(kChildSteps, steps, 16))
        GTEST_SKIP() << "runs only as the child of EndedRunsAreRepairedByTheNextRun";
    InstallTransaction transaction(folder);
    auto all = installSteps();
    const size_t count = std::wcstoul(steps, nullptr, 10);
    for (size_t i = 0; i < count && i < all.size(); ++i) all[i](transaction, folder);
    ::TerminateProcess(::GetCurrentProcess(), 0);
}

TEST_F(InstallTransactionTest, EndedRunsAreRepairedByTheNextRun) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    const size_t total = installSteps().size();
    for (size_t count = 0; count <= total; ++count) {
        SCOPED_TRACE(count);
        test::removeTree(root_);
        makeVersionOne(root_);
        ::SetEnvironmentVariableW(kChildFolder, root_.c_str());
        ::SetEnvironmentVariableW(kChildSteps, std::to_wstring(count).c_str());
        std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=InstallTransactionChild.*";
        // The child's test output goes nowhere.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        test::UniqueFile nowhere(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                               OPEN_EXISTING, 0, nullptr));
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = startup.hStdError = nowhere.get();
        PROCESS_INFORMATION child{};
        ASSERT_TRUE(
            ::CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child));
        test::UniqueFile process(child.hProcess), thread(child.hThread);
        ASSERT_EQ(::WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);

        // Every file under its own name is whole: the earlier version, or
        // one the run wrote.
        auto contentOnly = [](std::string line) { return line.substr(0, line.find(' ')); };
        std::vector<std::string> whole = {"bin\\a.dll=a2", "bin\\new.dll=new2"};
        for (const Tree* version : {&kVersionOne, &kVersionTwo})
            for (const std::string& line : *version) whole.push_back(contentOnly(line));
        for (const std::string& line : snapshot(root_)) {
            if (line.back() == '\\' || line.rfind("~LumoraSetup.work", 0) == 0) continue;
            EXPECT_NE(std::find(whole.begin(), whole.end(), contentOnly(line)), whole.end()) << line;
        }
        const bool committed = count == total;
        const RecoveryResult result = RecoverInstallFolder(root_);
        EXPECT_EQ(result, count <= 1 || committed ? RecoveryResult::Clean : RecoveryResult::RolledBack);
        EXPECT_EQ(snapshot(root_), committed ? kVersionTwo : kVersionOne);
    }
    ::SetEnvironmentVariableW(kChildFolder, nullptr);
    ::SetEnvironmentVariableW(kChildSteps, nullptr);
}

}  // namespace
}  // namespace lumora
