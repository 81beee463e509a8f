// Display scale: layout units to device pixels, the filter weights images are
// scaled with, a canvas at 192 DPI, and the installer's window moved to a
// 144-DPI display (WM_DPICHANGED): its size, limits, fonts, images, painting
// and mouse all follow, while the controls keep their layout places.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "uifw/canvas.h"
#include "uifw/dpi.h"
#include "uifw/image_decoder.h"
#include "uifw/resample.h"
#include "uifw/tests/test_window.h"
#include "uifw/uifw.h"

namespace uifw {
namespace {

using test_support::pumpFor;

TEST(DpiArithmeticTest, LayoutUnitsToDevicePixelsAndBack) {
    const struct {
        int units, dpi, device;
    } scaled[] = {{600, 96, 600}, {600, 144, 900}, {380, 144, 570}, {600, 192, 1200}, {380, 192, 760},
                  {3, 144, 5},    {1, 120, 1},     {428, 144, 642}, {-1, 144, -2},    {0, 192, 0}};
    for (const auto& c : scaled) EXPECT_EQ(ScaleToDpi(c.units, c.dpi), c.device) << c.units << " at " << c.dpi;
    const struct {
        int device, dpi, floor, ceil;
    } unscaled[] = {{900, 144, 600, 600}, {899, 144, 599, 600}, {1, 144, 0, 1}, {-1, 144, -1, 0}, {761, 192, 380, 381}};
    for (const auto& c : unscaled) {
        EXPECT_EQ(UnscaleFromDpi(c.device, c.dpi), c.floor) << c.device << " at " << c.dpi;
        EXPECT_EQ(UnscaleFromDpiCeil(c.device, c.dpi), c.ceil) << c.device << " at " << c.dpi;
    }
}

std::vector<std::vector<ResampleTap>> tapsOf(int start, int length, int dest) {
    const AxisTaps taps(start, length, dest, 0, dest);
    std::vector<std::vector<ResampleTap>> all;
    for (int i = 0; i < dest; ++i) all.emplace_back(taps.begin(i), taps.end(i));
    return all;
}

TEST(ResampleTest, WeightsForTheSameSizeReducingAndEnlarging) {
    auto expect = [](const std::vector<std::vector<ResampleTap>>& got,
                     const std::vector<std::vector<std::pair<int, uint32_t>>>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t d = 0; d < want.size(); ++d) {
            ASSERT_EQ(got[d].size(), want[d].size()) << "pixel " << d;
            for (size_t k = 0; k < want[d].size(); ++k) {
                EXPECT_EQ(got[d][k].source, want[d][k].first) << "pixel " << d;
                EXPECT_EQ(got[d][k].weight, want[d][k].second) << "pixel " << d;
            }
        }
    };
    expect(tapsOf(5, 3, 3), {{{5, 256}}, {{6, 256}}, {{7, 256}}});          // own size: one to one
    expect(tapsOf(0, 4, 2), {{{0, 128}, {1, 128}}, {{2, 128}, {3, 128}}});  // half: pairs averaged
    expect(tapsOf(0, 3, 2), {{{0, 171}, {1, 85}}, {{1, 85}, {2, 171}}});    // 2x image at 150 %
    expect(tapsOf(0, 2, 4), {{{0, 256}}, {{0, 192}, {1, 64}}, {{0, 64}, {1, 192}}, {{1, 256}}});  // doubled
}

TEST(ResampleTest, TapsStayInsideThePartAndAlwaysAddUp) {
    for (int length = 1; length <= 9; ++length) {
        for (int dest = 1; dest <= 23; ++dest) {
            for (const auto& pixel : tapsOf(100, length, dest)) {
                uint32_t sum = 0;
                for (const ResampleTap& tap : pixel) {
                    EXPECT_GE(tap.source, 100);
                    EXPECT_LT(tap.source, 100 + length);
                    sum += tap.weight;
                }
                EXPECT_EQ(sum, kResampleOne) << length << " to " << dest;
            }
        }
    }
}

ImageData checkerboard(int size, int scale) {
    ImageData image;
    image.width = image.height = size;
    image.scale = scale;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) image.pixels.push_back((x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    }
    return image;
}

TEST(CanvasScaleTest, LayoutRectanglesLandOnDevicePixels) {
    Canvas canvas;
    ASSERT_TRUE(canvas.Resize(40, 40));
    canvas.SetDpi(192);
    canvas.FillRect({0, 0, 20, 20}, 0xFFFFFFFF);
    canvas.FillRect({1, 1, 3, 3}, 0xFFFF0000);
    EXPECT_EQ(canvas.PixelAt(1, 1), 0xFFFFFFu);
    EXPECT_EQ(canvas.PixelAt(2, 2), 0xFF0000u);
    EXPECT_EQ(canvas.PixelAt(5, 5), 0xFF0000u);
    EXPECT_EQ(canvas.PixelAt(6, 6), 0xFFFFFFu);
    // A frame one unit thick is two device pixels thick.
    canvas.FrameRect({5, 5, 15, 15}, 0xFF0000FF, 1);
    EXPECT_EQ(canvas.PixelAt(10, 15), 0x0000FFu);
    EXPECT_EQ(canvas.PixelAt(11, 15), 0x0000FFu);
    EXPECT_EQ(canvas.PixelAt(12, 15), 0xFFFFFFu);
    // Clip in layout units too.
    canvas.PushClip({0, 0, 4, 4});
    canvas.FillRect({0, 0, 20, 20}, 0xFF00FF00);
    canvas.PopClip();
    EXPECT_EQ(canvas.PixelAt(7, 7), 0x00FF00u);
    EXPECT_EQ(canvas.PixelAt(8, 8), 0xFFFFFFu);
}

TEST(CanvasScaleTest, DoubleImagesAreDrawnPixelForPixelAt192AndFilteredAt96) {
    const ImageData board = checkerboard(8, 2);  // 4x4 layout units
    Canvas canvas;
    ASSERT_TRUE(canvas.Resize(16, 16));
    canvas.SetDpi(192);
    canvas.FillRect({0, 0, 8, 8}, 0xFFFFFFFF);
    canvas.DrawImage(board, {0, 0, 0, 0}, {2, 2, 6, 6}, {0, 0, 0, 0});
    int exact = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) exact += canvas.PixelAt(4 + x, 4 + y) == (board.pixels[y * 8 + x] & 0xFFFFFF);
    }
    EXPECT_EQ(exact, 64);

    // At 96 DPI every device pixel covers four image pixels, two black and
    // two white: an even grey, not the black or white a nearest pick gives.
    canvas.SetDpi(96);
    canvas.FillRect({0, 0, 16, 16}, 0xFFFFFFFF);
    canvas.DrawImage(board, {0, 0, 0, 0}, {0, 0, 4, 4}, {0, 0, 0, 0});
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint32_t px = canvas.PixelAt(x, y);
            EXPECT_NEAR(static_cast<int>(px & 0xFF), 128, 1) << x << "," << y;
        }
    }
}

class DisplayScaleTest : public test_support::SkinWindowTest {
protected:
    // What the system sends when the window moves to a display of that DPI.
    void moveToDpi(int dpi) {
        RECT now;
        ::GetWindowRect(window_->GetHWND(), &now);
        const SIZE layout = window_->pm().GetInitSize();
        RECT suggested = {now.left, now.top, now.left + ScaleToDpi(layout.cx, dpi),
                          now.top + ScaleToDpi(layout.cy, dpi)};
        ::SendMessageW(window_->GetHWND(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        pumpFor(50);
        window_->pm().UpdateLayout();
    }
    SIZE windowSize() {
        RECT rc;
        ::GetWindowRect(window_->GetHWND(), &rc);
        return {rc.right - rc.left, rc.bottom - rc.top};
    }
    POINT deviceCentre(const wchar_t* name) {
        const RECT rc = window_->pm().ToDevice(find(name)->GetPos());
        return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
};

TEST_F(DisplayScaleTest, TheWindowTakesTheNewDpiAndTheSuggestedRectangle) {
    CPaintManagerUI& pm = window_->pm();
    EXPECT_EQ(pm.GetDpi(), 96);  // the test prefix's display
    const RECT startAt96 = find(L"starinstallbtn")->GetPos();
    RECT before;
    ::GetWindowRect(window_->GetHWND(), &before);

    moveToDpi(144);
    EXPECT_EQ(pm.GetDpi(), 144);
    EXPECT_EQ(windowSize().cx, 900);
    EXPECT_EQ(windowSize().cy, 570);
    RECT after;
    ::GetWindowRect(window_->GetHWND(), &after);
    EXPECT_EQ(after.left, before.left);  // the suggested place
    EXPECT_EQ(after.top, before.top);
    // The layout is unchanged; only its device pixels grow.
    const RECT start = find(L"starinstallbtn")->GetPos();
    EXPECT_TRUE(::EqualRect(&start, &startAt96));
    const RECT device = pm.ToDevice(start);
    EXPECT_EQ(device.right - device.left, 240);
    EXPECT_EQ(device.bottom - device.top, 75);
    // Size limits at the new DPI.
    MINMAXINFO limits = {};
    ::SendMessageW(window_->GetHWND(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 900);
    EXPECT_EQ(limits.ptMinTrackSize.y, 570);
    EXPECT_EQ(limits.ptMaxTrackSize.y, 642);
    // Fonts made for 144 DPI: font 2 is 22 units, 33 device pixels.
    LOGFONTW font = {};
    ASSERT_NE(::GetObjectW(pm.GetFont(2), sizeof(font), &font), 0);
    EXPECT_EQ(font.lfHeight, -33);
    // Images from the skin's double copies.
    const ImageData* logo = pm.GetImage(L"lumoralogo.png");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->scale, 2);
    EXPECT_EQ(logo->width, 40);

    moveToDpi(96);
    EXPECT_EQ(windowSize().cx, 600);
    EXPECT_EQ(windowSize().cy, 380);
    EXPECT_EQ(pm.GetImage(L"lumoralogo.png")->scale, 1);
    ASSERT_NE(::GetObjectW(pm.GetFont(2), sizeof(font), &font), 0);
    EXPECT_EQ(font.lfHeight, -22);
}

TEST_F(DisplayScaleTest, PaintingHitTestAndMouseAtTheNewDpi) {
    moveToDpi(144);
    HWND hwnd = window_->GetHWND();
    find(L"starinstallbtn")->SetEnabled(true);
    Canvas canvas;
    ASSERT_TRUE(canvas.Resize(900, 570));
    window_->pm().PaintTo(canvas);
    // The start button's red fills its scaled rectangle; white just outside.
    const RECT start = window_->pm().ToDevice(find(L"starinstallbtn")->GetPos());
    const uint32_t inside = canvas.PixelAt(start.left + 12, (start.top + start.bottom) / 2);
    EXPECT_GT((inside >> 16) & 0xFF, 200u);
    EXPECT_LT((inside >> 8) & 0xFF, 130u);
    EXPECT_EQ(canvas.PixelAt(start.left - 2, (start.top + start.bottom) / 2), 0xFFFFFFu);
    EXPECT_EQ(canvas.PixelAt(start.right + 1, (start.top + start.bottom) / 2), 0xFFFFFFu);

    // Hit test and clicks take device pixels.
    auto hit = [hwnd](POINT pt) {
        ::ClientToScreen(hwnd, &pt);
        return ::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    };
    EXPECT_EQ(hit(deviceCentre(L"closebtn")), HTCLIENT);
    EXPECT_EQ(hit(deviceCentre(L"titletext")), HTCAPTION);
    const POINT option = deviceCentre(L"hantbtn");
    EXPECT_GT(option.y, 380);  // below the 96-DPI window: found only when scaled back
    const LPARAM at = MAKELPARAM(option.x, option.y);
    ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(window_->pm().FindControlAs<COptionUI>(L"hantbtn")->IsSelected());
}

}  // namespace
}  // namespace uifw
