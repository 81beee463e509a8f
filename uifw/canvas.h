// Canvas: a 32-bit top-down DIB section that a window's controls are painted
// into, with our own alpha blending (no msimg32), then copied to the screen.
// Pixel operations and GDI text are clipped to the current clip rectangle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace uifw {

struct ImageData;

class Canvas {
public:
    Canvas() = default;
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // (Re)creates the buffer; false when the DIB cannot be made.
    bool Resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    HDC dc() const { return dc_; }
    // Pixel at x,y as 0x00RRGGBB (alpha undefined after GDI text); 0 outside.
    uint32_t PixelAt(int x, int y) const;
    uint32_t* pixels() { return bits_; }

    // Clip: intersects with the current clip; Restore goes back one step.
    void PushClip(const RECT& rc);
    void PopClip();
    const RECT& clip() const { return clip_; }

    // Fills with a colour 0xAARRGGBB blended by its alpha.
    void FillRect(const RECT& rc, uint32_t argb);
    // Draws a rectangle outline of the given thickness.
    void FrameRect(const RECT& rc, uint32_t argb, int thickness);
    // Blends source (part of image) into dest, scaling as needed; corner
    // keeps the borders of the source unscaled (nine-patch). fade 0..255
    // scales the image's alpha.
    void DrawImage(const ImageData& image, const RECT& source, const RECT& dest, const RECT& corner,
                   uint8_t fade = 255);
    // GDI text in the font and colour (alpha ignored), DT_* flags.
    void DrawText(const wchar_t* text, int length, const RECT& rc, HFONT font, uint32_t argb, UINT format);

    // Copies the part rc to the same place of target.
    void BlitTo(HDC target, const RECT& rc);

private:
    void ApplyGdiClip();
    void BlendScaled(const ImageData& image, const RECT& source, const RECT& dest, uint8_t fade);

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    RECT clip_ = {0, 0, 0, 0};
    std::vector<RECT> clipStack_;
};

}  // namespace uifw
