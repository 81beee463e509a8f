/*
 * Parses a zip archive held in memory and extracts single entries from it. Open finds the
 * end-of-central-directory record by scanning backwards from the end of the buffer, then walks the
 * central directory into a list of entries, checking each record against the directory's bounds.
 * Find matches a name against that list, ignoring ASCII case and slash direction. Read follows an
 * entry to its local header, copies stored data or inflates deflated data, and accepts the result
 * only when its CRC-32 matches. A failed Open leaves no entries, so Find and Read then find
 * nothing.
 */
#include "uifw/zip_reader.h"

#include <array>

#include "uifw/inflate.h"

namespace uifw {

namespace {

constexpr uint32_t kEndOfDirectorySignature = 0x06054b50;
constexpr uint32_t kDirectoryEntrySignature = 0x02014b50;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
// These are the fixed sizes of the three record kinds. Each is followed by its variable-length
// name, extra and comment fields.
constexpr size_t kEndOfDirectorySize = 22;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;
// Skin files are small; this bounds what a damaged size field can allocate.
constexpr uint32_t kMaxEntrySize = 64u * 1024 * 1024;

uint16_t read16(const unsigned char* p) {
    // Zip fields are little-endian: the bytes 0x34 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t read32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// True when [offset, offset + length) lies inside a buffer of size bytes.
bool inside(size_t size, uint64_t offset, uint64_t length) {
    // Writing the test as length <= size - offset, rather than offset + length <= size, means the
    // sum can never overflow. Checking offset <= size first keeps the subtraction from wrapping.
    // For example, size 100, offset 90 and length 20 gives 20 > 10, so the range is rejected.
    return offset <= size && length <= size - offset;
}

// Because of this folding, Find treats "Skin\Main.XML" and "skin/main.xml" as the same name. Bytes
// outside A-Z and the backslash pass through unchanged.
char foldName(char c) {
    if (c == '\\') return '/';
    if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

const uint32_t* crcTable() {
    // The table is built once, on the first call. Each entry is the CRC of one byte value after
    // eight shift-and-xor steps.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table.data();
}

}  // namespace

uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc) {
    const uint32_t* table = crcTable();
    // The value is inverted on the way in and on the way out, so passing an earlier result as crc
    // continues the checksum over a following range. Zero bytes with crc 0 return 0.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool ZipReader::Open(const unsigned char* data, size_t size) {
    // Clearing the state first means a failed Open leaves the reader empty rather than still
    // serving an earlier archive.
    data_ = nullptr;
    size_ = 0;
    entries_.clear();
    if (!data || size < kEndOfDirectorySize) return false;

    // The end record sits in the last 22 + 65535 (comment) bytes.
    size_t end = size - kEndOfDirectorySize;
    // The comment length is a 16-bit field, so the end record starts no earlier than size - 22 -
    // 65535. For smaller buffers the limit clamps to 0: a 100-byte buffer scans from pos 78 down
    // to 0.
    const size_t lowest = size > kEndOfDirectorySize + 0xFFFF ? size - kEndOfDirectorySize - 0xFFFF : 0;
    bool found = false;
    // The scan runs from end down to lowest inclusive, so the signature nearest the buffer's end
    // wins. Because the condition is pos-- > lowest, the first pos tested is end, and the loop
    // stops after lowest without wrapping below zero.
    for (size_t pos = end + 1; pos-- > lowest;) {
        if (read32(data + pos) == kEndOfDirectorySignature) {
            end = pos;
            found = true;
            break;
        }
    }
    if (!found) return false;

    const unsigned char* record = data + end;
    // The entry count, the directory size and the directory offset sit at offsets 10, 12 and 16 of
    // the end record.
    const uint16_t count = read16(record + 10);
    const uint32_t directorySize = read32(record + 12);
    const uint32_t directoryOffset = read32(record + 16);
    // The directory has to end at or before the end record, not merely inside the buffer.
    if (!inside(end, directoryOffset, directorySize)) return false;

    std::vector<Entry> entries;
    size_t pos = directoryOffset;
    const size_t directoryEnd = static_cast<size_t>(directoryOffset) + directorySize;
    for (uint16_t i = 0; i < count; ++i) {
        // The fixed part of each entry is bounds-checked before it is read. A count larger than
        // the entries actually present fails here instead of reading past the directory.
        if (!inside(directoryEnd, pos, kDirectoryEntrySize)) return false;
        const unsigned char* p = data + pos;
        if (read32(p) != kDirectoryEntrySignature) return false;
        Entry entry;
        const uint16_t flags = read16(p + 8);
        entry.method = read16(p + 10);
        entry.crc = read32(p + 16);
        entry.compressedSize = read32(p + 20);
        entry.size = read32(p + 24);
        const uint16_t nameLength = read16(p + 28);
        const uint16_t extraLength = read16(p + 30);
        const uint16_t commentLength = read16(p + 32);
        entry.localHeaderOffset = read32(p + 42);
        // This is computed in 64 bits. Three 16-bit lengths plus 46 stay far below any overflow.
        const uint64_t recordLength = uint64_t{kDirectoryEntrySize} + nameLength + extraLength + commentLength;
        // The name, extra and comment fields must also lie inside the directory before the name is
        // copied out.
        if (!inside(directoryEnd, pos, recordLength)) return false;
        entry.name.assign(reinterpret_cast<const char*>(p + kDirectoryEntrySize), nameLength);
        // pos advances past the whole record even for skipped entries, so the next record is
        // found.
        pos += static_cast<size_t>(recordLength);
        // This tests bit 0 of the general-purpose flags.
        if (flags & 1) continue;  // encrypted: not readable, simply not offered
        entries.push_back(std::move(entry));
    }
    // The new state is committed only after every entry has parsed, so a failure partway through
    // keeps the reader empty.
    data_ = data;
    size_ = size;
    entries_ = std::move(entries);
    return true;
}

int ZipReader::Find(const std::string& name) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        const std::string& candidate = entries_[i].name;
        // Folding maps one character to one character, so names of different lengths can never
        // match.
        if (candidate.size() != name.size()) continue;
        bool same = true;
        // The names are compared character by character after folding. The first entry in
        // directory order wins when two stored names fold alike.
        for (size_t k = 0; k < name.size() && same; ++k) same = foldName(candidate[k]) == foldName(name[k]);
        if (same) return static_cast<int>(i);
    }
    return -1;
}

bool ZipReader::Read(int index, std::vector<unsigned char>& out) const {
    out.clear();
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return false;
    const Entry& entry = entries_[static_cast<size_t>(index)];
    // The size limit is checked before anything is allocated, since both sizes come straight from
    // the central directory.
    if (entry.size > kMaxEntrySize || entry.compressedSize > kMaxEntrySize) return false;

    if (!inside(size_, entry.localHeaderOffset, kLocalHeaderSize)) return false;
    const unsigned char* local = data_ + entry.localHeaderOffset;
    if (read32(local) != kLocalHeaderSignature) return false;
    // The data follows the local header's own name and extra fields, at offsets 26 and 28. Their
    // lengths can differ from the central directory's, so the local values are used here.
    const uint64_t dataOffset =
        uint64_t{entry.localHeaderOffset} + kLocalHeaderSize + read16(local + 26) + read16(local + 28);
    if (!inside(size_, dataOffset, entry.compressedSize)) return false;
    const unsigned char* compressed = data_ + dataOffset;

    std::vector<unsigned char> result;
    if (entry.method == 0) {
        // Stored data has to have equal compressed and uncompressed sizes.
        if (entry.compressedSize != entry.size) return false;
        result.assign(compressed, compressed + entry.size);
    } else if (entry.method == 8) {
        // The inflater is given the size the central directory declares.
        if (!InflateRaw(compressed, entry.compressedSize, entry.size, result)) return false;
    } else {
        return false;
    }
    // The CRC is computed over the extracted bytes and compared with the central directory's
    // value.
    if (Crc32(result.data(), result.size()) != entry.crc) return false;
    // out is assigned only on success. Every failure path leaves it cleared, as it was at the
    // start.
    out = std::move(result);
    return true;
}

bool ZipReader::Read(const std::string& name, std::vector<unsigned char>& out) const {
    const int index = Find(name);
    // out is cleared here as well, so this overload keeps the same contract as the index overload.
    if (index < 0) {
        out.clear();
        return false;
    }
    return Read(index, out);
}

}  // namespace uifw
