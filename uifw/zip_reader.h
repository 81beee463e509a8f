// ZipReader: reads entries of a zip archive held in memory (a skin resource
// or a zip file read whole). Stored (method 0) and deflated (method 8)
// entries; no encryption, no zip64, no multi-disk archives.
//
// Every size and offset read from the archive is checked against the buffer
// before use, and each extracted entry's CRC-32 is verified, so a damaged
// archive gives false from Open or Read, never an out-of-bounds read.
//
// The reader borrows the bytes: the caller keeps them alive and unchanged for
// as long as the reader is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace uifw {

// CRC-32 (IEEE 802.3, reflected, as zip uses it) of a byte range.
uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc = 0);

class ZipReader {
public:
    struct Entry {
        std::string name;  // as stored (skin names are ASCII); '/' separates folders
        uint16_t method = 0;
        uint32_t crc = 0;
        uint32_t compressedSize = 0;
        uint32_t size = 0;
        uint32_t localHeaderOffset = 0;
    };

    // Parses the central directory. False when the bytes are not a readable
    // zip archive (no end record, directory outside the buffer, …).
    bool Open(const unsigned char* data, size_t size);

    const std::vector<Entry>& entries() const { return entries_; }
    // Index of the entry with that name (case-insensitive for ASCII, '\' and
    // '/' alike), or -1.
    int Find(const std::string& name) const;
    // Extracts an entry whole into out. False for an unknown index, an
    // unsupported method, bounds or size mismatch, a bad deflate stream or a
    // CRC mismatch; out is then empty.
    bool Read(int index, std::vector<unsigned char>& out) const;
    bool Read(const std::string& name, std::vector<unsigned char>& out) const;

private:
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace uifw
