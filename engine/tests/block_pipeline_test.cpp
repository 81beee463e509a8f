// The block pipeline under different numbers of decoder threads, memory
// budgets and piece sizes: every entry's bytes as the SDK's whole-block
// decoding gives them, buffers within the budget, and a damaged block
// reported with the SDK's code at an entry of that block.
#include "engine/block_pipeline.h"

#include <gtest/gtest.h>
#include <process.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/tests/test_support.h"

namespace lumora {
namespace {

struct Setting {
    unsigned decoders;  // 0: the asking thread decodes
    uint64_t budget;
    size_t piece;
};
const Setting kSettings[] = {
    {0, 0, 4096},               // no helper thread
    {1, 1, 4096},               // one block at a time
    {2, 1, 1000},               // two threads, still one buffer at a time
    {2, uint64_t(1) << 30, 7},  // two blocks at once, tiny pieces
    {3, uint64_t(1) << 30, 1 << 20},
};

// Each entry's bytes, decoded by the SDK's whole-block decoding.
std::vector<std::string> referenceEntries(const SevenZipArchive& archive) {
    std::vector<std::string> entries(archive.entryCount());
    for (uint32_t b = 0; b < archive.blockCount(); ++b) {
        std::vector<uint8_t> block(archive.blockSize(b));
        SevenZipBlockDecoder decoder(archive, b, block.data(), SevenZipBlockDecoder::Mode::Whole);
        EXPECT_EQ(decoder.step(0), 0);
        for (uint32_t i = 0; i < archive.entryCount(); ++i) {
            if (archive.blockOf(i) != b) continue;
            entries[i].assign(reinterpret_cast<const char*>(block.data() + archive.entryOffset(i)),
                              archive.entrySize(i));
        }
    }
    return entries;
}

BlockPipeline::Settings settingsOf(const Setting& s) {
    BlockPipeline::Settings settings;
    settings.decoders = s.decoders;
    settings.memoryBudget = s.budget;
    settings.piece = s.piece;
    return settings;
}

TEST(BlockPipelineTest, EveryEntryAsTheWholeBlockDecodingGivesIt) {
    const PayloadView bytes = test::fixture(L"MULTIBLOCK");
    SevenZipArchive archive;
    ASSERT_EQ(archive.open(bytes.data, bytes.size), 0);
    ASSERT_EQ(archive.blockCount(), 5u);
    const std::vector<std::string> reference = referenceEntries(archive);
    uint64_t largest = 0;
    for (uint32_t b = 0; b < archive.blockCount(); ++b) largest = std::max(largest, archive.blockSize(b));

    for (const Setting& s : kSettings) {
        SCOPED_TRACE(std::to_string(s.decoders) + " decoders, budget " + std::to_string(s.budget) + ", piece " +
                     std::to_string(s.piece));
        BlockPipeline pipeline(archive, settingsOf(s));
        for (uint32_t i = 0; i < archive.entryCount(); ++i) {
            if (archive.isFolder(i)) continue;
            const uint8_t* data = nullptr;
            ASSERT_EQ(pipeline.entryBytes(i, data), 0) << i;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), data ? archive.entrySize(i) : 0), reference[i])
                << i;
            pipeline.entryDone(i);
        }
        if (s.budget <= largest) {
            EXPECT_EQ(pipeline.peakHeldBlocks(), 1u);
        } else {
            EXPECT_LE(pipeline.peakHeldBlocks(), archive.blockCount());
        }
        EXPECT_LE(pipeline.peakHeldBytes(), std::max<uint64_t>(s.budget, largest));
    }
}

// Two archives written one after the other (as the site package and the
// client are): their blocks decode before the writer asks for anything, and
// each entry of each archive gets its bytes, within one budget.
TEST(BlockPipelineTest, SeveralArchivesDecodeAheadAndGiveEveryEntryInOrder) {
    const PayloadView first = test::fixture(L"MULTIBLOCK");
    const PayloadView second = test::fixture(L"CHAIN_DELTA");
    SevenZipArchive a, b;
    ASSERT_EQ(a.open(first.data, first.size), 0);
    ASSERT_EQ(b.open(second.data, second.size), 0);
    const std::vector<const SevenZipArchive*> archives = {&a, &b};
    const std::vector<std::string> reference[] = {referenceEntries(a), referenceEntries(b)};
    uint64_t largest = 0;
    for (const SevenZipArchive* archive : archives)
        for (uint32_t k = 0; k < archive->blockCount(); ++k) largest = std::max(largest, archive->blockSize(k));

    for (const Setting& s : kSettings) {
        SCOPED_TRACE(std::to_string(s.decoders) + " decoders, budget " + std::to_string(s.budget) + ", piece " +
                     std::to_string(s.piece));
        BlockPipeline::Settings settings = settingsOf(s);
        settings.decodersWhileWriting = 1;
        BlockPipeline pipeline(archives, settings);
        if (s.decoders > 0) {
            // Nobody has asked yet: the first block is decoded ahead.
            for (int wait = 0; wait < 1000 && pipeline.peakHeldBlocks() == 0; ++wait) ::Sleep(10);
            EXPECT_GE(pipeline.peakHeldBlocks(), 1u);
        }
        pipeline.startWriting();
        for (unsigned which = 0; which < archives.size(); ++which) {
            const SevenZipArchive& archive = *archives[which];
            for (uint32_t i = 0; i < archive.entryCount(); ++i) {
                if (archive.isFolder(i)) continue;
                const uint8_t* data = nullptr;
                ASSERT_EQ(pipeline.entryBytes(which, i, data), 0) << which << " " << i;
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), data ? archive.entrySize(i) : 0),
                          reference[which][i])
                    << which << " " << i;
                pipeline.entryDone(which, i);
            }
        }
        EXPECT_LE(pipeline.peakHeldBytes(), std::max<uint64_t>(s.budget, largest));
    }
}

TEST(BlockPipelineTest, DamagedBlockFailsAtOneOfItsEntriesWithTheSdksCode) {
    // The codes the SDK's whole-block extraction gives for these archives.
    struct Case {
        const wchar_t* fixture;
        uint32_t block;
        int result;
    } cases[] = {{L"MULTIBAD_FIRST", 0, 1}, {L"MULTIBAD_MIDDLE", 2, 3}, {L"MULTIBAD_LAST", 4, 1}};
    for (const Case& c : cases) {
        const PayloadView bytes = test::fixture(c.fixture);
        SevenZipArchive archive;
        ASSERT_EQ(archive.open(bytes.data, bytes.size), 0);
        for (const Setting& s : kSettings) {
            SCOPED_TRACE(std::wstring(c.fixture) + L" " + std::to_wstring(s.decoders) + L" decoders, piece " +
                         std::to_wstring(s.piece));
            BlockPipeline pipeline(archive, settingsOf(s));
            int result = 0;
            uint32_t failedAt = 0;
            for (uint32_t i = 0; i < archive.entryCount() && result == 0; ++i) {
                const uint8_t* data = nullptr;
                result = pipeline.entryBytes(i, data);
                failedAt = i;
                if (result == 0) pipeline.entryDone(i);
            }
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(archive.blockOf(failedAt), c.block);
            // The pipeline ends here, mid-archive: its threads must stop.
        }
    }
}

TEST(BlockPipelineTest, ChainsTheSdkDecodesWholeGiveEveryEntryItsBytes) {
    // Their packed input goes to the SDK a piece at a time, the pieces as
    // small as 7 bytes here.
    for (const wchar_t* fixture : {L"CHAIN_COPY", L"CHAIN_DELTA", L"CHAIN_ARM64", L"CHAIN_BCJ2"}) {
        const PayloadView bytes = test::fixture(fixture);
        SevenZipArchive archive;
        ASSERT_EQ(archive.open(bytes.data, bytes.size), 0);
        for (const Setting& s : kSettings) {
            SCOPED_TRACE(std::wstring(fixture) + L" " + std::to_wstring(s.decoders) + L" decoders, piece " +
                         std::to_wstring(s.piece));
            BlockPipeline pipeline(archive, settingsOf(s));
            for (uint32_t i = 0; i < archive.entryCount(); ++i) {
                const uint8_t* data = nullptr;
                ASSERT_EQ(pipeline.entryBytes(i, data), 0) << i;
                EXPECT_EQ(archive.checkEntry(i, data), 0) << i;
                pipeline.entryDone(i);
            }
        }
    }
}

// One pass of a writer over a whole archive through a pipeline, on a
// thread of its own so that a pipeline that waits for ever fails the test
// instead of hanging it: the pass owns everything it uses, and one that does
// not end in time is left behind, blocked, until the process ends.
struct Pass {
    const wchar_t* fixture;
    BlockPipeline::Settings settings;
    std::vector<int> results;  // per entry
    std::vector<std::string> bytes;
    unsigned peakBlocks = 0;

    static unsigned __stdcall run(void* self) {
        Pass& pass = *static_cast<Pass*>(self);
        const PayloadView data = test::fixture(pass.fixture);
        SevenZipArchive archive;
        if (archive.open(data.data, data.size) != 0) return 1;
        BlockPipeline pipeline(archive, pass.settings);
        for (uint32_t i = 0; i < archive.entryCount(); ++i) {
            const uint8_t* entry = nullptr;
            pass.results.push_back(pipeline.entryBytes(i, entry));
            pass.bytes.emplace_back(reinterpret_cast<const char*>(entry), entry ? archive.entrySize(i) : 0);
            pipeline.entryDone(i);
        }
        pass.peakBlocks = pipeline.peakHeldBlocks();
        return 0;
    }
};

// Runs `pass` and says whether it ended within a minute; on a timeout the
// pass is leaked with its thread.
bool endsInTime(std::unique_ptr<Pass>& pass) {
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Pass::run, pass.get(), 0, nullptr));
    if (!thread) return false;
    if (::WaitForSingleObject(thread, 60000) != WAIT_OBJECT_0) {
        pass.release();
        return false;
    }
    ::CloseHandle(thread);
    return true;
}

TEST(BlockPipelineTest, BlockOfSizeZeroIsNeverHeld) {
    // Blocks: "first" | two empty files in a block of size 0 | "second",
    // "third". Were the empty block counted as held, the block after it would
    // wait for its buffer for ever once the budget allows one at a time.
    const std::vector<std::string> expected = {
        [] {
            std::string s;
            for (int n = 0; n < 40; ++n) s += "first block\r\n";
            return s;
        }(),
        "",
        "",
        [] {
            std::string s;
            for (int n = 0; n < 60; ++n) s += "second block\r\n";
            return s;
        }(),
        "third\r\n",
    };
    for (const Setting& s : kSettings) {
        SCOPED_TRACE(std::to_string(s.decoders) + " decoders, budget " + std::to_string(s.budget));
        auto pass = std::make_unique<Pass>();
        pass->fixture = L"ZEROBLOCK";
        pass->settings = settingsOf(s);
        ASSERT_TRUE(endsInTime(pass)) << "the pipeline waits for ever";
        ASSERT_EQ(pass->results.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(pass->results[i], 0) << i;
            EXPECT_EQ(pass->bytes[i], expected[i]) << i;
        }
        EXPECT_LE(pass->peakBlocks, s.budget <= 1 ? 1u : 2u);
    }
}

}  // namespace
}  // namespace lumora
