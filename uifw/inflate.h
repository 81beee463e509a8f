// Raw deflate decoding (the data of a zip entry stored with method 8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace uifw {

// Decodes a raw deflate stream that must yield exactly expectedSize bytes.
// False (out empty) for a damaged or truncated stream or any other length.
bool InflateRaw(const unsigned char* data, size_t size, uint32_t expectedSize, std::vector<unsigned char>& out);

}  // namespace uifw
