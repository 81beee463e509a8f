// BlockPipeline: decodes the solid blocks of an open archive on helper
// threads, ahead of the one thread that writes the entries out.
//
// The writer asks for the file entries in archive order:
//   entryBytes(i, bytes)  waits until entry i's bytes are decoded, filtered
//                         and CRC-checked, while its block goes on decoding;
//                         returns SZ_OK and points `bytes` at them (valid
//                         until entryDone of the block's last entry), or the
//                         code SzArEx_Extract would have given for the entry.
//                         An entry in no block (empty file) gives SZ_OK and
//                         no bytes.
//   entryDone(i)          the writer is through with entry i; a block whose
//                         last entry is done gives its buffer back.
// Blocks are decoded in order; up to `decoders` of them at once on their own
// threads, each into a buffer of its whole unpacked size. A block gets its
// buffer only after every earlier block has had its own, and only while the
// buffers held stay within the memory budget and number at most one per
// decoder plus the one being written (a block larger than the budget waits
// until it is alone). Should a buffer not be had while others are
// held, the block waits until it is alone and tries once more; only then is
// it out of memory (SZ_ERROR_MEM), as it would have been on its own.
//
// A decode error, a CRC mismatch or a lack of memory is reported for the
// entry that needs the failing bytes; the result is the one the SDK's
// whole-block extraction gives: when an entry's CRC does not match, the
// entry waits for the rest of its block, and a decode error found there wins
// over the CRC error (the SDK decodes the whole block before any check).
//
// A block of size 0 holds no buffer and counts for none.
//
// The destructor stops the decoders at their next piece (of output, or, for a
// coder chain the SDK decodes whole, of packed input) and joins every thread,
// whatever state the writer left things in. Nothing throws; when no
// thread can be started, the writer's own thread decodes each block when it
// is first needed.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sevenzip_archive.h"
#include "support/unique_resource.h"

namespace lumora {

class BlockPipeline {
public:
    struct Settings {
        unsigned decoders = 1;              // helper threads (at most one per block)
        unsigned decodersWhileWriting = 0;  // of those, decoding at once after startWriting (0: all)
        uint64_t memoryBudget = 0;          // bytes of block buffers held at once
        size_t piece = size_t(256) << 10;   // bytes decoded between two hand-overs
        SevenZipBlockDecoder::Mode mode = SevenZipBlockDecoder::Mode::InPieces;
    };

    // Settings for this machine: a decoder per processor but one, at least
    // one (and at most one per block), and a budget of kParallelBudget, or the largest block when that
    // is larger.
    static Settings defaultSettings(const SevenZipArchive& archive);
    // The same over several archives; with `writerWaits`, one decoder per
    // processor until startWriting().
    static Settings defaultSettings(const std::vector<const SevenZipArchive*>& archives, bool writerWaits);
    static constexpr uint64_t kParallelBudget = uint64_t(160) << 20;

    // `archive` is open and outlives the pipeline. Decoding starts at once,
    // and the writer counts as started.
    BlockPipeline(const SevenZipArchive& archive, const Settings& settings);
    // The archives are open and outlive the pipeline; entries are asked for
    // archive by archive in this order. Decoding starts at once.
    BlockPipeline(const std::vector<const SevenZipArchive*>& archives, const Settings& settings);
    ~BlockPipeline();
    BlockPipeline(const BlockPipeline&) = delete;
    BlockPipeline& operator=(const BlockPipeline&) = delete;

    // From now on, at most decodersWhileWriting decoders at a time.
    void startWriting();

    // Entry `index` of the first (or only) archive, and of archive `archive`.
    int entryBytes(uint32_t index, const uint8_t*& bytes);
    void entryDone(uint32_t index);
    int entryBytes(unsigned archive, uint32_t index, const uint8_t*& bytes);
    void entryDone(unsigned archive, uint32_t index);

    // The most bytes of block buffers held at once so far, and how many
    // buffers that was.
    uint64_t peakHeldBytes() const;
    unsigned peakHeldBlocks() const;

private:
    struct Shared;
    static unsigned __stdcall decoderThread(void* shared);
    std::unique_ptr<Shared> shared_;
    std::vector<JoinedThread> threads_;  // joined before shared_ goes
};

}  // namespace lumora
