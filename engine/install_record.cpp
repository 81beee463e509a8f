/*
 * Reads and writes the install record, a text file whose first line is kRecordHeader. Each later
 * line gives a relative path, then either "folder" or the file's size and CRC-32, with tabs
 * between the fields. formatInstallRecord writes CRLF lines that parseInstallRecord reads back.
 * readInstallRecord loads the file first, and compareWithRecord checks one file on disk against
 * its entry. crc32Update, the reflected CRC-32 taken eight bytes per step, also serves the
 * journal's checksums.
 */
#include "engine/install_record.h"

#include <windows.h>

#include <array>

#include "support/plain_path.h"
#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {
namespace {

constexpr uint64_t kMaxRecordBytes = 64ull << 20;

// Eight tables: table[k][b] is the CRC of byte b followed by k zero bytes,
// so that eight bytes are taken per step ("slicing by eight").
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;
const CrcTables& crcTables() {
    static const CrcTables tables = [] {
        CrcTables t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    return tables;
}

// Always returns at least one field; "a<tab>b<tab>" gives "a", "b" and an empty third field.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

bool parseSize(const std::string& text, uint64_t& value) {
    // Leading zeros are refused except in "0" itself, and any number of up to 19 digits fits in 64
    // bits, so the sum cannot overflow.
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

bool parseCrc(const std::string& text, uint32_t& value) {
    // Exactly eight lower-case hex digits, as %08x writes them; upper case is refused.
    if (text.size() != 8) return false;
    value = 0;
    for (char c : text) {
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

// The path field must be valid UTF-8 that comes back unchanged from UTF-16.
bool parsePath(const std::string& text, std::wstring& path) {
    path = utf8ToWide(text);
    // Converting back must give the same bytes, which refuses text that does not round-trip, and
    // the path must also be plain relative.
    return !path.empty() && wideToUtf8(path) == text && isPlainRelativePath(path);
}

bool parseLine(const std::string& line, RecordEntry& entry) {
    const std::vector<std::string> fields = splitTabs(line);
    if (fields.empty() || !parsePath(fields[0], entry.path)) return false;
    // A folder line has exactly two fields and a file line exactly three.
    if (fields.size() == 2 && fields[1] == "folder") {
        entry.folder = true;
        return true;
    }
    entry.folder = false;
    return fields.size() == 3 && parseSize(fields[1], entry.size) && parseCrc(fields[2], entry.crc32);
}

}  // namespace

uint32_t crc32Update(uint32_t crc, const void* data, size_t size) {
    const CrcTables& t = crcTables();
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Inverting on entry and on exit lets calls chain: crc32Update(crc32Update(0, a), b) equals
    // the CRC of a followed by b.
    crc = ~crc;
    for (; size >= 8; size -= 8, bytes += 8) {
        const uint32_t low =
            crc ^ (uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
        // The first four bytes are mixed with the running CRC and use the tables for seven down to
        // four following bytes; the last four bytes use tables three to zero.
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][bytes[4]] ^
              t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
    }
    for (; size; --size, ++bytes) crc = t[0][(crc ^ *bytes) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string formatInstallRecord(const InstallRecord& record) {
    std::string text = std::string(kRecordHeader) + "\r\n";
    char numbers[48];
    for (const RecordEntry& entry : record.entries) {
        text += wideToUtf8(entry.path);
        if (entry.folder) {
            text += "\tfolder\r\n";
            continue;
        }
        snprintf(numbers, sizeof numbers, "\t%llu\t%08x\r\n", static_cast<unsigned long long>(entry.size),
                 static_cast<unsigned>(entry.crc32));
        text += numbers;
    }
    return text;
}

bool parseInstallRecord(const std::string& text, InstallRecord& record, std::vector<size_t>* skippedLines) {
    record.entries.clear();
    if (skippedLines) skippedLines->clear();
    size_t start = 0;
    size_t number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Dropping a trailing CR accepts both CRLF and LF lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        ++number;
        if (number == 1) {
            // Without the header line nothing is read and the result is false.
            if (line != kRecordHeader) return false;
            continue;
        }
        RecordEntry entry;
        if (parseLine(line, entry))
            record.entries.push_back(std::move(entry));
        else if (!(line.empty() && start >= text.size()) && skippedLines)
            skippedLines->push_back(number);
    }
    // Empty text gives false; any text after a matching header gives true, however many lines were
    // skipped.
    return number >= 1;
}

bool readInstallRecord(const std::wstring& path, InstallRecord& record, std::vector<size_t>* skippedLines) {
    record.entries.clear();
    if (!isLinkFree(path)) return false;
    HandleFacts facts;
    UniqueHandle file = openPlainFile(path, &facts);
    // Files larger than 64 MB are not read.
    if (!file || facts.size > kMaxRecordBytes) return false;
    std::string text(static_cast<size_t>(facts.size), '\0');
    DWORD read = 0;
    if (!text.empty() &&
        (!::ReadFile(file.get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr) || read != text.size()))
        return false;
    return parseInstallRecord(text, record, skippedLines);
}

FileState compareWithRecord(const std::wstring& fullPath, const RecordEntry& entry) {
    bool exists = false;
    // Checks run in this order: link, missing, unreadable, size; the CRC is read only when the
    // sizes agree.
    if (!isLinkFree(fullPath, &exists)) return FileState::Link;
    if (!exists) return FileState::Missing;
    HandleFacts facts;
    UniqueHandle file = openPlainFile(fullPath, &facts);
    if (!file) return FileState::Unreadable;
    if (facts.size != entry.size) return FileState::Changed;
    uint64_t read = 0;
    uint32_t crc = 0;
    if (!crc32OfOpenFile(file.get(), read, crc)) return FileState::Unreadable;
    return crc == entry.crc32 ? FileState::Same : FileState::Changed;
}

bool crc32OfOpenFile(void* file, uint64_t& size, uint32_t& crc) {
    // Reads 64 KB at a time from the handle's current position until ReadFile returns zero bytes.
    std::vector<uint8_t> buffer(1 << 16);
    size = 0;
    crc = 0;
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) return false;
        if (read == 0) return true;
        crc = crc32Update(crc, buffer.data(), read);
        size += read;
    }
}

}  // namespace lumora
