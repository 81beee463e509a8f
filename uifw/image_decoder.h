// Decoding of the skin's images (PNG and WebP) into premultiplied 32-bit
// BGRA pixels, ready to be blended into a window's back buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace uifw {

struct ImageData {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;         // some pixel is not fully opaque
    int scale = 1;                 // image pixels per layout unit: 2 for the "@2x" copy of a skin image
    std::vector<uint32_t> pixels;  // width*height, rows top-down, 0xAARRGGBB premultiplied
};

// Decodes PNG or WebP bytes (chosen by their signature). False for anything
// else, a damaged image, or an image above 4096 pixels on a side.
bool DecodeImage(const unsigned char* data, size_t size, ImageData& image);

// The stb_image side (stb_adapter.cpp): PNG to straight RGBA, 4 bytes a pixel.
bool DecodePngRgba(const unsigned char* data, size_t size, int& width, int& height, std::vector<unsigned char>& rgba);

}  // namespace uifw
