// Progress arithmetic of the install window: turning the worker's per-entry
// messages into percentages, and the rules for raising the shown value.
//
// All functions are pure. Weights come from the install context (siteWeight,
// clientWeight); the site archive fills the start of the range and the client
// archive continues from there.
#pragma once

#include <cstdint>
#include <string>

namespace lumora {

// Percentage for MSG_SITE_ENTRY with 0-based `entryIndex` (the message's
// WPARAM): (index + 1) / (siteWeight + clientWeight) * 100, numerator and
// quotient in single precision, the product in double, truncated toward zero.
// 0 when the weights do not sum to a positive number.
int percentForSiteEntry(uint32_t entryIndex, int32_t siteWeight, int32_t clientWeight);

// Percentage for MSG_CLIENT_ENTRY: as above with siteWeight added to the
// numerator (the client archive continues where the site archive ended).
int percentForClientEntry(uint32_t entryIndex, int32_t siteWeight, int32_t clientWeight);

// The value showPercent stores: the larger of `shown` and `value`, except that
// anything above 100 shows as 97 (only a later exact 100 completes the bar).
int32_t raisedPercent(int32_t shown, int32_t value);

// The value one creeping tick asks for: shown + 1 below 100, else 100.
int32_t creepTarget(int32_t shown);

// "正在安装45%" in normal mode, "正在更新45%" in update mode.
std::wstring progressText(bool updateMode, int32_t percent);

}  // namespace lumora
