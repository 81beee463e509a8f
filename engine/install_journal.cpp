/*
 * Writes and reads the install journal, where each line is a checksummed record and the first line
 * is a header naming the run. JournalWriter creates the file new, holds it open without write
 * sharing and appends lines built by formatJournalLine. Recovery uses openJournal, which opens the
 * file for both reading and writing so that a run still writing it shows up as a sharing
 * violation. parseJournal then turns the bytes into records and trusts lines only up to the first
 * one whose checksum or shape fails.
 */
#include "engine/install_journal.h"

#include <cstdio>

#include "engine/install_record.h"
#include "support/plain_path.h"
#include "support/text.h"

namespace lumora {

namespace {

// Puts the body's CRC-32 in front as eight hex digits and a space (ten bytes with the terminator)
// and ends the line with a line feed.
std::string withChecksum(const std::string& body) {
    char prefix[10];
    std::snprintf(prefix, sizeof prefix, "%08x ", static_cast<unsigned>(crc32Update(0, body.data(), body.size())));
    return prefix + body + "\n";
}

bool isKind(char c) {
    switch (static_cast<JournalRecord::Kind>(c)) {
        case JournalRecord::Kind::Folder:
        case JournalRecord::Kind::NewFile:
        case JournalRecord::Kind::ReplacedFile:
        case JournalRecord::Kind::Attributes:
        case JournalRecord::Kind::Commit:
            return true;
    }
    return false;
}

// One record from the text after the checksum; false when it makes no sense.
bool parseRecord(const std::string& body, JournalRecord& record) {
    if (body.empty() || !isKind(body[0])) return false;
    record.kind = static_cast<JournalRecord::Kind>(body[0]);
    // A commit line is the letter alone; anything after it makes the record invalid.
    if (record.kind == JournalRecord::Kind::Commit) return body.size() == 1;
    // At least a space and one path character must follow the kind.
    if (body.size() < 3 || body[1] != ' ') return false;
    std::string path = body.substr(2);
    if (record.kind == JournalRecord::Kind::Attributes) {
        const size_t space = path.find(' ');
        // The hex field must be one to eight digits. For example, "A 27 dir\a b.txt" gives
        // attributes 0x27 and path "dir\a b.txt", with the space inside the path kept.
        if (space == 0 || space == std::string::npos || space > 8) return false;
        char* end = nullptr;
        record.attributes = static_cast<uint32_t>(std::strtoul(path.substr(0, space).c_str(), &end, 16));
        // strtoul must use up the whole field; a non-hex character leaves end short of the
        // terminator.
        if (!end || *end) return false;
        path = path.substr(space + 1);
    }
    record.path = utf8ToWide(path);
    return !record.path.empty();
}

}  // namespace

std::string formatJournalLine(const JournalRecord& record) {
    std::string body(1, static_cast<char>(record.kind));
    if (record.kind == JournalRecord::Kind::Attributes) {
        char hex[12];
        // Lower-case hex without padding and at most eight digits, which parseRecord accepts.
        std::snprintf(hex, sizeof hex, " %x", static_cast<unsigned>(record.attributes));
        body += hex;
    }
    if (record.kind != JournalRecord::Kind::Commit) body += " " + wideToUtf8(record.path);
    return withChecksum(body);
}

std::string formatJournalHeader(const std::wstring& run) {
    return withChecksum("B 1 " + wideToUtf8(run));
}

JournalContents parseJournal(const std::string& bytes) {
    JournalContents contents;
    size_t start = 0;
    bool first = true;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        std::string body;
        bool whole = end != std::string::npos;
        if (whole) {
            const std::string line = bytes.substr(start, end - start);
            start = end + 1;
            char* stop = nullptr;
            // The stored checksum needs eight characters, a space and at least one body character;
            // otherwise stop stays null and the line counts as broken.
            const uint32_t stored = line.size() >= 10 && line[8] == ' '
                                        ? static_cast<uint32_t>(std::strtoul(line.substr(0, 8).c_str(), &stop, 16))
                                        : 0;
            whole = stop && !*stop;
            if (whole) body = line.substr(9);
            whole = whole && crc32Update(0, body.data(), body.size()) == stored;
        }
        if (first) {
            first = false;
            // A first line without its end is a header write cut short:
            // nothing can have been recorded after it.
            if (end == std::string::npos) return contents;
            // A first line with a bad checksum, or one that does not start with "B ", is Damaged;
            // "B " followed by another number is OtherVersion. In both cases no record is read.
            if (!whole || body.rfind("B ", 0) != 0) {
                contents.header = JournalHeader::Damaged;
                return contents;
            }
            if (body.rfind("B 1 ", 0) != 0) {
                contents.header = JournalHeader::OtherVersion;
                return contents;
            }
            contents.header = JournalHeader::Known;
            contents.run = utf8ToWide(body.substr(4));
            continue;
        }
        // Reading ends here, and later lines are ignored even when they are well formed.
        if (!whole) break;  // cut short: what follows cannot be trusted
        JournalRecord record;
        if (!parseRecord(body, record)) break;
        // Records that come after a commit line are still collected.
        if (record.kind == JournalRecord::Kind::Commit) {
            contents.committed = true;
            continue;
        }
        // The record is kept all the same; callers decide from plainPaths.
        if (!isPlainRelativePath(record.path)) contents.plainPaths = false;
        contents.records.push_back(std::move(record));
    }
    return contents;
}

std::wstring currentRunId() {
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    // Process id plus creation time, in hex, so a later process that reuses the id still gets a
    // different run.
    return formatWide(L"%lx-%08lx%08lx", ::GetCurrentProcessId(), created.dwHighDateTime, created.dwLowDateTime);
}

unsigned long JournalWriter::create(const std::wstring& path, const std::wstring& run) {
    // CREATE_NEW fails when a journal already exists, so no run writes over another run's journal.
    // Sharing only reading makes openJournal from another run fail with error 32.
    file_.reset(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
    if (!file_) return ::GetLastError();
    return writeText(formatJournalHeader(run));
}

unsigned long JournalWriter::append(const JournalRecord& record) {
    return writeText(formatJournalLine(record));
}

bool JournalWriter::flush() {
    return file_ && ::FlushFileBuffers(file_.get());
}

unsigned long JournalWriter::writeText(const std::string& text) {
    if (!file_) return ERROR_INVALID_HANDLE;
    DWORD written = 0;
    if (!::WriteFile(file_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        return ::GetLastError();
    return written == text.size() ? 0 : ERROR_WRITE_FAULT;
}

JournalAccess openJournal(const std::wstring& path) {
    JournalAccess access;
    // Asking for write access as well makes a running writer, which shares only reading, show up
    // as InUse.
    access.file.reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!access.file) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            access.state = JournalAccess::State::Absent;
        else if (error == ERROR_SHARING_VIOLATION)
            access.state = JournalAccess::State::InUse;
        else
            access.state = JournalAccess::State::Unreadable;
        return access;
    }
    LARGE_INTEGER size{};
    std::string bytes;
    // A file over 64 MB counts as unreadable instead of being loaded.
    if (!::GetFileSizeEx(access.file.get(), &size) || size.QuadPart > (64 << 20)) {
        access.state = JournalAccess::State::Unreadable;
        return access;
    }
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // An empty file skips ReadFile and parses to an Empty header.
    if (!bytes.empty() &&
        (!::ReadFile(access.file.get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size())) {
        access.state = JournalAccess::State::Unreadable;
        return access;
    }
    access.contents = parseJournal(bytes);
    access.state = JournalAccess::State::Readable;
    return access;
}

}  // namespace lumora
