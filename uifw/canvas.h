// Canvas: a 32-bit top-down DIB section that a window's controls are painted
// into, with our own alpha blending (no msimg32), then copied to the screen.
// Pixel operations and GDI text are clipped to the current clip rectangle.
//
// Drawing takes rectangles in layout units (96-DPI pixels, see dpi.h); the
// canvas maps them to its device pixels by its DPI (default 96: one to one).
// Edges are mapped one by one, so neighbouring rectangles stay seamless.
// The buffer's size, PixelAt, pixels() and BlitTo are in device pixels.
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

    // (Re)creates the buffer (device pixels); false when the DIB cannot be made.
    bool Resize(int width, int height);
    void SetDpi(int dpi);
    int dpi() const { return dpi_; }
    // A layout rectangle in device pixels.
    RECT ToDevice(const RECT& layout) const;
    int width() const { return width_; }
    int height() const { return height_; }
    HDC dc() const { return dc_; }
    // Pixel at x,y as 0x00RRGGBB (alpha undefined after GDI text); 0 outside.
    uint32_t PixelAt(int x, int y) const;
    uint32_t* pixels() { return bits_; }

    // Clip: intersects with the current clip; PopClip goes back one step.
    void PushClip(const RECT& rc);
    void PushDeviceClip(const RECT& device);
    void PopClip();
    const RECT& clip() const { return clip_; }  // device pixels

    // Fills with a colour 0xAARRGGBB blended by its alpha.
    void FillRect(const RECT& rc, uint32_t argb);
    // Draws a rectangle outline of the given thickness (layout units; at
    // least one device pixel).
    void FrameRect(const RECT& rc, uint32_t argb, int thickness);
    // Blends source (part of image) into dest, scaling with filtering (see
    // resample.h) as needed; corner keeps the borders of the source at their
    // layout size (nine-patch). source and corner count pixels of the image
    // at one pixel per layout unit: an image drawn at 2 pixels per unit
    // (ImageData::scale) takes them doubled. An empty source is the whole
    // image. fade 0..255 scales the image's alpha.
    void DrawImage(const ImageData& image, const RECT& source, const RECT& dest, const RECT& corner,
                   uint8_t fade = 255);
    // GDI text in the font and colour (alpha ignored), DT_* flags.
    void DrawText(const wchar_t* text, int length, const RECT& rc, HFONT font, uint32_t argb, UINT format);

    // Copies the part rc to the same place of target.
    void BlitTo(HDC target, const RECT& rc);

private:
    void ApplyGdiClip();
    void FillDevice(const RECT& device, uint32_t argb);
    // source in image pixels, dest in device pixels.
    void BlendScaled(const ImageData& image, const RECT& source, const RECT& dest, uint8_t fade);

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int dpi_ = 96;
    RECT clip_ = {0, 0, 0, 0};
    std::vector<RECT> clipStack_;
};

}  // namespace uifw
