/*
 * Keeps a 32-bit top-down DIB section selected into a memory DC and draws into it. Fills, frames
 * and images are blended straight into its premultiplied ARGB pixels, while text goes through GDI
 * on the same DC. Rectangles in layout units are scaled to device pixels by ToDevice at the
 * current DPI, and the Device variants take pixels that are already scaled. A clip stack limits
 * both paths: the pixel loops intersect with clip_, and ApplyGdiClip copies it onto the DC for
 * GDI. Resize must succeed before anything is drawn.
 */
#include "uifw/canvas.h"

#include <algorithm>

#include "uifw/dpi.h"
#include "uifw/image_decoder.h"
#include "uifw/resample.h"

namespace uifw {

namespace {

// Blends premultiplied src over dst (both 0xAARRGGBB).
inline uint32_t blendOver(uint32_t dst, uint32_t src) {
    const uint32_t a = src >> 24;
    // Source-over for premultiplied pixels: each destination channel is scaled by (255 - a) and
    // the source is added. Full opacity and full transparency take shortcuts.
    if (a == 255) return src;
    if (a == 0) return dst;
    const uint32_t inv = 255 - a;
    // Red and blue share one 32-bit multiply because the 0x00FF00FF mask leaves eight spare bits
    // above each of them. Adding 0x80 rounds before the shift, which divides by 256 in place of
    // 255.
    const uint32_t rb = (((dst & 0x00FF00FF) * inv + 0x00800080) >> 8) & 0x00FF00FF;
    const uint32_t g = (((dst & 0x0000FF00) * inv + 0x00008000) >> 8) & 0x0000FF00;
    // The alpha byte is forced to 0xFF, so every pixel this writes is opaque.
    return (src & 0x00FFFFFF) + rb + g + 0xFF000000u;
}

// Multiplies all four premultiplied channels by fade/256, and fade 255 returns the pixel
// unchanged. Alpha and green are shifted down into the 0x00FF00FF lanes, multiplied, and land back
// in place under the 0xFF00FF00 mask; fade 128 roughly halves each channel.
inline uint32_t scaleAlpha(uint32_t px, uint32_t fade) {
    if (fade == 255) return px;
    const uint32_t rb = ((px & 0x00FF00FF) * fade >> 8) & 0x00FF00FF;
    const uint32_t ag = ((px >> 8) & 0x00FF00FF) * fade & 0xFF00FF00;
    return ag | rb;
}

// Straight colour to premultiplied: 0x80FF0000 becomes 0x80800000, because 255*128/255 = 128.
uint32_t premultipliedColor(uint32_t argb) {
    const uint32_t a = argb >> 24;
    const uint32_t r = ((argb >> 16) & 0xFF) * a / 255;
    const uint32_t g = ((argb >> 8) & 0xFF) * a / 255;
    const uint32_t b = (argb & 0xFF) * a / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

RECT scaledRect(const RECT& rc, int factor) {
    return {rc.left * factor, rc.top * factor, rc.right * factor, rc.bottom * factor};
}

RECT intersect(const RECT& a, const RECT& b) {
    RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    // An empty intersection is given zero width or height instead of a negative one, so callers
    // only need to test right <= left.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

}  // namespace

Canvas::~Canvas() {
    if (dc_) {
        ::SelectObject(dc_, oldBitmap_);
        ::DeleteDC(dc_);
    }
    if (bitmap_) ::DeleteObject(bitmap_);
}

bool Canvas::Resize(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // The same size keeps the existing bitmap. If CreateDIBSection fails, the previous bitmap and
    // size stay in place.
    if (width == width_ && height == height_ && bits_) return true;
    if (!dc_) {
        dc_ = ::CreateCompatibleDC(nullptr);
        if (!dc_) return false;
        ::SetBkMode(dc_, TRANSPARENT);
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return false;
    HGDIOBJ previous = ::SelectObject(dc_, bitmap);
    // The DC's original bitmap is saved only on the first selection, so that the destructor can
    // put it back before DeleteDC; later resizes just delete the previous DIB once the new one is
    // selected.
    if (bitmap_) {
        ::DeleteObject(bitmap_);
    } else {
        oldBitmap_ = previous;
    }
    bitmap_ = bitmap;
    bits_ = static_cast<uint32_t*>(bits);
    width_ = width;
    height_ = height;
    // Resizing resets the clip to the whole canvas and drops pushed clips, so a PopClip made after
    // a Resize does nothing.
    clipStack_.clear();
    clip_ = {0, 0, width, height};
    ApplyGdiClip();
    return true;
}

void Canvas::SetDpi(int dpi) {
    // A DPI of zero or less falls back to kLayoutDpi.
    dpi_ = dpi > 0 ? dpi : kLayoutDpi;
}

RECT Canvas::ToDevice(const RECT& layout) const {
    return {ScaleToDpi(layout.left, dpi_), ScaleToDpi(layout.top, dpi_), ScaleToDpi(layout.right, dpi_),
            ScaleToDpi(layout.bottom, dpi_)};
}

uint32_t Canvas::PixelAt(int x, int y) const {
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    ::GdiFlush();
    // GdiFlush makes pending GDI drawing land first. The alpha byte is masked off, so the result
    // is 0x00RRGGBB, and coordinates outside the canvas give 0.
    return bits_[static_cast<size_t>(y) * width_ + x] & 0x00FFFFFF;
}

void Canvas::PushClip(const RECT& rc) {
    PushDeviceClip(ToDevice(rc));
}

void Canvas::PushDeviceClip(const RECT& device) {
    clipStack_.push_back(clip_);
    // Clips only shrink: each push intersects with the current clip and saves it for PopClip.
    clip_ = intersect(clip_, device);
    ApplyGdiClip();
}

void Canvas::PopClip() {
    // Extra pops are ignored, so the base clip of the whole canvas stays in place.
    if (clipStack_.empty()) return;
    clip_ = clipStack_.back();
    clipStack_.pop_back();
    ApplyGdiClip();
}

void Canvas::ApplyGdiClip() {
    if (!dc_) return;
    // SelectClipRgn copies the region into the DC, so the region can be deleted at once.
    HRGN region = ::CreateRectRgnIndirect(&clip_);
    ::SelectClipRgn(dc_, region);
    ::DeleteObject(region);
}

void Canvas::FillRect(const RECT& rc, uint32_t argb) {
    FillDevice(ToDevice(rc), argb);
}

void Canvas::FillDevice(const RECT& device, uint32_t argb) {
    // Fully transparent colours draw nothing.
    if (!bits_ || (argb >> 24) == 0) return;
    const RECT r = intersect(device, clip_);
    if (r.right <= r.left || r.bottom <= r.top) return;
    ::GdiFlush();
    const uint32_t src = premultipliedColor(argb);
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint32_t* row = bits_ + static_cast<size_t>(y) * width_;
        for (LONG x = r.left; x < r.right; ++x) row[x] = blendOver(row[x], src);
    }
}

void Canvas::FrameRect(const RECT& rc, uint32_t argb, int thickness) {
    if (thickness <= 0) return;
    const RECT d = ToDevice(rc);
    // The thickness scales with DPI but never drops below one pixel. The top and bottom strips
    // span the full width and the side strips fill only between them, so no corner pixel is
    // blended twice.
    const LONG t = std::max(1, ScaleToDpi(thickness, dpi_));
    FillDevice({d.left, d.top, d.right, d.top + t}, argb);
    FillDevice({d.left, d.bottom - t, d.right, d.bottom}, argb);
    FillDevice({d.left, d.top + t, d.left + t, d.bottom - t}, argb);
    FillDevice({d.right - t, d.top + t, d.right, d.bottom - t}, argb);
}

void Canvas::BlendScaled(const ImageData& image, const RECT& source, const RECT& dest, uint8_t fade) {
    const LONG sw = source.right - source.left, sh = source.bottom - source.top;
    const LONG dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const RECT r = intersect(dest, clip_);
    if (r.right <= r.left || r.bottom <= r.top) return;
    // At the same size, device pixel x takes source pixel source.left + (x - dest.left), offset by
    // the part that the clip cut away.
    if (sw == dw && sh == dh) {
        // At its own size: pixel for pixel.
        for (LONG y = r.top; y < r.bottom; ++y) {
            const uint32_t* srcRow =
                image.pixels.data() + static_cast<size_t>(source.top + y - dest.top) * image.width + source.left;
            uint32_t* row = bits_ + static_cast<size_t>(y) * width_;
            for (LONG x = r.left; x < r.right; ++x) row[x] = blendOver(row[x], scaleAlpha(srcRow[x - dest.left], fade));
        }
        return;
    }
    // AxisTaps gives, for each destination column and row inside the clipped range, the source
    // indices and weights to sum. xi and yi count from r, not from dest.
    const AxisTaps columns(source.left, sw, dw, r.left - dest.left, r.right - r.left);
    const AxisTaps rows(source.top, sh, dh, r.top - dest.top, r.bottom - r.top);
    for (LONG y = r.top; y < r.bottom; ++y) {
        uint32_t* row = bits_ + static_cast<size_t>(y) * width_;
        const int yi = static_cast<int>(y - r.top);
        for (LONG x = r.left; x < r.right; ++x) {
            const int xi = static_cast<int>(x - r.left);
            // Premultiplied channels filter without dark fringes at transparent edges.
            uint32_t a = 0, red = 0, green = 0, blue = 0;
            for (const ResampleTap* ty = rows.begin(yi); ty != rows.end(yi); ++ty) {
                const uint32_t* srcRow = image.pixels.data() + static_cast<size_t>(ty->source) * image.width;
                for (const ResampleTap* tx = columns.begin(xi); tx != columns.end(xi); ++tx) {
                    const uint32_t w = ty->weight * tx->weight;
                    const uint32_t px = srcRow[tx->source];
                    a += (px >> 24) * w;
                    red += ((px >> 16) & 0xFF) * w;
                    green += ((px >> 8) & 0xFF) * w;
                    blue += (px & 0xFF) * w;
                }
            }
            // Weights from the two axes multiply to a scale of kResampleOne squared, so each sum
            // gets half of that added, for rounding, before the shift.
            constexpr uint32_t kHalf = kResampleOne * kResampleOne / 2;
            constexpr uint32_t kShift = 16;  // log2(kResampleOne * kResampleOne)
            const uint32_t px = ((a + kHalf) >> kShift) << 24 | ((red + kHalf) >> kShift) << 16 |
                                ((green + kHalf) >> kShift) << 8 | ((blue + kHalf) >> kShift);
            row[x] = blendOver(row[x], scaleAlpha(px, fade));
        }
    }
}

void Canvas::DrawImage(const ImageData& image, const RECT& sourceIn, const RECT& destIn, const RECT& cornerIn,
                       uint8_t fade) {
    if (!bits_ || image.pixels.empty()) return;
    // image.scale converts source rectangles from layout units to image pixels, and a scale of
    // zero or less counts as 1.
    const int factor = image.scale > 0 ? image.scale : 1;
    // The source part must lie inside the image; anything else draws nothing.
    RECT source = scaledRect(sourceIn, factor);
    // An empty source rectangle selects the whole image.
    if (source.right <= source.left || source.bottom <= source.top) source = {0, 0, image.width, image.height};
    if (source.left < 0 || source.top < 0 || source.right > image.width || source.bottom > image.height) return;
    ::GdiFlush();

    const RECT dest = ToDevice(destIn);
    RECT corner = cornerIn;
    const LONG sw = source.right - source.left, sh = source.bottom - source.top;
    const LONG dw = destIn.right - destIn.left, dh = destIn.bottom - destIn.top;
    // The corners on an axis are dropped when, scaled to image pixels, they would cover the whole
    // source, or when in layout units they exceed the destination. For example, left and right
    // corners of 10 on a destination 15 wide turn off horizontal slicing.
    if ((corner.left + corner.right) * factor >= sw || corner.left + corner.right > dw) corner.left = corner.right = 0;
    if ((corner.top + corner.bottom) * factor >= sh || corner.top + corner.bottom > dh) corner.top = corner.bottom = 0;
    // With no corners left, the image is drawn as one stretched piece.
    if (corner.left == 0 && corner.top == 0 && corner.right == 0 && corner.bottom == 0) {
        BlendScaled(image, source, dest, fade);
        return;
    }
    const RECT sc = scaledRect(corner, factor);
    // sx and sy cut the source into three by three cells at the scaled corners. dx and dy cut the
    // destination: the outer lines come from dest and the inner lines from inner, each converted
    // by its own ToDevice.
    const LONG sx[4] = {source.left, source.left + sc.left, source.right - sc.right, source.right};
    const LONG sy[4] = {source.top, source.top + sc.top, source.bottom - sc.bottom, source.bottom};
    // The borders keep their layout size: mapped from the layout edges.
    const RECT inner = ToDevice({destIn.left + corner.left, destIn.top + corner.top, destIn.right - corner.right,
                                 destIn.bottom - corner.bottom});
    const LONG dx[4] = {dest.left, inner.left, inner.right, dest.right};
    const LONG dy[4] = {dest.top, inner.top, inner.bottom, dest.bottom};
    // Nine BlendScaled calls draw the corners, the edges stretched along one axis and the centre
    // stretched along both; BlendScaled skips any cell of zero size.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            BlendScaled(image, {sx[col], sy[row], sx[col + 1], sy[row + 1]},
                        {dx[col], dy[row], dx[col + 1], dy[row + 1]}, fade);
        }
    }
}

void Canvas::DrawText(const wchar_t* text, int length, const RECT& rcIn, HFONT font, uint32_t argb, UINT format) {
    // A length of -1 lets DrawTextW measure a null-terminated string, and only a length of 0 is
    // skipped.
    if (!dc_ || !text || length == 0) return;
    // A null font uses the stock DEFAULT_GUI_FONT, and the previous font is selected back
    // afterwards. Only the RGB bytes of argb reach SetTextColor; the alpha byte is ignored.
    HGDIOBJ oldFont = ::SelectObject(dc_, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetTextColor(dc_, RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF));
    // ToDevice scales the rectangle. DT_NOPREFIX is always added, so '&' is drawn as itself
    // instead of underlining the next character.
    RECT r = ToDevice(rcIn);
    ::DrawTextW(dc_, text, length, &r, format | DT_NOPREFIX);
    ::SelectObject(dc_, oldFont);
}
void Canvas::BlitTo(HDC target, const RECT& rc) {
    // GdiFlush finishes pending GDI work before the copy. The same device-pixel rectangle is
    // copied to the same coordinates on the target.
    if (!dc_ || !target) return;
    ::GdiFlush();
    ::BitBlt(target, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, dc_, rc.left, rc.top, SRCCOPY);
}

}  // namespace uifw
