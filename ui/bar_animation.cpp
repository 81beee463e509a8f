/*
 * Stepping and frame helpers for the progress animations: bar edges move 20 pixels per call until
 * a bound stops them, and frames cycle through a vertical image strip.
 */
#include "ui/bar_animation.h"

#include "support/text.h"

namespace lumora {
namespace {
constexpr LONG kStep = 20;
constexpr LONG kLeftmostEdge = 26;
constexpr LONG kButtonWidth = 160;
constexpr int kFrameCount = 5;
constexpr int kFrameHeight = 220;
}  // namespace

bool widenBarStep(RECT& bar) {
    if (bar.left - kStep < kLeftmostEdge) return false;
    bar.left -= kStep;
    bar.right += kStep;
    return true;
}

bool narrowBarStep(RECT& bar) {
    if (bar.right - bar.left <= kButtonWidth) return false;
    bar.left += kStep;
    bar.right -= kStep;
    return true;
}

int nextFrameIndex(int frameIndex) {
    const int next = frameIndex + 1;
    // Negative or past-the-end input also restarts at 0: 4 gives 5, which wraps to 0.
    return (next >= kFrameCount || next < 0) ? 0 : next;
}

std::wstring frameImageText(int frameIndex) {
    const int top = frameIndex * kFrameHeight;
    return formatWide(L"file='setup.webp' source='0,%d,580,%d'", top, top + kFrameHeight);
}

}  // namespace lumora
