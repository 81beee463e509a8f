// The one place stb_image is compiled: its PNG decoder for the skin's images
// and its raw deflate decoder for zip entries.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_SUPPORT_ZLIB
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// Refuse huge images before allocating them (image_decoder.cpp has the same bound).
#define STBI_MAX_DIMENSIONS 4096
#include <stb_image.h>

#include <climits>

#include "uifw/image_decoder.h"
#include "uifw/inflate.h"

namespace uifw {

namespace {
constexpr size_t kInputPadding = 8;
}  // namespace

bool InflateRaw(const unsigned char* data, size_t size, uint32_t expectedSize, std::vector<unsigned char>& out) {
    out.clear();
    if (!data || size > INT_MAX || expectedSize > INT_MAX - 1) return false;
    if (size > INT_MAX - kInputPadding) return false;
    // stb's decoder refuses to decode a code while fewer than 16 bits are left
    // in its input, which a raw stream (no zlib trailer) can end with: give it
    // zero padding past the end, which a complete stream never reads as data.
    std::vector<unsigned char> input(data, data + size);
    input.resize(size + kInputPadding, 0);
    // One spare byte: a stream longer than announced then fails instead of fitting.
    std::vector<unsigned char> buffer(static_cast<size_t>(expectedSize) + 1);
    const int produced =
        stbi_zlib_decode_noheader_buffer(reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()),
                                         reinterpret_cast<const char*>(input.data()), static_cast<int>(input.size()));
    if (produced < 0 || static_cast<uint32_t>(produced) != expectedSize) return false;
    buffer.resize(expectedSize);
    out = std::move(buffer);
    return true;
}

bool DecodePngRgba(const unsigned char* data, size_t size, int& width, int& height, std::vector<unsigned char>& rgba) {
    rgba.clear();
    if (!data || size > INT_MAX) return false;
    int channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
    if (!pixels) return false;
    rgba.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return true;
}

}  // namespace uifw
