// The zstd adapter on frames made by Debian's zstd (make_patch_fixtures.py)
// and on frames made here from raw blocks: what decodes, and a table of what
// is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tests/patch_builder.h"
#include "engine/zstd_patch.h"

namespace lumora {
namespace {

// Wraps decodeZstdFrame. An empty prefix is passed as null and a zero outSize as a null buffer.
// out is sized to outSize first, so a successful decode can be compared whole.
ZstdResult decode(const std::string& frame, const std::string& prefix, std::string& out, size_t outSize) {
    out.assign(outSize, '\0');
    return decodeZstdFrame(frame.data(), frame.size(), prefix.empty() ? nullptr : prefix.data(), prefix.size(),
                           outSize ? &out[0] : nullptr, outSize);
}

TEST(ZstdPatchTest, RebuildsTheNewFileFromTheOldOneAndTheFrame) {
    const std::string oldFile = test::fixtureText(L"OLD_BIN"), newFile = test::fixtureText(L"NEW_BIN");
    const std::string frame = test::fixtureText(L"PATCH_ZST");
    ASSERT_FALSE(oldFile.empty());
    // A small frame shows that the decoder draws on the old file as its prefix rather than the
    // frame holding the whole new file.
    ASSERT_LT(frame.size(), 1000u) << "a small edit makes a small patch";
    std::string out;
    ASSERT_EQ(decode(frame, oldFile, out, newFile.size()), ZstdResult::Ok);
    EXPECT_TRUE(out == newFile);
}

TEST(ZstdPatchTest, DecodesFramesWithoutPrefix) {
    std::string out;
    const std::string added = test::fixtureText(L"ADDED_BIN");
    EXPECT_EQ(decode(test::fixtureText(L"ADDED_ZST"), "", out, added.size()), ZstdResult::Ok);
    EXPECT_TRUE(out == added);
    // 300000 bytes is more than one 128 KiB zstd block can carry, so the frame takes several
    // blocks.
    const std::string content(300000, 'r');
    EXPECT_EQ(decode(test::rawFrame(content), "", out, content.size()), ZstdResult::Ok);
    EXPECT_TRUE(out == content);
    // An empty frame decodes into no buffer at all.
    EXPECT_EQ(decode(test::rawFrame(""), "", out, 0), ZstdResult::Ok);
}

TEST(ZstdPatchTest, RefusesWhatDoesNotMakeTheNewFile) {
    const std::string oldFile = test::fixtureText(L"OLD_BIN"), newFile = test::fixtureText(L"NEW_BIN");
    const std::string frame = test::fixtureText(L"PATCH_ZST");
    std::string changedOld = oldFile;
    // One flipped bit at offset 200000 must make the decode fail rather than yield a wrong file.
    changedOld[200000] ^= 1;
    std::string flipped = frame;
    flipped[frame.size() / 2] ^= 0x10;
    const struct {
        const char* name;
        std::string frame, prefix;
        size_t outSize;
        ZstdResult expected;
    } rows[] = {
        {"another old file", frame, changedOld, newFile.size(), ZstdResult::DecodeFailed},
        {"no old file", frame, "", newFile.size(), ZstdResult::DecodeFailed},
        {"the old file cut short", frame, oldFile.substr(0, 100000), newFile.size(), ZstdResult::DecodeFailed},
        {"a byte of the frame flipped", flipped, oldFile, newFile.size(), ZstdResult::DecodeFailed},
        {"another size expected", frame, oldFile, newFile.size() - 1, ZstdResult::SizeMismatch},
        {"frame cut short", frame.substr(0, frame.size() - 5), oldFile, newFile.size(), ZstdResult::NotOneFrame},
        {"bytes after the frame", frame + "x", oldFile, newFile.size(), ZstdResult::NotOneFrame},
        {"two frames", test::rawFrame("ab") + test::rawFrame("cd"), "", 2, ZstdResult::NotOneFrame},
        {"not zstd", "PK\x03\x04 not a frame at all", "", 4, ZstdResult::NotOneFrame},
        {"empty", "", "", 0, ZstdResult::NotOneFrame},
        {"a 1 GB window for 5 bytes", test::rawFrame("hello", 20), "", 5, ZstdResult::WindowTooLarge},
        {"a 2 GB window", test::rawFrame("hello", 21), "", 5, ZstdResult::WindowTooLarge},
        {"an 8 MB window for 5 bytes", test::rawFrame("hello", 13), "", 5, ZstdResult::WindowTooLarge},
    };
    // Each row is decoded into a fresh out, and its name is printed with any mismatch.
    for (const auto& row : rows) {
        std::string out;
        EXPECT_EQ(decode(row.frame, row.prefix, out, row.outSize), row.expected) << row.name;
    }
    std::string out;
    // By the limits below, 5 bytes with no prefix allow a 2 MiB window. A 1 MB window passes,
    // while the 8 MB row fails.
    EXPECT_EQ(decode(test::rawFrame("hello", 10), "", out, 5), ZstdResult::Ok) << "a 1 MB window is allowed";
}

// Traced values: (0, 5) gives the 2 MiB floor, 3 MiB and 3 MiB give 16 MiB, and 900 MiB and 900
// MiB give 1 GiB, not more.
TEST(ZstdPatchTest, WindowLimitFollowsTheSizes) {
    EXPECT_EQ(zstdWindowLimit(0, 5), uint64_t(2) << 20);
    EXPECT_EQ(zstdWindowLimit(3u << 20, 3u << 20), uint64_t(16) << 20);
    EXPECT_EQ(zstdWindowLimit(uint64_t(900) << 20, uint64_t(900) << 20), uint64_t(1) << 30);
}

}  // namespace
}  // namespace lumora
