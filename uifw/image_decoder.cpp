/*
 * Turns PNG or WebP bytes into ImageData. The signature picks the decoder, and both paths refuse
 * an image with a side of zero or one above kMaxSide. PNG pixels come from DecodePngRgba in RGBA
 * order and WebP pixels from libwebp in BGRA order; premultiply then packs either into
 * premultiplied 0xAARRGGBB words and notes whether any pixel is translucent.
 */
#include "uifw/image_decoder.h"

#include <cstring>

#include <webp/decode.h>

namespace uifw {

namespace {

// Bounds the memory one image may take (64 MiB of pixels).
constexpr int kMaxSide = 4096;

bool isPng(const unsigned char* data, size_t size) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return size >= 8 && std::memcmp(data, signature, 8) == 0;
}

bool isWebp(const unsigned char* data, size_t size) {
    // Needs at least 12 bytes: RIFF at offset 0 and WEBP at offset 8; the four bytes between them
    // are not checked.
    return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

// Straight RGBA bytes (or BGRA when bgr) to premultiplied 0xAARRGGBB.
void premultiply(const unsigned char* src, int width, int height, bool bgr, ImageData& image) {
    image.width = width;
    image.height = height;
    image.hasAlpha = false;
    image.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < image.pixels.size(); ++i, src += 4) {
        const uint32_t a = src[3];
        uint32_t r = bgr ? src[2] : src[0];
        const uint32_t g = src[1];
        uint32_t b = bgr ? src[0] : src[2];
        if (a != 255) {
            image.hasAlpha = true;
            // The +127 rounds to the nearest value instead of truncating: r = 200 with a = 128
            // gives (25600 + 127) / 255 = 100.
            r = (r * a + 127) / 255;
            b = (b * a + 127) / 255;
            image.pixels[i] = (a << 24) | (r << 16) | (((g * a + 127) / 255) << 8) | b;
        } else {
            // Opaque pixels skip the arithmetic, which would give the same bytes anyway, since (r
            // * 255 + 127) / 255 is r.
            image.pixels[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
}

}  // namespace

bool DecodeImage(const unsigned char* data, size_t size, ImageData& image) {
    // Reset first, so every false return leaves an empty image with scale 1.
    image = ImageData();
    if (!data) return false;
    if (isPng(data, size)) {
        int width = 0, height = 0;
        std::vector<unsigned char> rgba;
        if (!DecodePngRgba(data, size, width, height, rgba)) return false;
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
        premultiply(rgba.data(), width, height, false, image);
        return true;
    }
    if (isWebp(data, size)) {
        int width = 0, height = 0;
        // The size is read from the header before decoding, so an oversized WebP is refused before
        // its pixels are allocated.
        if (!WebPGetInfo(data, size, &width, &height)) return false;
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
        uint8_t* bgra = WebPDecodeBGRA(data, size, &width, &height);
        if (!bgra) return false;
        premultiply(bgra, width, height, true, image);
        // The libwebp buffer is released only after premultiply has copied it into image.pixels.
        WebPFree(bgra);
        return true;
    }
    return false;
}

}  // namespace uifw
