/*
 * Builds, for one axis, the source pixels and integer weights that each destination pixel mixes
 * when a source span is scaled to a new length. AxisTaps handles destination pixels first to
 * first+count-1 and chooses one of three cases: a straight copy, a blend of two neighbours when
 * enlarging, or an area average when reducing. quantize then turns each pixel's weights into
 * integers. offsets_ holds count+1 entries, so destination pixel i owns taps offsets_[i] up to
 * offsets_[i+1].
 */
#include "uifw/resample.h"

#include <algorithm>
#include <cmath>

namespace uifw {

namespace {

// Turns real weights into integers that add up to kResampleOne exactly (an
// opaque image stays opaque); the rounding remainder goes to the largest tap.
void quantize(std::vector<ResampleTap>& taps, size_t from, const std::vector<double>& weights) {
    double total = 0;
    for (double w : weights) total += w;
    uint32_t sum = 0;
    size_t largest = from;
    for (size_t k = 0; k < weights.size(); ++k) {
        ResampleTap& tap = taps[from + k];
        tap.weight = static_cast<uint32_t>(std::lround(weights[k] / total * kResampleOne));
        sum += tap.weight;
        if (tap.weight > taps[largest].weight) largest = from + k;
    }
    // Rounding can leave the total slightly off; giving the difference to the largest tap keeps it
    // exactly kResampleOne.
    taps[largest].weight = taps[largest].weight + kResampleOne - sum;
}

}  // namespace

AxisTaps::AxisTaps(int sourceStart, int sourceLength, int destLength, int first, int count) {
    offsets_.reserve(static_cast<size_t>(count) + 1);
    offsets_.push_back(0);
    const int sourceLast = sourceStart + sourceLength - 1;
    const double ratio = static_cast<double>(sourceLength) / destLength;  // source pixels per destination pixel
    std::vector<double> weights;
    for (int d = first; d < first + count; ++d) {
        const size_t from = taps_.size();
        weights.clear();
        if (sourceLength == destLength) {
            taps_.push_back({sourceStart + d, 0});
            weights.push_back(1.0);
        } else if (ratio < 1.0) {
            // Enlarging: between the two source pixels around the centre.
            const double centre = (d + 0.5) * ratio - 0.5;
            const int left = static_cast<int>(std::floor(centre));
            const double right = centre - left;
            const int a = std::clamp(sourceStart + left, sourceStart, sourceLast);
            const int b = std::clamp(sourceStart + left + 1, sourceStart, sourceLast);
            taps_.push_back({a, 0});
            weights.push_back(1.0 - right);
            // At the edges both taps clamp to the same pixel, which then takes the full weight.
            if (b != a) {
                taps_.push_back({b, 0});
                weights.push_back(right);
            } else {
                weights.back() = 1.0;
            }
        } else {
            // Reducing: the covered source span, each pixel by its covered share.
            const double lo = d * ratio, hi = (d + 1) * ratio;
            const int firstPixel = static_cast<int>(std::floor(lo));
            const int lastPixel = std::min(static_cast<int>(std::ceil(hi)) - 1, sourceLength - 1);
            for (int s = firstPixel; s <= lastPixel; ++s) {
                const double covered = std::min(hi, s + 1.0) - std::max(lo, static_cast<double>(s));
                // Drops slivers that come only from floating-point error at the span's ends.
                if (covered <= 1e-9) continue;
                taps_.push_back({sourceStart + s, 0});
                weights.push_back(covered);
            }
            if (weights.empty()) {
                taps_.push_back({std::clamp(sourceStart + firstPixel, sourceStart, sourceLast), 0});
                weights.push_back(1.0);
            }
        }
        quantize(taps_, from, weights);
        offsets_.push_back(taps_.size());
    }
}

}  // namespace uifw
