// The decoder adapter on its own: an archive read in memory, where entries
// lie in their blocks, and blocks decoded in pieces against the SDK's own
// whole-block decoding.
#include "engine/sevenzip_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/payload_files.h"
#include "engine/tests/test_support.h"

namespace lumora {
namespace {

using Mode = SevenZipBlockDecoder::Mode;

// Decodes `block` with `piece`-sized steps. ready() must only grow, and
// bytes it has declared final must not change later: each is kept as it was
// when it became final and compared with the end result. Returns the block,
// or the failing code in `result`.
std::vector<uint8_t> decodeBlock(const SevenZipArchive& archive, uint32_t block, Mode mode, size_t piece, int& result) {
    std::vector<uint8_t> out(archive.blockSize(block));
    SevenZipBlockDecoder decoder(archive, block, out.data(), mode);
    std::vector<uint8_t> seen;
    result = 0;
    while (!decoder.finished()) {
        result = decoder.step(piece);
        if (result != 0) break;
        const size_t ready = decoder.ready();
        EXPECT_GE(ready, seen.size());
        if (ready > seen.size()) seen.insert(seen.end(), out.begin() + seen.size(), out.begin() + ready);
    }
    if (result == 0) {
        EXPECT_EQ(decoder.ready(), out.size());
        EXPECT_TRUE(seen == out) << "bytes changed after they were final";
    }
    return out;
}

TEST(SevenZipArchiveTest, DescribesEntriesAndWhereTheirBytesLie) {
    SevenZipArchive archive;
    ASSERT_EQ(archive.open(test::fixture(L"FOLDERAFTER").data, test::fixture(L"FOLDERAFTER").size), 0);
    ASSERT_EQ(archive.entryCount(), 5u);  // a/b/c.txt, a/b/d.txt, a/b/empty.txt, a/b, a

    std::wstring name(archive.nameLength(2), L'\0');
    archive.copyName(2, name.data());
    EXPECT_EQ(name, std::wstring(L"a/b/empty.txt", 14));  // terminator included
    EXPECT_FALSE(archive.isFolder(0));
    EXPECT_TRUE(archive.isFolder(3));
    uint32_t attributes = 0;
    EXPECT_TRUE(archive.attributes(3, attributes));
    EXPECT_EQ(attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY));

    ASSERT_EQ(archive.blockCount(), 1u);
    EXPECT_EQ(archive.blockSize(0), 2u);  // "c" and "d"
    EXPECT_EQ(archive.blockOf(1), 0u);
    EXPECT_EQ(archive.entryOffset(1), 1u);
    EXPECT_EQ(archive.entrySize(1), 1u);
    // The empty file and the folders lie in no block.
    for (uint32_t i : {2u, 3u, 4u}) EXPECT_EQ(archive.blockOf(i), SevenZipArchive::kNoBlock);

    int result = 0;
    std::vector<uint8_t> block = decodeBlock(archive, 0, Mode::InPieces, 1, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(std::string(block.begin(), block.end()), "cd");
    EXPECT_EQ(archive.checkEntry(1, block.data() + 1), 0);
    EXPECT_EQ(archive.checkEntry(1, block.data()), 3);  // "c" is not d.txt: SZ_ERROR_CRC
}

TEST(SevenZipArchiveTest, BlocksDecodedInPiecesEqualTheWholeBlockDecoding) {
    // The client payload holds x86 programs (the branch filter converts
    // their calls; its state crosses every piece boundary); the multi-block
    // fixture has x86-like code, text and random bytes in five blocks.
    struct Source {
        const wchar_t* name;
        PayloadView bytes;
    } sources[] = {
        {L"client payload", FindPayloadResource(nullptr, kClientArchiveResource)},
        {L"MULTIBLOCK", test::fixture(L"MULTIBLOCK")},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        SevenZipArchive archive;
        ASSERT_EQ(archive.open(source.bytes.data, source.bytes.size), 0);
        ASSERT_GT(archive.blockCount(), 0u);
        for (uint32_t b = 0; b < archive.blockCount(); ++b) {
            int result = 0;
            const std::vector<uint8_t> whole = decodeBlock(archive, b, Mode::Whole, 0, result);
            ASSERT_EQ(result, 0);
            for (size_t piece : {size_t(1), size_t(5), size_t(4096), size_t(1) << 20}) {
                if (piece == 1 && whole.size() > (size_t(1) << 18)) continue;  // slow; 5 covers it
                SCOPED_TRACE(piece);
                EXPECT_TRUE(decodeBlock(archive, b, Mode::InPieces, piece, result) == whole);
                EXPECT_EQ(result, 0);
            }
        }
        for (uint32_t i = 0; i < archive.entryCount(); ++i) {
            if (archive.blockOf(i) != SevenZipArchive::kNoBlock) continue;
            EXPECT_EQ(archive.entrySize(i), 0u);
        }
    }
}

// A stop that counts how often it is asked and says stop from the
// `stopAt`-th time on (never for 0).
struct CountingStop {
    unsigned asked = 0;
    unsigned stopAt = 0;
    static bool requested(void* self) {
        CountingStop& s = *static_cast<CountingStop*>(self);
        ++s.asked;
        return s.stopAt != 0 && s.asked >= s.stopAt;
    }
    DecodeStop stop() { return {requested, this}; }
};

int stepToTheEnd(SevenZipBlockDecoder& decoder, size_t piece) {
    int result = 0;
    while (result == 0 && !decoder.finished()) result = decoder.step(piece);
    return result;
}

TEST(SevenZipArchiveTest, EveryCoderChainStopsBetweenPiecesWhenAsked) {
    // Copy, LZMA + Delta, LZMA2 + ARM64 and BCJ2 go to the SDK whole; the
    // payload's chain is decoded in pieces, or whole when asked.
    struct Chain {
        const wchar_t* fixture;
        Mode mode;
    } chains[] = {
        {L"CHAIN_COPY", Mode::InPieces}, {L"CHAIN_DELTA", Mode::InPieces}, {L"CHAIN_ARM64", Mode::InPieces},
        {L"CHAIN_BCJ2", Mode::InPieces}, {L"MULTIBLOCK", Mode::InPieces},  {L"MULTIBLOCK", Mode::Whole},
    };
    constexpr size_t kPiece = 512;
    for (const Chain& chain : chains) {
        SevenZipArchive archive;
        const PayloadView bytes = test::fixture(chain.fixture);
        ASSERT_EQ(archive.open(bytes.data, bytes.size), 0);
        ASSERT_GT(archive.blockCount(), 0u);
        for (uint32_t b = 0; b < archive.blockCount(); ++b) {
            SCOPED_TRACE(std::wstring(chain.fixture) + (chain.mode == Mode::Whole ? L" whole, block " : L", block ") +
                         std::to_wstring(b));
            // Never stopped: the block as the archive's CRCs have it, with
            // the stop asked piece by piece, not once for the block.
            std::vector<uint8_t> whole(archive.blockSize(b));
            CountingStop never;
            SevenZipBlockDecoder decoder(archive, b, whole.data(), chain.mode, never.stop());
            ASSERT_EQ(stepToTheEnd(decoder, kPiece), 0);
            for (uint32_t i = 0; i < archive.entryCount(); ++i) {
                if (archive.blockOf(i) != b) continue;
                EXPECT_EQ(archive.checkEntry(i, whole.data() + archive.entryOffset(i)), 0) << i;
            }
            EXPECT_GE(never.asked, 3u);

            // Stopped the third time it is asked: the decoding ends right
            // there, short of the whole block.
            std::vector<uint8_t> part(whole.size(), 0xA5);
            CountingStop third;
            third.stopAt = 3;
            SevenZipBlockDecoder stopped(archive, b, part.data(), chain.mode, third.stop());
            EXPECT_EQ(stepToTheEnd(stopped, kPiece), 10);  // SZ_ERROR_PROGRESS
            EXPECT_FALSE(stopped.finished());
            EXPECT_EQ(third.asked, 3u);
            EXPECT_TRUE(part != whole);
        }
    }
}

TEST(SevenZipArchiveTest, DamagedOrForeignBytesGiveTheDecodersCodes) {
    // A block whose packed data is damaged: the same code in pieces as whole.
    struct Damaged {
        const wchar_t* fixture;
        uint32_t block;
        int result;
    } damaged[] = {{L"MULTIBAD_FIRST", 0, 1}, {L"MULTIBAD_LAST", 4, 1}, {L"DAMAGED", 0, 1}};
    for (const Damaged& d : damaged) {
        SCOPED_TRACE(d.fixture);
        SevenZipArchive archive;
        ASSERT_EQ(archive.open(test::fixture(d.fixture).data, test::fixture(d.fixture).size), 0);
        int whole = 0, inPieces = 0;
        decodeBlock(archive, d.block, Mode::Whole, 0, whole);
        decodeBlock(archive, d.block, Mode::InPieces, 4096, inPieces);
        EXPECT_EQ(whole, d.result);
        EXPECT_EQ(inPieces, d.result);
    }

    // Not an archive, nothing at all, and an archive cut short.
    const PayloadView plain = test::fixture(L"PLAIN");
    struct Foreign {
        PayloadView bytes;
        int result;
    } foreign[] = {
        {test::fixture(L"NOTSEVEN"), 17},  // SZ_ERROR_NO_ARCHIVE
        {{nullptr, 0}, 17},
        {{plain.data, plain.size / 2}, 6},  // SZ_ERROR_INPUT_EOF
    };
    for (const Foreign& f : foreign) {
        SevenZipArchive archive;
        EXPECT_EQ(archive.open(f.bytes.data, f.bytes.size), f.result);
        EXPECT_EQ(archive.entryCount(), 0u);
        EXPECT_EQ(archive.blockCount(), 0u);
    }
}

}  // namespace
}  // namespace lumora
