// Reading patch resources: a good patch in all its parts, and a table of
// malformed ones, each refused with a reason that says what was wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/patch_manifest.h"
#include "engine/tests/patch_builder.h"

namespace lumora {
namespace {

using test::BuildEntry;
using test::BuildOptions;

// Index positions are relied on: the malformed rows edit entry 0 (folder), 1 (unchanged), 2
// (patched), 3 (added with a non-ASCII path) and 4 (removed).
std::vector<BuildEntry> goodEntries() {
    return {
        test::folder("bin"),
        test::sameFile("bin\\same.dll", "unchanged"),
        test::patchedFile("bin\\Lumora.exe", "old program", "new program", "FRAME-1"),
        test::addedFile("res\\\xe6\x96\xb0.txt", "added", "FRAME-22"),  // res\新.txt
        test::removedFile("bin\\gone.dll", "old only"),
    };
}

bool parse(const std::string& patch, PatchManifest& manifest, std::string& error) {
    return parsePatch(reinterpret_cast<const uint8_t*>(patch.data()), patch.size(), manifest, error);
}

TEST(PatchManifestTest, ReadsEveryFieldOfAGoodPatch) {
    std::vector<BuildEntry> entries = goodEntries();
    // Attributes are set on one entry only, to check that both the flag and the value come back on
    // the entry that stored them.
    entries[2].hasAttributes = true;
    entries[2].attributes = 0x21;
    const std::string patch = test::buildPatch(entries);
    PatchManifest manifest;
    std::string error;
    ASSERT_TRUE(parse(patch, manifest, error)) << error;
    EXPECT_EQ(manifest.fromVersion, L"1.0.0.1");
    EXPECT_EQ(manifest.toVersion, L"1.0.0.2");
    ASSERT_EQ(manifest.entries.size(), 5u);
    const PatchEntry& changed = manifest.entries[2];
    EXPECT_EQ(changed.operation, PatchOperation::Patch);
    EXPECT_EQ(changed.path, L"bin\\Lumora.exe");
    EXPECT_TRUE(changed.hasAttributes);
    EXPECT_EQ(changed.attributes, 0x21u);
    // 11 is the length of both "old program" and "new program".
    EXPECT_EQ(changed.oldSize, 11u);
    EXPECT_EQ(changed.oldSha, entries[2].oldSha);
    EXPECT_EQ(changed.newSize, 11u);
    EXPECT_EQ(changed.newSha, entries[2].newSha);
    // The entry's data is reached as a pointer and a size and must hold exactly its own frame, not
    // part of its neighbour's.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(changed.data), changed.dataSize), "FRAME-1");
    // The UTF-8 path bytes come back as the single wide character U+65B0.
    EXPECT_EQ(manifest.entries[3].path, L"res\\\x65b0.txt");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(manifest.entries[3].data), manifest.entries[3].dataSize),
              "FRAME-22");
    EXPECT_EQ(manifest.entries[4].operation, PatchOperation::Remove);
    EXPECT_EQ(manifest.entries[0].operation, PatchOperation::Folder);
}

// A spoiled patch: a change to the entries, the options or the bytes; the
// bytes are resealed (checksum recomputed) unless the row is about it.
struct Malformed {
    const char* name;
    // Applied to the good entries and default options before the patch is built.
    std::function<void(std::vector<BuildEntry>&, BuildOptions&)> entries;
    // Applied to the built bytes.
    std::function<void(std::string&)> bytes;
    // When true, the checksum is recomputed after bytes runs, so the parser reaches the row's own
    // defect instead of stopping at a checksum mismatch.
    bool reseal;
    const char* error;  // a part of the reason given
};

TEST(PatchManifestTest, MalformedPatchesAreRefused) {
    auto none = [](std::vector<BuildEntry>&, BuildOptions&) {};
    auto asIs = [](std::string&) {};
    // Overwrites eight bytes little-endian at offset at. The rows use offset 16 for the manifest
    // size and offset 24 for the data size.
    auto setU64 = [](std::string& p, size_t at, uint64_t v) {
        for (int i = 0; i < 8; ++i) p[at + i] = static_cast<char>(v >> (8 * i));
    };
    // Rows about the header or the checksum leave reseal off. "entry count one too few" reports
    // leftover bytes because the last entry's record remains unread.
    const std::vector<Malformed> table = {
        {"empty", none, [](std::string& p) { p.clear(); }, false, "shorter than its header"},
        {"header cut short", none, [](std::string& p) { p.resize(40); }, false, "shorter than its header"},
        {"not a patch", none, [](std::string& p) { p[0] = 'X'; }, false, "not a patch"},
        {"unknown format version", [](auto&, BuildOptions& o) { o.formatVersion = 2; }, asIs, true,
         "unknown patch format version 2"},
        {"format version 0", [](auto&, BuildOptions& o) { o.formatVersion = 0; }, asIs, true,
         "unknown patch format version 0"},
        {"truncated by one byte", none, [](std::string& p) { p.pop_back(); }, true, "sizes do not add up"},
        {"a byte appended", none, [](std::string& p) { p += 'x'; }, true, "sizes do not add up"},
        {"manifest size beyond the patch", none, [&](std::string& p) { setU64(p, 16, p.size()); }, true,
         "sizes do not add up"},
        {"data size too small", none, [&](std::string& p) { setU64(p, 24, 3); }, true, "sizes do not add up"},
        {"huge sizes that wrap around", none,
         [&](std::string& p) {
             // The manifest size is set near 2^64 and paired with a data size chosen so that their
             // 64-bit sum wraps around to a small value near the real length. Only arithmetic that
             // notices the overflow refuses this patch.
             setU64(p, 16, ~uint64_t(0) - 10);
             setU64(p, 24, 11 + p.size() - 64 + 1);
         },
         true, "sizes do not add up"},
        {"a data byte flipped (damaged)", none, [](std::string& p) { p[p.size() - 3] ^= 1; }, false,
         "checksum mismatch"},
        {"a manifest byte flipped (damaged)", none, [](std::string& p) { p[100] ^= 0x40; }, false, "checksum mismatch"},
        {"entry count beyond the manifest", [](auto&, BuildOptions& o) { o.countAdjust = 1000000; }, asIs, true,
         "entry count beyond the manifest"},
        {"entry count one too many", [](auto&, BuildOptions& o) { o.countAdjust = 1; }, asIs, true, "manifest"},
        {"entry count one too few", [](auto&, BuildOptions& o) { o.countAdjust = -1; }, asIs, true,
         "bytes after the last entry"},
        {"bytes after the last entry", [](auto&, BuildOptions& o) { o.afterEntries = "xyz"; }, asIs, true,
         "bytes after the last entry"},
        {"data not used up", [](auto&, BuildOptions& o) { o.afterData = "spare"; }, asIs, true, "data not used up"},
        {"entry data beyond the patch", none,
         [](std::string& p) {
             // The first patch entry's data size (after two versions and two entries).
             const size_t at = p.find("bin\\Lumora.exe") - 8;
             // Writes 255 as the data size, more than the 15 bytes of data in the whole patch
             // ("FRAME-1" plus "FRAME-22").
             for (int i = 0; i < 8; ++i) p[at + i] = static_cast<char>(i == 0 ? 0xff : 0);
         },
         true, "data beyond the patch"},
        {"version text not UTF-8", [](auto&, BuildOptions& o) { o.fromVersion = "1.\xff"; }, asIs, true,
         "bad version text"},
        {"path not UTF-8", [](auto& e, auto&) { e[1].path = "bin\\\xc3("; }, asIs, true, "not UTF-8"},
        {"path with ..", [](auto& e, auto&) { e[1].path = "bin\\..\\..\\evil.dll"; }, asIs, true,
         "not a plain relative path"},
        {"absolute path", [](auto& e, auto&) { e[1].path = "C:\\Windows\\evil.dll"; }, asIs, true,
         "not a plain relative path"},
        {"rooted path", [](auto& e, auto&) { e[1].path = "\\evil.dll"; }, asIs, true, "not a plain relative path"},
        {"forward slashes", [](auto& e, auto&) { e[1].path = "bin/same.dll"; }, asIs, true,
         "not a plain relative path"},
        {"alternate stream", [](auto& e, auto&) { e[1].path = "bin\\same.dll:x"; }, asIs, true,
         "not a plain relative path"},
        {"device name", [](auto& e, auto&) { e[1].path = "bin\\NUL.txt"; }, asIs, true, "not a plain relative path"},
        {"empty path", [](auto& e, auto&) { e[1].path = ""; }, asIs, true, "not a plain relative path"},
        {"path named twice in another case", [](auto& e, auto&) { e[4].path = "BIN\\LUMORA.EXE"; }, asIs, true,
         "path named twice"},
        {"a file named as a folder of another",
         [](auto& e, auto&) { e.push_back(test::sameFile("bin\\same.dll\\inner.txt", "x")); }, asIs, true,
         "named as a folder"},
        {"unknown operation", [](auto& e, auto&) { e[1].rawOperation = 9; }, asIs, true, "unknown operation"},
        {"same file with two contents", [](auto& e, auto&) { e[1].newSize = 3; }, asIs, true, "two contents"},
        {"same file with data", [](auto& e, auto&) { e[1].data = "x"; }, asIs, true, "same file with data"},
        {"patch without data", [](auto& e, auto&) { e[2].data.clear(); }, asIs, true, "patch without data"},
        {"added file with an old content", [](auto& e, auto&) { e[3].oldSize = 4; }, asIs, true, "old content"},
        {"added file without data", [](auto& e, auto&) { e[3].data.clear(); }, asIs, true, "without data"},
        {"removed file with a new content", [](auto& e, auto&) { e[4].newSize = 1; }, asIs, true, "new content"},
        {"removed file with data", [](auto& e, auto&) { e[4].data = "x"; }, asIs, true, "removed file with data"},
        {"folder with data", [](auto& e, auto&) { e[0].data = "x"; }, asIs, true, "folder with sizes or data"},
        {"file larger than 1 GB", [](auto& e, auto&) { e[2].newSize = (uint64_t(1) << 30) + 1; }, asIs, true,
         "too large"},
    };
    // Each row starts from fresh good entries and default options, so no row's edit reaches the
    // next row.
    for (const Malformed& row : table) {
        std::vector<BuildEntry> entries = goodEntries();
        BuildOptions options;
        row.entries(entries, options);
        std::string patch = test::buildPatch(entries, options);
        row.bytes(patch);
        if (row.reseal) test::reseal(patch);
        PatchManifest manifest;
        std::string error;
        EXPECT_FALSE(parse(patch, manifest, error)) << row.name;
        // Only part of the reason must appear, so the wording around it may vary.
        EXPECT_NE(error.find(row.error), std::string::npos) << row.name << ": " << error;
    }
}

TEST(PatchManifestTest, NullBytesAreRefused) {
    PatchManifest manifest;
    std::string error;
    // A null pointer with a nonzero size must be refused rather than read.
    EXPECT_FALSE(parsePatch(nullptr, 100, manifest, error));
}

}  // namespace
}  // namespace lumora
