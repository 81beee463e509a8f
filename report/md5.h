// MD5 message digest (RFC 1321), used to sign statistics requests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumora {

// Incremental digest: update() any number of times, then digest() once.
class Md5 {
public:
    Md5();
    void update(const void* data, size_t length);
    // Pads, finishes and returns the 16-byte digest. The object is spent afterwards.
    std::array<uint8_t, 16> digest();

private:
    void transform(const uint8_t block[64]);

    uint32_t state_[4];
    uint64_t totalBytes_ = 0;
    uint8_t buffer_[64];
    size_t buffered_ = 0;
};

// The digest of `bytes` as 32 lowercase hexadecimal digits.
std::string md5Hex(const std::string& bytes);

}  // namespace lumora
