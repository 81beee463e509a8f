#include "ui/progress_math.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

struct EntryCase {
    bool client;
    uint32_t index;
    int32_t siteWeight;
    int32_t clientWeight;
    int expected;
};

TEST(ProgressMathTest, EntryMessagesGiveTruncatedShares) {
    // Site archive of 100 entries, client archive of 2000: weights 100 and 3500.
    const EntryCase cases[] = {
        {false, 0, 100, 3500, 0},      // 1/3600
        {false, 99, 100, 3500, 2},     // last site entry: 100/3600
        {true, 0, 100, 3500, 2},       // first client entry: 101/3600
        {true, 1999, 100, 3500, 58},   // last client entry: 2100/3600 stays below 100
        {true, 3499, 100, 3500, 100},  // numerator reaching the whole sum
        {false, 999, 1000, 3000, 25},  // default weights for archives that could not be counted
        {true, 0, 0, 0, 0},            // no weights: nothing, never a division by zero
    };
    for (const EntryCase& c : cases) {
        const int got = c.client ? percentForClientEntry(c.index, c.siteWeight, c.clientWeight)
                                 : percentForSiteEntry(c.index, c.siteWeight, c.clientWeight);
        EXPECT_EQ(got, c.expected) << (c.client ? "client" : "site") << " index " << c.index;
    }
}

TEST(ProgressMathTest, SinglePrecisionDecidesTheTruncation) {
    // 29 / 100 is 0.28999999 in single precision; times 100 truncates to 28,
    // where exact arithmetic would give 29.
    EXPECT_EQ(percentForSiteEntry(28, 50, 50), 28);
    // 7 / 100 as float is 0.07000000029: stays 7.
    EXPECT_EQ(percentForSiteEntry(6, 50, 50), 7);
}

TEST(ProgressMathTest, ShownPercentOnlyRisesAndOverflowShowsNinetySeven) {
    struct {
        int32_t shown, value, expected;
    } cases[] = {
        {30, 12, 30},    // a smaller message leaves the display alone
        {12, 30, 30},    // a larger one raises it
        {1, 100, 100},   // the worker's final call completes the bar
        {100, 101, 97},  // above 100 shows 97
        {97, 100, 100},  // and a later exact 100 completes it
        {1, 250, 97},
    };
    for (const auto& c : cases) EXPECT_EQ(raisedPercent(c.shown, c.value), c.expected) << c.shown << " vs " << c.value;
}

TEST(ProgressMathTest, CreepingStopsAtHundred) {
    int32_t shown = 98;
    shown = raisedPercent(shown, creepTarget(shown));
    EXPECT_EQ(shown, 99);
    shown = raisedPercent(shown, creepTarget(shown));
    EXPECT_EQ(shown, 100);
    shown = raisedPercent(shown, creepTarget(shown));
    EXPECT_EQ(shown, 100);
}

TEST(ProgressMathTest, TextsByMode) {
    EXPECT_EQ(progressText(false, 45), L"正在安装45%");
    EXPECT_EQ(progressText(true, 7), L"正在更新7%");
}

}  // namespace
}  // namespace lumora
