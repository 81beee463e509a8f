/*
 * Computes MD5 digests incrementally. update() gathers input in a 64-byte buffer and runs
 * transform() on each full block, mixing it into the four 32-bit state words over 64 steps.
 * digest() feeds the padding and bit length through update() itself, so the last blocks take the
 * same path. It then writes out the state little-endian. md5Hex wraps one object around a whole
 * string.
 */
#include "report/md5.h"

#include <cstring>

namespace lumora {
namespace {

// floor(abs(sin(i + 1)) * 2^32) for i = 0..63.
const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

uint32_t rotateLeft(uint32_t x, int n) {
    // n is always one of the shift table's values, 4 to 23, so neither shift is by 32.
    return (x << n) | (x >> (32 - n));
}

uint32_t loadLittleEndian(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

Md5::Md5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476} {}

void Md5::transform(const uint8_t block[64]) {
    uint32_t x[16];
    // The block is read as sixteen little-endian words whatever the host's byte order.
    for (int i = 0; i < 16; ++i) x[i] = loadLittleEndian(block + 4 * i);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
        // Each group of 16 steps is one round with its own mixing function and order of message
        // words. Example: step 17 is round 1 and uses word (5*17+1) mod 16 = 6; step 33 is round 2
        // and uses word (3*33+5) mod 16 = 8.
        int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                k = i;
                break;
            case 1:
                f = (b & d) | (c & ~d);
                k = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                k = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                k = (7 * i) % 16;
                break;
        }
        uint32_t rotated = rotateLeft(a + f + x[k] + kSine[i], kShift[round][i % 4]);
        // The four working words shift one place each step; only b takes the newly computed value.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // Adding the block's result to the previous state chains each block onto the ones before it.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::update(const void* data, size_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Counted before buffering, so digest() can take the message length from it.
    totalBytes_ += length;
    while (length > 0) {
        size_t take = sizeof buffer_ - buffered_;
        if (take > length) take = length;
        std::memcpy(buffer_ + buffered_, bytes, take);
        buffered_ += take;
        bytes += take;
        length -= take;
        if (buffered_ == sizeof buffer_) {
            transform(buffer_);
            buffered_ = 0;
        }
    }
}

std::array<uint8_t, 16> Md5::digest() {
    // Taken before the padding is fed through update(), which adds to totalBytes_.
    uint64_t bitLength = totalBytes_ * 8;
    // A one bit, zeros up to 56 bytes mod 64, then the bit length, little-endian.
    static const uint8_t kPadding[64] = {0x80};
    // Pads to 56 mod 64 so the 8 length bytes end a block. Example: 10 bytes buffered gives 46 pad
    // bytes (one block); 60 buffered gives 60, for 120 bytes and two blocks.
    size_t padLength = buffered_ < 56 ? 56 - buffered_ : 120 - buffered_;
    update(kPadding, padLength);
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i) lengthBytes[i] = static_cast<uint8_t>(bitLength >> (8 * i));
    update(lengthBytes, sizeof lengthBytes);

    std::array<uint8_t, 16> result;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) result[4 * i + j] = static_cast<uint8_t>(state_[i] >> (8 * j));
    return result;
}

std::string md5Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    Md5 md5;
    md5.update(bytes.data(), bytes.size());
    std::string hex;
    for (uint8_t byte : md5.digest()) {
        // High nibble first, so each byte becomes two digits in reading order.
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

}  // namespace lumora
