// The zip reader on archives built here (stored, deflated), on the real skin
// archive, and on damaged copies: every damage gives false, never a crash.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "uifw/zip_reader.h"

namespace uifw {
namespace {

using Bytes = std::vector<unsigned char>;

// "Lumora skin test: " + "abcabcabc" x 40 + "\n", raw deflate (zlib level 9).
const unsigned char kDeflated[] = {0xf3, 0x29, 0xcd, 0xcd, 0x2f, 0x4a, 0x54, 0x28, 0xce, 0xce, 0xcc, 0x53, 0x28, 0x49,
                                   0x2d, 0x2e, 0xb1, 0x52, 0x48, 0x4c, 0x4a, 0x1e, 0x45, 0x74, 0x40, 0x5c, 0x00};

// Rebuilds the plain text that kDeflated must inflate to: 18 + 40 × 9 + 1 = 379 characters, used
// as the deflated entry's size and as the input of its CRC.
std::string deflatedText() {
    std::string text = "Lumora skin test: ";
    for (int i = 0; i < 40; ++i) text += "abcabcabc";
    return text + "\n";
}

// Appends little-endian, low byte first: 0x0201 appends 0x01 then 0x02, the byte order zip fields
// use.
void put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Overwrites four bytes at offset at in the same little-endian order; at + 4 must not exceed the
// size. The damage cases patch finished archives with it.
void set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

struct TestEntry {
    std::string name;
    uint16_t method;
    Bytes data;  // as stored in the archive
    // size is the uncompressed length and crc is taken over the uncompressed bytes, while
    // data.size() is written as the compressed size.
    uint32_t size;
    uint32_t crc;
};

// A minimal archive: local headers with data, the central directory, the end record.
struct Archive {
    Bytes bytes;
    std::vector<size_t> directoryRecords;  // offset of each central record
    // Offset of the end record, so damages can patch its fields at fixed distances from it.
    size_t endRecord = 0;
};

// Writes, per entry, a 30-byte local header plus name and data, then a 46-byte central record plus
// name per entry, then a 22-byte end record, with no extra fields or comments. Example: a.xml with
// 9 stored bytes at offset 0 puts the next local header at 44.
Archive buildArchive(const std::vector<TestEntry>& entries) {
    Archive archive;
    Bytes& b = archive.bytes;
    std::vector<uint32_t> offsets;
    for (const TestEntry& e : entries) {
        offsets.push_back(static_cast<uint32_t>(b.size()));
        put32(b, 0x04034b50);
        put16(b, 20);
        put16(b, 0);
        put16(b, e.method);
        put32(b, 0);
        put32(b, e.crc);
        put32(b, static_cast<uint32_t>(e.data.size()));
        put32(b, e.size);
        put16(b, static_cast<uint32_t>(e.name.size()));
        put16(b, 0);
        b.insert(b.end(), e.name.begin(), e.name.end());
        b.insert(b.end(), e.data.begin(), e.data.end());
    }
    const uint32_t directoryOffset = static_cast<uint32_t>(b.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const TestEntry& e = entries[i];
        archive.directoryRecords.push_back(b.size());
        // Field offsets inside a central record, which the damage cases rely on: method at 10, CRC
        // at 16, compressed size at 20, uncompressed size at 24, name length at 28, local header
        // offset at 42.
        put32(b, 0x02014b50);
        put16(b, 20);
        put16(b, 20);
        put16(b, 0);
        put16(b, e.method);
        put32(b, 0);
        put32(b, e.crc);
        put32(b, static_cast<uint32_t>(e.data.size()));
        put32(b, e.size);
        put16(b, static_cast<uint32_t>(e.name.size()));
        put16(b, 0);
        put16(b, 0);
        put16(b, 0);
        put16(b, 0);
        put32(b, 0);
        put32(b, offsets[i]);
        b.insert(b.end(), e.name.begin(), e.name.end());
    }
    archive.endRecord = b.size();
    // End record fields: two disk numbers (0), entries on this disk and in total (total at offset
    // 10), directory size at 12, directory offset at 16, then the comment length.
    put32(b, 0x06054b50);
    put16(b, 0);
    put16(b, 0);
    put16(b, static_cast<uint32_t>(entries.size()));
    put16(b, static_cast<uint32_t>(entries.size()));
    // The directory spans up to the end record: two 5-character names give 2 × (46 + 5) = 102
    // bytes.
    put32(b, static_cast<uint32_t>(archive.endRecord - directoryOffset));
    put32(b, directoryOffset);
    put16(b, 0);
    return archive;
}

TestEntry storedEntry(const std::string& name, const std::string& text) {
    Bytes data(text.begin(), text.end());
    // Method 0 keeps the bytes as they are, so compressed and uncompressed sizes are equal; an
    // empty text gives a zero-length entry.
    return {name, 0, data, static_cast<uint32_t>(data.size()), Crc32(data.data(), data.size())};
}

// Method 8 with kDeflated as the stored bytes; a read succeeds only if inflating them reproduces
// deflatedText exactly, in length and CRC.
TestEntry deflatedEntry(const std::string& name) {
    const std::string text = deflatedText();
    return {name, 8, Bytes(std::begin(kDeflated), std::end(kDeflated)), static_cast<uint32_t>(text.size()),
            Crc32(reinterpret_cast<const unsigned char*>(text.data()), text.size())};
}

std::string asText(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Loads resource 141 of type ZIPRES from the running module; when it is absent the vector is
// empty, which the tests using it reject with ASSERT_FALSE(skin.empty()).
Bytes skinArchive() {
    HRSRC info = ::FindResourceW(nullptr, MAKEINTRESOURCEW(141), L"ZIPRES");
    if (!info) return Bytes();
    const auto* data = static_cast<const unsigned char*>(::LockResource(::LoadResource(nullptr, info)));
    return Bytes(data, data + ::SizeofResource(nullptr, info));
}

TEST(Crc32Test, KnownValues) {
    // 0xCBF43926 is the standard CRC-32 check value for "123456789"; no bytes give 0.
    EXPECT_EQ(Crc32(reinterpret_cast<const unsigned char*>("123456789"), 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
}

TEST(ZipReaderTest, ReadsStoredAndDeflatedEntries) {
    const Archive archive = buildArchive(
        {storedEntry("skin/Layout.xml", "<Window/>"), deflatedEntry("strip.txt"), storedEntry("empty.txt", "")});
    ZipReader zip;
    ASSERT_TRUE(zip.Open(archive.bytes.data(), archive.bytes.size()));
    ASSERT_EQ(zip.entries().size(), 3u);
    Bytes out;
    ASSERT_TRUE(zip.Read("skin/Layout.xml", out));
    EXPECT_EQ(asText(out), "<Window/>");
    ASSERT_TRUE(zip.Read("strip.txt", out));
    EXPECT_EQ(asText(out), deflatedText());
    ASSERT_TRUE(zip.Read("empty.txt", out));
    EXPECT_TRUE(out.empty());
    // Names match without case and with either slash.
    EXPECT_EQ(zip.Find("SKIN\\layout.XML"), 0);
    EXPECT_EQ(zip.Find("missing.png"), -1);
    EXPECT_FALSE(zip.Read("missing.png", out));
    EXPECT_FALSE(zip.Read(7, out));
}

TEST(ZipReaderTest, ReadsEveryEntryOfTheSkinArchive) {
    const Bytes skin = skinArchive();
    ASSERT_FALSE(skin.empty());
    ZipReader zip;
    ASSERT_TRUE(zip.Open(skin.data(), skin.size()));
    EXPECT_GE(zip.entries().size(), 14u);
    for (size_t i = 0; i < zip.entries().size(); ++i) {
        Bytes out;
        EXPECT_TRUE(zip.Read(static_cast<int>(i), out)) << zip.entries()[i].name;
        // Each entry must read back at exactly the uncompressed size its directory record gives.
        EXPECT_EQ(out.size(), zip.entries()[i].size) << zip.entries()[i].name;
    }
    EXPECT_GE(zip.Find("InstallDailog.xml"), 0);
    EXPECT_GE(zip.Find("setup.webp"), 0);
}

// Each damage to a two-entry archive (stored, deflated) and the reads it must refuse.
TEST(ZipReaderTest, DamagedArchivesAreRefused) {
    // For each damage, whether Open succeeds and which of the two entries can still be read.
    struct Damage {
        const char* what;
        void (*apply)(Archive&);
        bool opens;           // the directory still parses
        bool storedReadable;  // entry 0 still reads
        bool deflatedReadable;
    };
    // Here a.xml's local header starts at 0 and its data at 35, and b.txt's central record is
    // directoryRecords[1]. An entry count of 9 for 2 records, a local header offset of 3 (inside
    // a.xml's header), a 1 MiB compressed size, a compressed size of 10 that cuts the stream
    // short, method 14, and an uncompressed size of 4 against 9 stored bytes are each refused; xor
    // 0x20 on a.xml's third data byte leaves its recorded CRC wrong.
    const Damage damages[] = {
        {"no end record", [](Archive& a) { a.bytes[a.endRecord] = 'X'; }, false, false, false},
        {"directory offset past the end", [](Archive& a) { set32(a.bytes, a.endRecord + 16, 0x7FFFFFF0); }, false,
         false, false},
        {"directory size past the end", [](Archive& a) { set32(a.bytes, a.endRecord + 12, 0xFFFFFF00); }, false, false,
         false},
        {"entry count above the records", [](Archive& a) { a.bytes[a.endRecord + 10] = 9; }, false, false, false},
        {"name length past the directory",
         [](Archive& a) {
             // Name length 0xFFFF in the second record runs past the end of the directory, so Open
             // refuses the whole archive.
             a.bytes[a.directoryRecords[1] + 28] = 0xFF;
             a.bytes[a.directoryRecords[1] + 29] = 0xFF;
         },
         false, false, false},
        {"local header offset past the end", [](Archive& a) { set32(a.bytes, a.directoryRecords[1] + 42, 0xFFFFFFF0); },
         true, true, false},
        {"local header offset inside other data", [](Archive& a) { set32(a.bytes, a.directoryRecords[1] + 42, 3); },
         true, true, false},
        {"compressed size past the end", [](Archive& a) { set32(a.bytes, a.directoryRecords[1] + 20, 0x00100000); },
         true, true, false},
        {"huge uncompressed size", [](Archive& a) { set32(a.bytes, a.directoryRecords[1] + 24, 0xFFFFFFFF); }, true,
         true, false},
        {"uncompressed size one too large",
         [](Archive& a) {
             // 380 against the 379 bytes the stream inflates to.
             set32(a.bytes, a.directoryRecords[1] + 24, static_cast<uint32_t>(deflatedText().size() + 1));
         },
         true, true, false},
        {"bad CRC of the stored entry", [](Archive& a) { a.bytes[30 + 5 + 2] ^= 0x20; }, true, false, true},
        {"bad CRC of the deflated entry", [](Archive& a) { a.bytes[a.directoryRecords[1] + 16] ^= 1; }, true, true,
         false},
        {"truncated deflate stream", [](Archive& a) { set32(a.bytes, a.directoryRecords[1] + 20, 10); }, true, true,
         false},
        {"unsupported method", [](Archive& a) { a.bytes[a.directoryRecords[0] + 10] = 14; }, true, false, true},
        {"stored sizes disagree", [](Archive& a) { set32(a.bytes, a.directoryRecords[0] + 24, 4); }, true, false, true},
    };
    // A fresh archive per damage, so the changes never add up.
    for (const Damage& damage : damages) {
        Archive archive = buildArchive({storedEntry("a.xml", "<Window/>"), deflatedEntry("b.txt")});
        damage.apply(archive);
        ZipReader zip;
        const bool opened = zip.Open(archive.bytes.data(), archive.bytes.size());
        EXPECT_EQ(opened, damage.opens) << damage.what;
        if (!opened) {
            EXPECT_TRUE(zip.entries().empty()) << damage.what;
            continue;
        }
        Bytes out;
        EXPECT_EQ(zip.Read(0, out), damage.storedReadable) << damage.what;
        // A failed stored read must leave out empty.
        if (!damage.storedReadable) EXPECT_TRUE(out.empty()) << damage.what;
        EXPECT_EQ(zip.Read(1, out), damage.deflatedReadable) << damage.what;
        // out is reused between reads; for a readable deflated entry its full content is compared,
        // not just the result.
        if (damage.deflatedReadable) EXPECT_EQ(asText(out), deflatedText()) << damage.what;
    }
}

TEST(ZipReaderTest, DamagedDeflateDataFailsItsCheck) {
    // Every single-byte change of the deflated data is caught (decoder error,
    // wrong length or CRC), never read as the entry.
    for (size_t i = 0; i < sizeof(kDeflated); ++i) {
        Archive archive = buildArchive({deflatedEntry("b.txt")});
        // 30 + 5 skips the local header and the name "b.txt"; xor with 0x5A always changes the
        // byte to a different value.
        archive.bytes[30 + 5 + i] ^= 0x5A;
        ZipReader zip;
        ASSERT_TRUE(zip.Open(archive.bytes.data(), archive.bytes.size()));
        Bytes out;
        EXPECT_FALSE(zip.Read(0, out)) << "byte " << i;
    }
}

TEST(ZipReaderTest, TruncatedSkinArchivesNeverReadGarbage) {
    const Bytes skin = skinArchive();
    ASSERT_FALSE(skin.empty());
    ZipReader full;
    ASSERT_TRUE(full.Open(skin.data(), skin.size()));
    // Steps of 1 through the first 64 bytes and the last 600, 397 in between.
    for (size_t cut = 0; cut < skin.size(); cut += (cut < 64 || skin.size() - cut < 600) ? 1 : 397) {
        // An exact-size copy: anything read past it would be outside the buffer.
        const Bytes part(skin.begin(), skin.begin() + static_cast<std::ptrdiff_t>(cut));
        ZipReader zip;
        // A cut that Open refuses is skipped; only what it accepts is checked.
        if (!zip.Open(part.data(), part.size())) continue;
        for (size_t i = 0; i < zip.entries().size(); ++i) {
            Bytes out, expected;
            // Whatever a truncated archive does read must equal the full archive's entry of the
            // same name.
            if (zip.Read(static_cast<int>(i), out)) {
                ASSERT_TRUE(full.Read(zip.entries()[i].name, expected));
                EXPECT_EQ(out, expected) << "cut " << cut;
            }
        }
    }
    ZipReader zip;
    EXPECT_FALSE(zip.Open(nullptr, 0));
    // The bytes begin with the end record signature that buildArchive writes as 0x06054b50, but
    // what follows is no valid record; sizeof counts the final null.
    const unsigned char junk[] = "PK\x05\x06 not a zip at all";
    EXPECT_FALSE(zip.Open(junk, sizeof(junk)));
}

}  // namespace
}  // namespace uifw
