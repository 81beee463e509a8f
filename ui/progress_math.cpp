#include "ui/progress_math.h"

#include <climits>

#include "support/text.h"

namespace lumora {
namespace {

// Single-precision quotient scaled in double and truncated. The volatile
// stores round to single precision: on i686 the x87 unit would otherwise keep
// the quotient in extended precision and 29/100 would truncate to 29, not 28.
// A quotient too large for an int (only possible with absurd WPARAMs) is
// capped, since converting an out-of-range double to int is undefined.
int scaledPercent(float numerator, int32_t siteWeight, int32_t clientWeight) {
    const int64_t sum = static_cast<int64_t>(siteWeight) + clientWeight;
    if (sum <= 0) return 0;
    volatile float rounded = numerator;
    rounded = rounded / static_cast<float>(sum);
    const float quotient = rounded;
    const double percent = static_cast<double>(quotient) * 100.0;
    if (percent >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(percent);
}

}  // namespace

int percentForSiteEntry(uint32_t entryIndex, int32_t siteWeight, int32_t clientWeight) {
    volatile float numerator = static_cast<float>(entryIndex);
    numerator = numerator + 1.0f;
    return scaledPercent(numerator, siteWeight, clientWeight);
}

int percentForClientEntry(uint32_t entryIndex, int32_t siteWeight, int32_t clientWeight) {
    volatile float numerator = static_cast<float>(entryIndex);
    numerator = numerator + 1.0f;
    numerator = numerator + static_cast<float>(siteWeight);
    return scaledPercent(numerator, siteWeight, clientWeight);
}

int32_t raisedPercent(int32_t shown, int32_t value) {
    int32_t n = shown > value ? shown : value;
    return n > 100 ? 97 : n;
}

int32_t creepTarget(int32_t shown) {
    return shown < 100 ? shown + 1 : 100;
}

std::wstring progressText(bool updateMode, int32_t percent) {
    return formatWide(updateMode ? L"正在更新%d%%" : L"正在安装%d%%", percent);
}

}  // namespace lumora
