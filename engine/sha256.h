// SHA-256 (FIPS 180-4) of bytes in memory, for checking installed files
// against a patch's manifest.
//
//   Sha256 h;  h.update(data, size) ... ;  Sha256Digest d = h.finish();
//   sha256Of(data, size)        the same in one call
//
// finish() ends the object's use: a new hash needs a new object. Pure code,
// no system calls; any size, in pieces of any length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumora {

using Sha256Digest = std::array<uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    void update(const void* data, size_t size);
    Sha256Digest finish();

private:
    void block(const uint8_t* p);

    uint32_t state_[8];
    uint8_t buffer_[64];
    size_t buffered_ = 0;
    uint64_t total_ = 0;
};

Sha256Digest sha256Of(const void* data, size_t size);

// Lower-case hexadecimal, 64 characters (for log lines and tests).
std::string toHex(const Sha256Digest& digest);

}  // namespace lumora
