// The journal of one install transaction: a small text file in the work
// folder (work_folder.h). Each record is appended before the step it
// announces, so a run that is ended at any moment leaves a journal that
// covers everything it changed.
//
// One record per line, UTF-8:   <checksum> <kind>[ <field>]\n
//   checksum  CRC-32 of the text after it (from <kind> to the line end),
//             8 lower-case hex digits
//   B 1 <run>          first line: format 1, the run that writes the journal
//                      ("<process id>-<process start time>", hex)
//   D <path>           a folder is about to be created
//   N <path>           a file is about to be written where there was none
//   R <path>           a file is about to be replaced: the one there now is
//                      moved to the work folder's old\<path> first
//   A <hex> <path>     a file's attributes (hex) are about to be changed:
//                      cleared because they keep it from being moved, or
//                      set on a file that already holds the bytes to write
//   C                  the install succeeded; the kept files may go
// Paths are relative to the install folder, '\' between levels.
//
// Reading stops at the first line that is incomplete or whose checksum does
// not match (a write cut short): what follows cannot be trusted. A journal
// whose first line is damaged or names another format is not read at all,
// and a record whose path is not a plain relative path (".." or ".", a
// drive, a device, an empty level...) marks the journal as not ours: no run
// of this program writes either, so the journal came from elsewhere.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/unique_resource.h"

namespace lumora {

struct JournalRecord {
    enum class Kind : char {
        Folder = 'D',
        NewFile = 'N',
        ReplacedFile = 'R',
        Attributes = 'A',
        Commit = 'C',
    };
    Kind kind;
    std::wstring path;
    uint32_t attributes = 0;  // Attributes only
};

enum class JournalHeader {
    Empty,         // no whole line (the run ended during its first write)
    Known,         // "B 1 <run>"
    OtherVersion,  // "B <n> ..." with another format number
    Damaged,       // a first line cut short, with a wrong checksum, or no "B"
};

struct JournalContents {
    JournalHeader header = JournalHeader::Empty;
    std::wstring run;  // empty unless the header is Known
    std::vector<JournalRecord> records;
    bool committed = false;
    bool plainPaths = true;  // false: a record names a path no run writes
};

// The text of one line, checksum and line feed included.
std::string formatJournalLine(const JournalRecord& record);
std::string formatJournalHeader(const std::wstring& run);
JournalContents parseJournal(const std::string& bytes);

// "<process id>-<process start time>" of the calling process.
std::wstring currentRunId();

// The writing side. The file is created new and held open without write or
// delete sharing for as long as the run lasts: while it is open, another run
// sees the journal as in use and leaves the folder alone.
class JournalWriter {
public:
    // 0, or the system error code (the journal exists already, no folder...).
    unsigned long create(const std::wstring& path, const std::wstring& run);
    // 0, or the system error code of the write.
    unsigned long append(const JournalRecord& record);
    // Hands what was written to the disk (FlushFileBuffers).
    bool flush();
    void close() { file_.reset(); }
    bool isOpen() const { return file_.valid(); }

private:
    unsigned long writeText(const std::string& text);
    UniqueHandle file_;
};

// The reading side, for recovery: opening for writing as well tells a
// journal whose run is still going (error 32) from one that was left.
struct JournalAccess {
    enum class State { Absent, InUse, Readable, Unreadable };
    State state = State::Absent;
    JournalContents contents;
    UniqueHandle file;  // Readable: kept open until the caller is done
};
JournalAccess openJournal(const std::wstring& path);

}  // namespace lumora
