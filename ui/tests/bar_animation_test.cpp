/*
 * Checks the bar animation steps. Widening from the start button's rectangle to the full bar takes
 * nine ticks, and narrowing back also takes nine, with top and bottom left alone. The frame index
 * cycles through five frames, and each frame's image text selects a 580-by-220 slice of setup.webp
 * stacked vertically.
 */
#include "ui/bar_animation.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumora {
namespace {

TEST(BarAnimationTest, ReleaseWidensNineTicksThenStops) {
    RECT bar = {222, 16, 382, 66};  // the start button's place
    int ticks = 0;
    while (widenBarStep(bar)) ++ticks;
    EXPECT_EQ(ticks, 9);
    EXPECT_EQ(bar.left, 42);
    EXPECT_EQ(bar.right - bar.left, 520);
    EXPECT_EQ(bar.top, 16);
    EXPECT_EQ(bar.bottom, 66);
}

TEST(BarAnimationTest, FinishNarrowsNineTicksBackToTheButton) {
    RECT bar = {42, 16, 562, 66};
    int ticks = 0;
    while (narrowBarStep(bar)) ++ticks;
    EXPECT_EQ(ticks, 9);
    EXPECT_EQ(bar.left, 222);
    EXPECT_EQ(bar.right - bar.left, 160);
    EXPECT_EQ(bar.top, 16);
}

TEST(BarAnimationTest, FramesRingAndTheirSourceRectangles) {
    std::vector<int> seen;
    int frame = 0;
    // frame is overwritten with each result, so every call starts from the previous frame and the
    // ring wraps from 4 to 0.
    for (int i = 0; i < 6; ++i) seen.push_back(frame = nextFrameIndex(frame));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(frameImageText(0), L"file='setup.webp' source='0,0,580,220'");
    EXPECT_EQ(frameImageText(4), L"file='setup.webp' source='0,880,580,1100'");
}

}  // namespace
}  // namespace lumora
