// Filter weights for scaling part of an image along one axis.
//
// Enlarging uses linear interpolation between the two nearest source pixels;
// reducing averages every source pixel the destination pixel covers, by the
// share it covers (a box filter), so thin lines and edges stay even instead
// of dropping out. Taps never leave the source part: a frame of a strip or a
// piece of a nine-patch image never takes colour from its neighbours.
// A part drawn at its own size gets one tap of full weight per pixel.
#pragma once

#include <cstdint>
#include <vector>

namespace uifw {

struct ResampleTap {
    int source;       // source pixel index (absolute, inside the part)
    uint32_t weight;  // out of kResampleOne
};

// The weights of one destination pixel add up to exactly this.
constexpr uint32_t kResampleOne = 256;

class AxisTaps {
public:
    // The part [sourceStart, sourceStart + sourceLength) drawn over
    // destLength destination pixels; taps for the destination pixels
    // first .. first + count - 1 (offsets from the start of the drawn part).
    // Lengths must be positive.
    AxisTaps(int sourceStart, int sourceLength, int destLength, int first, int count);

    // Taps of the i-th requested destination pixel (0 <= i < count).
    const ResampleTap* begin(int i) const { return taps_.data() + offsets_[static_cast<size_t>(i)]; }
    const ResampleTap* end(int i) const { return taps_.data() + offsets_[static_cast<size_t>(i) + 1]; }

private:
    std::vector<ResampleTap> taps_;
    std::vector<size_t> offsets_;
};

}  // namespace uifw
