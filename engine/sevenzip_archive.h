// The one adapter over the LZMA SDK's 7z decoder. Nothing else in the
// installer includes the SDK's headers.
//
// SevenZipArchive reads an archive held in memory (for the installer, its own
// mapped resource; nothing is copied):
//   open(data, size)    opens the archive database through an in-memory
//                       look-in stream. The bytes must stay readable and
//                       unchanged for as long as the object (and any block
//                       decoder made from it) is used.
//   entryCount(), isFolder(), attributes(), nameLength(), copyName()
//                       describe entry i (0-based, archive order).
//   blockCount(), blockOf(), blockSize(), entryOffset(), entrySize()
//                       where an entry's bytes are: solid block b holds the
//                       bytes of its entries one after the other; folders and
//                       files without data lie in no block (kNoBlock).
//   checkEntry(i, bytes) the entry's stored CRC against its bytes.
//   The description calls are read-only and may be made from several threads
//   at once once open() has returned.
//
// SevenZipBlockDecoder decodes one solid block into a buffer of the caller's
// (blockSize bytes), in pieces: step() decodes about `piece` more bytes;
// ready() says how many leading bytes of the buffer are final (decoded, run
// through the x86 branch filter, and, when the archive stores a CRC for the
// whole block, checked); the filter holds back its last few bytes until more
// come. With the filter the decoder keeps a dictionary of its own (at most
// the block's size: the dictionary size the archive names, 16 MB for 7-Zip's
// default level), since the bytes it copies from must stay unfiltered;
// without it the buffer is the dictionary, as in the SDK's own decoding. Blocks the SDK packs as LZMA or LZMA2,
// optionally followed by the x86 branch filter (what the installer's payload uses), are decoded in pieces with the
// SDK's LzmaDec/Lzma2Dec and Bra86; any other coder chain is decoded whole by the SDK's SzAr_DecodeFolder in the first
// step, which the decoder feeds its packed input `piece` bytes at a time (all at once for 0). Results and checks are
// the ones SzArEx_Extract gives for the block. One decoder is used by one thread at a time; several decoders of one
// archive may run at once.
//
// A DecodeStop given to the decoder is asked before each step and, in a
// chain decoded whole, before each piece of its packed input: once it says
// stop, the step ends with SZ_ERROR_PROGRESS and the decoder is done. So no
// chain runs on through a large block after its owner has given up on it
// (the work between two asks is one piece of packed input, which well
// compressed data unpacks to many times its size).
//
// Results are the decoder's codes (0 = SZ_OK, 1 data error, 2 memory,
// 3 CRC, 4 unsupported, 10 stopped, 11 failure, 16 damaged archive, 17 not
// an archive, ...). Nothing throws. The decoder's allocators are plain heap allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumora {

class SevenZipArchive {
public:
    static constexpr uint32_t kNoBlock = 0xFFFFFFFF;

    SevenZipArchive();
    ~SevenZipArchive();
    SevenZipArchive(const SevenZipArchive&) = delete;
    SevenZipArchive& operator=(const SevenZipArchive&) = delete;

    // Decoder result of opening the database; on failure entryCount() is 0.
    // Once per object.
    int open(const void* data, size_t size);

    uint32_t entryCount() const;
    bool isFolder(uint32_t index) const;
    // False when the archive stores no attribute word for the entry.
    bool attributes(uint32_t index, uint32_t& value) const;
    // Length of the entry's UTF-16 name in units, terminator included.
    size_t nameLength(uint32_t index) const;
    // Copies the name and its terminator; `dest` holds nameLength(index) units.
    void copyName(uint32_t index, wchar_t* dest) const;

    uint32_t blockCount() const;
    uint32_t blockOf(uint32_t index) const;
    uint64_t blockSize(uint32_t block) const;    // unpacked bytes
    uint64_t entryOffset(uint32_t index) const;  // within its block
    uint64_t entrySize(uint32_t index) const;
    // SZ_OK, or SZ_ERROR_CRC when the archive stores a CRC for the entry and
    // its entrySize() bytes at `bytes` do not match it.
    int checkEntry(uint32_t index, const uint8_t* bytes) const;
    // False when the archive stores no CRC for the entry.
    bool storedCrc(uint32_t index, uint32_t& value) const;

private:
    friend class SevenZipBlockDecoder;
    struct State;
    std::unique_ptr<State> state_;
};

// Asked on the decoding thread whether to give up; `requested` may be null.
struct DecodeStop {
    bool (*requested)(void* context) = nullptr;
    void* context = nullptr;
    bool operator()() const { return requested && requested(context); }
};

class SevenZipBlockDecoder {
public:
    enum class Mode {
        InPieces,  // LZMA/LZMA2 (+ x86 filter) in pieces; other chains whole
        Whole,     // always the SDK's whole-block decoding
    };

    // `out` holds archive.blockSize(block) bytes; both outlive the decoder.
    SevenZipBlockDecoder(const SevenZipArchive& archive, uint32_t block, uint8_t* out, Mode mode = Mode::InPieces,
                         DecodeStop stop = {});
    ~SevenZipBlockDecoder();
    SevenZipBlockDecoder(const SevenZipBlockDecoder&) = delete;
    SevenZipBlockDecoder& operator=(const SevenZipBlockDecoder&) = delete;

    // Decodes about `piece` more bytes. SZ_OK while all is well (finished()
    // tells whether the block is complete); any other code is the block's
    // failure, and the decoder must not be stepped again.
    int step(size_t piece);
    bool finished() const;
    size_t ready() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace lumora
