// The record of what an install put into its folder: the installer writes it
// at each commit (through the install transaction, so a rollback takes it back
// too), the uninstaller reads it and removes only what it lists, and the next
// update compares it with its own payload.
//
// Text format (UTF-8, lines ended by "\r\n" when written; "\n" accepted):
//   line 1                 kRecordHeader, exactly ("LumoraInstallRecord\t1")
//   a folder               <relative>\tfolder
//   a file                 <relative>\t<size>\t<crc32>
// <relative> is the path below the install folder (isPlainRelativePath: plain
// names joined by '\', no "..", drive, stream or device name); <size> is the
// byte count in decimal (no sign, no leading zero but "0"); <crc32> is the
// CRC-32 (IEEE, the one 7z and zip use) of the contents as 8 lower-case hex
// digits. Folders are listed parents first; files after their folder. An
// empty last line is allowed.
//
// parseInstallRecord keeps every good line and skips every bad one (reported
// by 1-based line number), so one damaged line loses that entry only; a
// missing or unknown header refuses the whole text (false, nothing kept): it
// is not a record this program understands.
//
// Where records live (kRecordFileName): <install>\bin\ for the client (all
// that the install wrote), <install>\<site>\ for each site folder (what was
// written below that folder), paths always relative to the install folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumora {

inline constexpr char kRecordHeader[] = "LumoraInstallRecord\t1";
inline constexpr wchar_t kRecordFileName[] = L"install.rec";

struct RecordEntry {
    std::wstring path;  // relative to the install folder
    bool folder = false;
    uint64_t size = 0;   // files only
    uint32_t crc32 = 0;  // files only

    bool operator==(const RecordEntry& other) const {
        return path == other.path && folder == other.folder && size == other.size && crc32 == other.crc32;
    }
};

struct InstallRecord {
    std::vector<RecordEntry> entries;
};

// CRC-32 of `size` bytes, continuing from `crc` (0 to start).
uint32_t crc32Update(uint32_t crc, const void* data, size_t size);

std::string formatInstallRecord(const InstallRecord& record);

// False (and `record` emptied) when the header is not kRecordHeader.
// `skippedLines`, when given, receives the line numbers of the bad lines.
bool parseInstallRecord(const std::string& text, InstallRecord& record, std::vector<size_t>* skippedLines = nullptr);

// Reads the file at `path` (at most 64 MB) without following a link: the
// file must be plain (isLinkFree). False when it is missing, a link,
// unreadable or not a record.
bool readInstallRecord(const std::wstring& path, InstallRecord& record, std::vector<size_t>* skippedLines = nullptr);

// What a recorded file on disk is now.
enum class FileState {
    Same,     // size and CRC as recorded
    Changed,  // there, but other contents
    Missing,  // not there
    Link,     // a reparse point (never opened through)
    Unreadable,
};
FileState compareWithRecord(const std::wstring& fullPath, const RecordEntry& entry);

// Size and CRC-32 of an open file, read from where it stands to its end;
// false when a read fails.
bool crc32OfOpenFile(void* file, uint64_t& size, uint32_t& crc);

}  // namespace lumora
