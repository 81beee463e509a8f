// The one adapter over the LZMA SDK's 7z decoder. Nothing else in the
// installer includes the SDK's headers.
//
// SevenZipArchive reads one archive file:
//   openFile(path)      opens it for reading; others may read, nobody may
//                       write, rename or delete it while it is open.
//   contentEquals(...)  compares the open file's bytes with a buffer.
//   openDatabase()      sets up the look-ahead reader (look-ahead off), the
//                       CRC table and the archive database.
//   entryCount(), isFolder(), attributes(), nameLength(), copyName()
//                       describe entry i (0-based, archive order).
//   extract(i, ...)     unpacks entry i through the solid-block cache: the
//                       whole block that holds the entry is decoded once and
//                       kept, so the following entries of the same block cost
//                       no decoding. The returned pointer stays valid until
//                       the next extract() or the object's end.
// Results are the decoder's codes (0 = SZ_OK, 1 data error, 2 memory,
// 3 CRC, 4 unsupported, 11 failure, 16 damaged archive, 17 not an archive, ...)
// or, for file operations, the system error code. Nothing throws. Both of the
// decoder's allocators are plain heap allocation.
//
// SevenZipOutputFile is the decoder's output file: create or replace, write
// access, others may read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace lumora {

class SevenZipArchive {
public:
    SevenZipArchive();
    ~SevenZipArchive();
    SevenZipArchive(const SevenZipArchive&) = delete;
    SevenZipArchive& operator=(const SevenZipArchive&) = delete;

    // 0, or the system error code of the failed open.
    unsigned long openFile(const wchar_t* path);

    // True when the open file holds exactly `size` bytes equal to `data`.
    // Call between openFile() and openDatabase(); the read position is back
    // at the start afterwards.
    bool contentEquals(const void* data, size_t size);

    // Decoder result of opening the database; on failure entryCount() is 0.
    int openDatabase();

    uint32_t entryCount() const;
    bool isFolder(uint32_t index) const;
    // False when the archive stores no attribute word for the entry.
    bool attributes(uint32_t index, uint32_t& value) const;
    // Length of the entry's UTF-16 name in units, terminator included.
    size_t nameLength(uint32_t index) const;
    // Copies the name and its terminator; `dest` holds nameLength(index) units.
    void copyName(uint32_t index, wchar_t* dest) const;

    // Decoder result; on success `data`/`size` are the entry's bytes (an
    // empty file gives size 0 and leaves the block cache as it was).
    int extract(uint32_t index, const uint8_t*& data, size_t& size);

    // Decoded bytes currently held by the solid-block cache (for tests).
    size_t cachedBlockSize() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

class SevenZipOutputFile {
public:
    SevenZipOutputFile();
    ~SevenZipOutputFile();
    SevenZipOutputFile(const SevenZipOutputFile&) = delete;
    SevenZipOutputFile& operator=(const SevenZipOutputFile&) = delete;

    // 0, or the system error code.
    unsigned long open(const wchar_t* path);
    // 0 when all `size` bytes were written; else nonzero.
    unsigned long write(const void* data, size_t size);
    // 0, or the system error code. Closing a file that is not open is 0.
    unsigned long close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace lumora
