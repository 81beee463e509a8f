// The install journal's format and the recovery decisions, without files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/install_journal.h"
#include "engine/install_recovery.h"
#include "engine/tests/test_support.h"

namespace lumora {

// Records compare equal on kind, path and attributes alone. This lets EXPECT_EQ compare whole
// vectors of parsed records against kRecords. The operator sits in lumora beside JournalRecord so
// that argument-dependent lookup finds it from inside the vector comparison.
static bool operator==(const JournalRecord& a, const JournalRecord& b) {
    return a.kind == b.kind && a.path == b.path && a.attributes == b.attributes;
}

namespace {

using Kind = JournalRecord::Kind;

// Path and attributes default to empty and zero, which is all a Commit record carries.
JournalRecord rec(Kind kind, const std::wstring& path = L"", uint32_t attributes = 0) {
    JournalRecord record;
    record.kind = kind;
    record.path = path;
    record.attributes = attributes;
    return record;
}

// Non-ASCII folder and file names, and an Attributes record just before the ReplacedFile of the
// same path, so the round trip covers both.
const std::vector<JournalRecord> kRecords = {
    rec(Kind::Folder, L"res\\\x56fe\x7247"),                     // res\图片
    rec(Kind::NewFile, L"res\\\x56fe\x7247\\\x6807\x5fd7.png"),  // res\图片\标志.png
    rec(Kind::ReplacedFile, L"bin\\Lumora.exe"),
    rec(Kind::Attributes, L"bin\\old name.dll", 0x27),
    rec(Kind::ReplacedFile, L"bin\\old name.dll"),
};

// The header comes first, then one line per record, and a Commit line only when committed is true.
// A committed text therefore has kRecords.size() + 2 lines, seven here.
std::string journalText(bool committed) {
    std::string text = formatJournalHeader(L"1a2b-01dc0000aaaabbbb");
    for (const JournalRecord& record : kRecords) text += formatJournalLine(record);
    if (committed) text += formatJournalLine(rec(Kind::Commit));
    return text;
}

TEST(InstallJournalTest, RecordsReadBackAsWritten) {
    for (bool committed : {false, true}) {
        // Both forms must give back the run name, every record in order and the right committed
        // flag.
        const JournalContents contents = parseJournal(journalText(committed));
        EXPECT_EQ(contents.run, L"1a2b-01dc0000aaaabbbb");
        EXPECT_EQ(contents.records, kRecords);
        EXPECT_EQ(contents.committed, committed);
    }
    // What a line looks like on disk.
    EXPECT_EQ(formatJournalLine(rec(Kind::ReplacedFile, L"bin\\a.dll")).substr(8), " R bin\\a.dll\n");
    // The attribute word is written in hex between the kind letter and the path, so 0x2021 appears
    // as "2021".
    EXPECT_EQ(formatJournalLine(rec(Kind::Attributes, L"a", 0x2021)).substr(8), " A 2021 a\n");
    EXPECT_EQ(formatJournalLine(rec(Kind::Commit)).substr(8), " C\n");
}

// The text is cut at every byte offset, from nothing to the whole, and each prefix is parsed.
TEST(InstallJournalTest, AJournalCutAnywhereKeepsExactlyItsWholeLines) {
    const std::string text = journalText(/*committed=*/true);
    size_t wholeLines = 0;
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        // A line counts as whole once its '\n' lies before the cut, so a cut right after a newline
        // already counts that line.
        if (cut > 0 && text[cut - 1] == '\n') ++wholeLines;
        const JournalContents contents = parseJournal(text.substr(0, cut));
        SCOPED_TRACE(cut);
        // The header is the first line, so a run name appears only once one whole line exists.
        EXPECT_EQ(contents.run.empty(), wholeLines == 0);
        // One is subtracted for the header, and the min caps the count because the last whole line
        // may be the Commit line. For example, wholeLines 7 gives min(6, 5) = 5 records.
        const size_t records = wholeLines ? std::min(wholeLines - 1, kRecords.size()) : 0;
        EXPECT_EQ(contents.records, std::vector<JournalRecord>(kRecords.begin(), kRecords.begin() + records));
        // The journal counts as committed only when every line is whole, header and Commit
        // included.
        EXPECT_EQ(contents.committed, wholeLines == kRecords.size() + 2);
    }
}

TEST(InstallJournalTest, ADamagedLineEndsTheJournal) {
    const std::string text = journalText(/*committed=*/true);
    // Just past the second '\n' is where the second record begins. In every case the first record
    // survives, so one record and no commit are expected.
    const size_t third = text.find('\n', text.find('\n') + 1) + 1;  // start of the second record
    struct Case {
        const char* what;
        std::string text;
        size_t records;
        bool committed;
    } cases[] = {
        {"a flipped bit in a path", text.substr(0, third + 12) + char(text[third + 12] ^ 1) + text.substr(third + 13),
         1, false},
        {"zeros where the disk lost a page", text.substr(0, third) + std::string(40, '\0') + text.substr(third), 1,
         false},
        {"a checksum that is not hex", text.substr(0, third) + "zz" + text.substr(third + 2), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JournalContents contents = parseJournal(c.text);
        // Parsing stops at the damaged line, so the Commit line after it is never reached.
        EXPECT_EQ(contents.records.size(), c.records);
        EXPECT_EQ(contents.committed, c.committed);
    }
}

std::string checksummed(const std::string& body) {
    return test::checksummedJournalLine(body);
}

TEST(InstallJournalTest, HeadersOfOtherFormatsOrDamagedAreNotRead) {
    const std::string records = formatJournalLine(kRecords[2]) + formatJournalLine(rec(Kind::Commit));
    const std::string header = formatJournalHeader(L"1-2");
    // The header body is "B", the format number and the run name, checksummed like any record
    // line.
    ASSERT_EQ(header, checksummed("B 1 1-2"));
    std::string flipped = header;
    // After the eight checksum characters come a space and 'B', so index 10 is the space after B.
    // Flipping a bit there makes the checksum fail.
    flipped[10] ^= 1;
    struct Case {
        const char* what;
        std::string text;
        JournalHeader header;
    } cases[] = {
        {"format 1", header + records, JournalHeader::Known},
        {"nothing written", "", JournalHeader::Empty},
        {"header cut short", header.substr(0, 12), JournalHeader::Empty},
        {"format 2", checksummed("B 2 1-2") + records, JournalHeader::OtherVersion},
        {"format 12", checksummed("B 12 1-2") + records, JournalHeader::OtherVersion},
        {"a flipped bit in the header", flipped + records, JournalHeader::Damaged},
        {"no header: a record first", records, JournalHeader::Damaged},
        {"a header of no format", checksummed("B") + records, JournalHeader::Damaged},
        {"zeros", std::string(64, '\0') + "\n" + records, JournalHeader::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const JournalContents contents = parseJournal(c.text);
        EXPECT_EQ(contents.header, c.header);
        // Records are read only under a Known header: the one ReplacedFile plus the Commit.
        EXPECT_EQ(contents.records.size(), c.header == JournalHeader::Known ? 1u : 0u);
        EXPECT_EQ(contents.committed, c.header == JournalHeader::Known);
    }
}

TEST(InstallJournalTest, RecordPathsThatNoRunWritesMarkTheJournal) {
    struct Case {
        const wchar_t* path;
        bool plain;
    } cases[] = {
        {L"bin\\Lumora.exe", true}, {L"sub\\victim.txt", true}, {L"..\\..\\victim.txt", false},
        {L"C:\\victim.txt", false}, {L"\\victim.txt", false},   {L"bin\\.\\x", false},
        {L"bin\\\\x", false},       {L"bin\\NUL", false},       {L"bin\\x.dll:evil", false},
        {L"\\\\?\\C:\\x", false},   {L"bin/../../x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wcslen(c.path));
        const JournalContents contents =
            parseJournal(formatJournalHeader(L"1-2") + formatJournalLine(rec(Kind::NewFile, L"bin\\a.dll")) +
                         formatJournalLine(rec(Kind::ReplacedFile, c.path)));
        EXPECT_EQ(contents.header, JournalHeader::Known);
        // Paths that are absolute, climb with "..", have an empty or "." part, name a device, add
        // a stream, use an extended prefix or forward slashes clear plainPaths. The header stays
        // Known, so the journal is still read but marked.
        EXPECT_EQ(contents.plainPaths, c.plain);
    }
}

TEST(InstallRecoveryTest, WhatANewRunDoesWithAWorkFolder) {
    using State = JournalAccess::State;
    struct Case {
        bool workFolder;
        State journal;
        bool committed;
        RecoveryPlan plan;
    } cases[] = {
        {false, State::Absent, false, RecoveryPlan::Nothing},
        {true, State::Absent, false, RecoveryPlan::RollBack},  // ended before its journal existed
        {true, State::Readable, false, RecoveryPlan::RollBack},
        {true, State::Readable, true, RecoveryPlan::CompleteCommit},
        {true, State::InUse, false, RecoveryPlan::LeaveAlone},  // another run is going on
        {true, State::Unreadable, false, RecoveryPlan::LeaveAlone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workFolder << " " << static_cast<int>(c.journal) << " " << c.committed);
        // Each row gives whether a work folder exists, the journal state and the committed flag.
        // With no folder nothing is done. With an absent or uncommitted readable journal the run
        // rolls back, and a committed one is completed. A journal in use or unreadable is left
        // alone.
        EXPECT_EQ(decideRecovery(c.workFolder, c.journal, c.committed), c.plan);
    }
}

TEST(InstallRecoveryTest, WhatHappensToEachRecordedFile) {
    // Every state a file can be in between the steps of writing it: record,
    // partial file written, old file moved to old\, partial renamed.
    struct Case {
        Kind kind;
        bool kept;
        TargetState target;
        FileRecovery action;
    } cases[] = {
        {Kind::NewFile, false, TargetState::Absent, FileRecovery::Keep},        // ended before the rename
        {Kind::NewFile, false, TargetState::File, FileRecovery::DeleteTarget},  // written
        {Kind::NewFile, false, TargetState::Folder, FileRecovery::Keep},        // not ours
        {Kind::ReplacedFile, false, TargetState::File, FileRecovery::Keep},     // not moved yet: the old file
        {Kind::ReplacedFile, false, TargetState::Absent, FileRecovery::Keep},
        {Kind::ReplacedFile, true, TargetState::Absent, FileRecovery::RestoreKept},  // between the two renames
        {Kind::ReplacedFile, true, TargetState::File, FileRecovery::RestoreKept},    // the new file is in place
        {Kind::ReplacedFile, true, TargetState::Folder, FileRecovery::Blocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << char(c.kind) << " kept " << c.kept << " target "
                                        << static_cast<int>(c.target));
        // kept says whether the old file is in old\, and target says what now stands at the path.
        // A NewFile is deleted only when a file stands there. A folder at a kept file's path
        // blocks its return instead of being removed.
        EXPECT_EQ(decideFileRecovery(c.kind, c.kept, c.target), c.action);
    }
}

}  // namespace
}  // namespace lumora
