// ShadowWindow: the soft shadow around a skinned window, drawn by a second,
// click-through popup that follows the window (position, size, visibility,
// z-order just below it).
//
// With desktop composition (the system reports it through dwmapi, loaded
// from System32 at run time) the shadow is a per-pixel-alpha layered window.
// Without it — Windows' basic themes, and Wine on an X server without a
// compositing manager, where per-pixel alpha would show as a dark block — the
// shadow is drawn opaque, pre-blended over a light background, and the
// window's region is cut to the pixels that carry visible shadow.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace uifw {

class ShadowWindow {
public:
    // size: width of the fade in pixels; offset: shift of the shadow from the
    // window; color: 0xAARRGGBB (the RGB part is used; strength is fixed);
    // corner: the window's round-corner ellipse.
    ShadowWindow(HWND target, int size, POINT offset, DWORD color, SIZE corner);
    ~ShadowWindow();
    ShadowWindow(const ShadowWindow&) = delete;
    ShadowWindow& operator=(const ShadowWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    // Follows the target window; call after it moved, resized, was shown or hidden.
    void Update();

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void Render(int width, int height);  // fills pixels_ (premultiplied)
    void PaintOpaque(HDC dc);

    HWND target_;
    HWND hwnd_ = nullptr;
    int size_;
    POINT offset_;
    DWORD color_;
    SIZE corner_;
    bool layered_ = false;
    SIZE rendered_ = {0, 0};
    std::vector<uint32_t> pixels_;
};

}  // namespace uifw
