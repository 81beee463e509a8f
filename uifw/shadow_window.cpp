/*
 * ShadowWindow keeps a popup window just behind a target window and paints a soft shadow into it.
 * The constructor decides once, from DWM composition, whether the popup is a per-pixel-alpha
 * layered window. It then creates the popup and passes `this` along for WindowProc to store.
 * Update, called after the target changes, places the popup around the target and recomputes the
 * premultiplied pixels_ only when the size changes. It then pushes them with UpdateLayeredWindow,
 * or cuts a window region and lets WM_PAINT draw them through PaintOpaque.
 */
#include "uifw/shadow_window.h"

#include <algorithm>
#include <cmath>

#include "uifw/handle_owner.h"
#include "uifw/paint_manager.h"
#include "uifw/system_dll.h"

namespace uifw {

namespace {

// The class is registered only once per process; later objects find it through GetClassInfoExW.
const wchar_t kClassName[] = L"UifwShadow";
// Shadow strength next to the window, out of 255.
constexpr double kStrength = 110.0;
// Drawn opaque, only the pixels at least this strong are shown: fainter ones
// would read as a light halo on a dark desktop.
constexpr uint32_t kOpaqueThreshold = 24;

bool compositionEnabled() {
    // A function-local static, so the DLL is loaded on the first call only.
    static const HMODULE dwm = LoadSystemDll(L"dwmapi.dll");  // kept for the process
    if (!dwm) return false;
    BOOL enabled = FALSE;
    using IsEnabled = HRESULT(WINAPI*)(BOOL*);
    auto isEnabled =
        reinterpret_cast<IsEnabled>(reinterpret_cast<void*>(::GetProcAddress(dwm, "DwmIsCompositionEnabled")));
    // False when the DLL or the export is missing, when the call fails, or when composition is
    // off.
    return isEnabled && SUCCEEDED(isEnabled(&enabled)) && enabled;
}

}  // namespace

ShadowWindow::ShadowWindow(HWND target, int size, POINT offset, DWORD color, SIZE corner)
    : target_(target), size_(size), offset_(offset), color_(color), corner_(corner) {
    // With no target or no fade width, no popup is created; hwnd_ stays null and Update does
    // nothing.
    if (!target_ || size_ <= 0) return;
    // Decided once, for the life of this object.
    layered_ = compositionEnabled();
    HINSTANCE instance = CPaintManagerUI::GetInstance();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (!::GetClassInfoExW(instance, kClassName, &wc)) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &ShadowWindow::WindowProc;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        ::RegisterClassExW(&wc);
    }
    // Tool window keeps the popup off the taskbar; no-activate and transparent keep clicks and
    // focus away from it. The layered style is used only with composition.
    const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TRANSPARENT | (layered_ ? WS_EX_LAYERED : 0);
    // Created with zero size and hidden; Update sizes and shows it. `this` reaches WindowProc as
    // lpCreateParams.
    hwnd_ = ::CreateWindowExW(exStyle, kClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, this);
}

ShadowWindow::~ShadowWindow() {
    if (hwnd_) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        ::DestroyWindow(hwnd_);
    }
}

void ShadowWindow::Render(int width, int height) {
    rendered_ = {width, height};
    // Starts fully transparent; the count is computed in size_t.
    pixels_.assign(static_cast<size_t>(width) * height, 0);
    // The shadow body: the target's rectangle shifted by the offset.
    const double left = size_, top = size_, right = width - size_, bottom = height - size_;
    const double radius = std::max(corner_.cx, corner_.cy) / 2.0;
    // Only the RGB bytes of color_ are used; strength comes from kStrength.
    const uint32_t r = (color_ >> 16) & 0xFF, g = (color_ >> 8) & 0xFF, b = color_ & 0xFF;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Distances are measured from pixel centres.
            const double px = x + 0.5, py = y + 0.5;
            // Distance outside the body's rounded rectangle.
            const double dx = std::max({left + radius - px, 0.0, px - (right - radius)});
            const double dy = std::max({top + radius - py, 0.0, py - (bottom - radius)});
            // dx and dy measure how far the point lies past the body shrunk by radius. Subtracting
            // radius gives the distance outside the rounded outline, which is 0 or less inside it.
            const double d = std::sqrt(dx * dx + dy * dy) - radius;
            // Strength falls linearly to zero over size_ + 0.5 pixels and is then squared for a
            // softer tail. With size 10 and d 5.25: 1 - 5.25/10.5 = 0.5, squared 0.25, so a = 110
            // * 0.25 + 0.5 = 28 after truncation.
            double fade = d <= 0 ? 1.0 : std::max(0.0, 1.0 - d / (size_ + 0.5));
            fade *= fade;
            const uint32_t a = static_cast<uint32_t>(kStrength * fade + 0.5);
            // Premultiplied ARGB: each colour channel is scaled by a/255.
            pixels_[static_cast<size_t>(y) * width + x] =
                (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
        }
    }
}

void ShadowWindow::Update() {
    if (!hwnd_ || !::IsWindow(target_)) return;
    // The popup is hidden but rendered_ is kept, so showing it again at the same size does not
    // re-render.
    if (!::IsWindowVisible(target_) || ::IsIconic(target_)) {
        ::ShowWindow(hwnd_, SW_HIDE);
        return;
    }
    RECT rc;
    ::GetWindowRect(target_, &rc);
    const int width = (rc.right - rc.left) + 2 * size_;
    const int height = (rc.bottom - rc.top) + 2 * size_;
    // Example: a 400x300 target at (100,100) with size 10 and offset (0,4) gives a 420x320 popup
    // at (90,94).
    const int x = rc.left + offset_.x - size_, y = rc.top + offset_.y - size_;
    // A pure move reuses pixels_ and only repositions the window.
    const bool resized = rendered_.cx != width || rendered_.cy != height;
    if (resized) Render(width, height);

    if (layered_) {
        // The layered bitmap is only pushed again after a resize; moves go through SetWindowPos
        // below.
        if (resized) {
            HDC screen = ::GetDC(nullptr);
            UniqueMemoryDc dc(::CreateCompatibleDC(screen));
            BITMAPINFO info = {};
            info.bmiHeader.biSize = sizeof(info.bmiHeader);
            info.bmiHeader.biWidth = width;
            // A negative height gives a top-down DIB whose rows match pixels_.
            info.bmiHeader.biHeight = -height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            void* bits = nullptr;
            UniqueBitmap bitmap(::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
            if (bitmap.valid() && dc.valid()) {
                // Copied unchanged, because AC_SRC_ALPHA expects premultiplied pixels.
                std::copy(pixels_.begin(), pixels_.end(), static_cast<uint32_t*>(bits));
                HGDIOBJ old = ::SelectObject(dc.get(), bitmap.get());
                POINT source = {0, 0}, position = {x, y};
                SIZE extent = {width, height};
                // Constant alpha 255, so only the per-pixel alpha applies.
                BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
                ::UpdateLayeredWindow(hwnd_, screen, &position, &extent, dc.get(), &source, 0, &blend, ULW_ALPHA);
                ::SelectObject(dc.get(), old);
            }
            ::ReleaseDC(nullptr, screen);
        }
    } else if (resized) {
        // Region: the pixels with visible shadow, less the target itself
        // except its cut-off round corners (the shadow shows through there).
        std::vector<RECT> runs;
        // The target's rectangle in popup coordinates: the popup origin is the target origin
        // shifted by offset_ - size_. With size 10 and offset (0,4), the hole starts at (10,6).
        const RECT hole = {size_ - offset_.x, size_ - offset_.y, size_ - offset_.x + (rc.right - rc.left),
                           size_ - offset_.y + (rc.bottom - rc.top)};
        // Within this many pixels of two edges at once, hole pixels stay in the region, so the
        // shadow shows through the target's cut-off corners.
        const LONG cornerZone = (std::max(corner_.cx, corner_.cy) + 1) / 2;
        auto inHole = [&](LONG col, LONG row) {
            const POINT p = {col, row};
            if (!::PtInRect(&hole, p)) return false;
            const bool nearX = col < hole.left + cornerZone || col >= hole.right - cornerZone;
            const bool nearY = row < hole.top + cornerZone || row >= hole.bottom - cornerZone;
            return !(nearX && nearY);
        };
        for (int row = 0; row < height; ++row) {
            int start = -1;
            // Running col up to width closes a run that reaches the end of the row.
            for (int col = 0; col <= width; ++col) {
                const bool on = col < width &&
                                (pixels_[static_cast<size_t>(row) * width + col] >> 24) >= kOpaqueThreshold &&
                                !inHole(col, row);
                if (on && start < 0) start = col;
                if (!on && start >= 0) {
                    // Each run becomes one rectangle one row high.
                    runs.push_back({start, row, col, row + 1});
                    start = -1;
                }
            }
        }
        // The RGNDATA is built by hand: the header, then the rectangles.
        std::vector<unsigned char> buffer(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
        auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
        data->rdh.dwSize = sizeof(RGNDATAHEADER);
        data->rdh.iType = RDH_RECTANGLES;
        data->rdh.nCount = static_cast<DWORD>(runs.size());
        data->rdh.nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
        data->rdh.rcBound = {0, 0, width, height};
        std::copy(runs.begin(), runs.end(), reinterpret_cast<RECT*>(data->Buffer));
        HRGN region = ::ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), data);
        if (region && !::SetWindowRgn(hwnd_, region, FALSE)) ::DeleteObject(region);  // the window owns it on success
    }
    ::SetWindowPos(hwnd_, target_, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The opaque popup is only repainted after a resize; WM_PAINT then calls PaintOpaque.
    if (!layered_ && resized) ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void ShadowWindow::PaintOpaque(HDC dc) {
    const int width = rendered_.cx, height = rendered_.cy;
    // Nothing is drawn before the first Render.
    if (width <= 0 || height <= 0) return;
    // Pre-blend over white: the shadow as it shows on a light desktop.
    std::vector<uint32_t> opaque(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); ++i) {
        // Compositing premultiplied colour over white is c + (255 - a). Because c never exceeds a,
        // no channel passes 255: black at a = 110 gives grey 145.
        const uint32_t px = pixels_[i], inv = 255 - (px >> 24);
        opaque[i] = (((px >> 16) & 0xFF) + inv) << 16 | (((px >> 8) & 0xFF) + inv) << 8 | ((px & 0xFF) + inv);
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A top-down DIB, as in the layered path.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    ::SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, opaque.data(), &info, DIB_RGB_COLORS);
}

LRESULT CALLBACK ShadowWindow::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE arrives before CreateWindowExW returns, so the pointer is stored before any
    // later message.
    if (uMsg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // self is null before WM_NCCREATE and after the destructor clears it.
    auto* self = reinterpret_cast<ShadowWindow*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    switch (uMsg) {
        case WM_NCHITTEST:
            // Hit tests fall through to whatever lies under the shadow.
            return HTTRANSPARENT;
        case WM_MOUSEACTIVATE:
            // Clicking the shadow never activates it.
            return MA_NOACTIVATE;
        case WM_ERASEBKGND:
            // Skipping the erase avoids a flash, since PaintOpaque covers the whole bitmap.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(hWnd, &ps);
            // Layered windows get their content from UpdateLayeredWindow, so here WM_PAINT only
            // validates.
            if (self && !self->layered_) self->PaintOpaque(dc);
            ::EndPaint(hWnd, &ps);
            return 0;
        }
        default:
            return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}

}  // namespace uifw
