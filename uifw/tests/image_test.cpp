// Image decoding (PNG through stb_image, WebP through libwebp) and drawing
// with a source rectangle into a canvas, with the skin's own images.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "uifw/canvas.h"
#include "uifw/image_decoder.h"
#include "uifw/skin_source.h"

namespace uifw {
namespace {

// Loads the skin from zip resource 141 of the test executable itself.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        skin_ = SkinSource::FromZipResource(::GetModuleHandleW(nullptr), 141);
        ASSERT_NE(skin_, nullptr);
    }
    // EXPECT rather than ASSERT: a failed read or decode is reported and a default ImageData
    // returned, so the caller's own checks then fail too.
    ImageData load(const wchar_t* name) {
        std::vector<unsigned char> bytes;
        EXPECT_TRUE(skin_->Read(name, bytes)) << name;
        ImageData image;
        EXPECT_TRUE(DecodeImage(bytes.data(), bytes.size(), image)) << name;
        return image;
    }
    std::unique_ptr<SkinSource> skin_;
};

// Channels of a 0xAARRGGBB pixel.
uint32_t red(uint32_t px) {
    return (px >> 16) & 0xFF;
}
uint32_t green(uint32_t px) {
    return (px >> 8) & 0xFF;
}

TEST_F(ImageTest, DecodesTheSkinImagesAtTheirSizes) {
    const struct {
        const wchar_t* name;
        int width, height;
    } images[] = {{L"checkbtn.png", 36, 18},   {L"closebtn.png", 54, 18},       {L"installlog.png", 142, 60},
                  {L"lumoralogo.png", 20, 20}, {L"normaltwobtn.png", 160, 200}, {L"edit.png", 264, 30},
                  {L"setup.webp", 580, 1100}};
    for (const auto& expected : images) {
        const ImageData image = load(expected.name);
        EXPECT_EQ(image.width, expected.width) << expected.name;
        EXPECT_EQ(image.height, expected.height) << expected.name;
        // One uint32 per pixel, so the size is width × height.
        EXPECT_EQ(image.pixels.size(), static_cast<size_t>(expected.width) * expected.height) << expected.name;
    }
    // Transparent corners of a PNG decode as fully transparent.
    const ImageData check = load(L"checkbtn.png");
    // Alpha is the top byte of each pixel.
    EXPECT_EQ(check.pixels[0] >> 24, 0u);
    EXPECT_TRUE(check.hasAlpha);
}

// The WebP is a vertical strip of five 580×220 frames (5 × 220 = 1100).
TEST_F(ImageTest, DrawsAFrameOfTheStripThroughItsSourceRectangle) {
    const ImageData strip = load(L"setup.webp");
    ASSERT_EQ(strip.height, 1100);
    for (int frame = 0; frame < 5; ++frame) {
        Canvas canvas;
        ASSERT_TRUE(canvas.Resize(600, 240));
        canvas.FillRect({0, 0, 600, 240}, 0xFFFFFFFF);
        // Frame 2, for example, is rows 440 to 660.
        const RECT source = {0, frame * 220, 580, frame * 220 + 220};
        // The destination is the source's size, so each pixel must copy exactly.
        canvas.DrawImage(strip, source, {10, 10, 590, 230}, {0, 0, 0, 0});
        int differing = 0;
        // Every third pixel in each direction keeps the check short.
        for (int y = 0; y < 220; y += 3) {
            for (int x = 0; x < 580; x += 3) {
                // PixelAt gives RGB without alpha, hence the 0xFFFFFF mask.
                const uint32_t expected = strip.pixels[static_cast<size_t>(frame * 220 + y) * 580 + x] & 0xFFFFFF;
                if (canvas.PixelAt(10 + x, 10 + y) != expected) ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "frame " << frame;
        // Outside the destination nothing was drawn.
        EXPECT_EQ(canvas.PixelAt(5, 5), 0xFFFFFFu);
        EXPECT_EQ(canvas.PixelAt(595, 235), 0xFFFFFFu);
    }
}

TEST_F(ImageTest, BlendsThePartOfAnImageWithAlpha) {
    const ImageData check = load(L"checkbtn.png");
    Canvas canvas;
    ASSERT_TRUE(canvas.Resize(40, 20));
    canvas.FillRect({0, 0, 40, 20}, 0xFFFFFFFF);
    // checkbtn.png holds two 18×18 states side by side: the right half selected, the left
    // unselected.
    canvas.DrawImage(check, {18, 0, 36, 18}, {0, 0, 18, 18}, {0, 0, 0, 0});  // selected: red box
    canvas.DrawImage(check, {0, 0, 18, 18}, {20, 0, 38, 18}, {0, 0, 0, 0});  // unselected: white box
    const uint32_t selected = canvas.PixelAt(8, 4);
    EXPECT_GT(red(selected), 200u);
    EXPECT_LT(green(selected), 120u);
    EXPECT_EQ(canvas.PixelAt(26, 6), 0xFFFFFFu);  // inside the white box
    EXPECT_EQ(canvas.PixelAt(0, 0), 0xFFFFFFu);   // transparent corner over white
    EXPECT_LT(red(canvas.PixelAt(22, 9)), 230u);  // the grey frame
    // A source outside the image draws nothing.
    Canvas untouched;
    ASSERT_TRUE(untouched.Resize(20, 20));
    untouched.FillRect({0, 0, 20, 20}, 0xFFFFFFFF);
    // From x 30 to 50, the source lies mostly past the image's 36-pixel width.
    untouched.DrawImage(check, {30, 0, 50, 18}, {0, 0, 20, 20}, {0, 0, 0, 0});
    EXPECT_EQ(untouched.PixelAt(10, 10), 0xFFFFFFu);
}

TEST_F(ImageTest, NinePatchKeepsCornersAndStretchesTheMiddle) {
    const ImageData button = load(L"normaltwobtn.png");
    Canvas canvas;
    ASSERT_TRUE(canvas.Resize(600, 20));
    canvas.FillRect({0, 0, 600, 20}, 0xFFFFFFFF);
    // The top 160×50 of the button image, 5-pixel margins kept fixed while the middle stretches to
    // 580×10.
    canvas.DrawImage(button, {0, 0, 160, 50}, {0, 0, 580, 10}, {5, 5, 5, 5});
    EXPECT_EQ(canvas.PixelAt(0, 0), 0xFFFFFFu);  // rounded corner stays transparent
    EXPECT_GT(red(canvas.PixelAt(290, 5)), 200u);
    EXPECT_LT(green(canvas.PixelAt(290, 5)), 130u);
    EXPECT_EQ(canvas.PixelAt(590, 5), 0xFFFFFFu);
}

TEST(ImageDecodeTest, RefusesDamagedImages) {
    std::unique_ptr<SkinSource> skin = SkinSource::FromZipResource(::GetModuleHandleW(nullptr), 141);
    ASSERT_NE(skin, nullptr);
    for (const wchar_t* name : {L"installlog.png", L"setup.webp"}) {
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(skin->Read(name, bytes));
        // Cuts from empty through the first header bytes to half and three quarters; every one
        // must fail and leave pixels empty.
        for (size_t cut : {size_t{0}, size_t{8}, size_t{12}, size_t{40}, bytes.size() / 2, bytes.size() * 3 / 4}) {
            std::vector<unsigned char> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            ImageData image;
            EXPECT_FALSE(DecodeImage(part.data(), part.size(), image)) << "cut " << cut;
            EXPECT_TRUE(image.pixels.empty());
        }
    }
    // A PNG header announcing 20000×20000 pixels is refused before any allocation.
    const unsigned char huge[] = {0x89, 'P',  'N',  'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                                  0,    0x4E, 0x20, 0,   0,    0x4E, 0x20, 8,    6, 0, 0, 0,  0,   0,   0,   0};
    ImageData hugeImage;
    EXPECT_FALSE(DecodeImage(huge, sizeof(huge), hugeImage));
    // Text with no image signature is refused.
    const unsigned char text[] = "<Window/>";
    ImageData image;
    EXPECT_FALSE(DecodeImage(text, sizeof(text), image));
    // A null pointer with size 0 is refused as well.
    EXPECT_FALSE(DecodeImage(nullptr, 0, image));
}

}  // namespace
}  // namespace uifw
