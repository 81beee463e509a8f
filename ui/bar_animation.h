// Geometry and image steps of the progress animations.
//
// The small progress bar of update mode grows from the start button's place
// (left 222, width 160) by 20 pixels on each side per release tick and shrinks
// back per finish tick. The progress page shows one of five 580x220 frames of
// the strip setup.webp at a time.
#pragma once

#include <windows.h>

#include <string>

namespace lumora {

// One release tick: when left - 20 is at least 26, moves the edges out by 20
// and returns true; otherwise leaves `bar` and returns false (widening done).
bool widenBarStep(RECT& bar);

// One finish tick: while the bar is wider than 160, moves the edges in by 20
// and returns true; otherwise leaves `bar` and returns false (narrowing done).
bool narrowBarStep(RECT& bar);

// The frame after `frameIndex`: 0..4 in a ring.
int nextFrameIndex(int frameIndex);

// Background image text of "setupptlab" for a frame:
// "file='setup.webp' source='0,<i*220>,580,<i*220+220>'".
std::wstring frameImageText(int frameIndex);

}  // namespace lumora
