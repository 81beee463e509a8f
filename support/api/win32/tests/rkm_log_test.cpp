/*
 * Checks rkm_log and rkm_report_assertion through a sink that copies each record into a global
 * list, since a sink is a plain function pointer. SetUp empties the list and TearDown removes the
 * sink, so every test starts with collect not installed and sees only its own records.
 */
#include "support/api/win32/rkm_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Record {
    int level;
    std::string function, source;
    int line;
    std::string message;
};
std::vector<Record> records;

void collect(int level, const char* function, const char* source, int line, const char* message) {
    records.push_back({level, function, source, line, message});
}

class RkmLogTest : public ::testing::Test {
protected:
    void SetUp() override { records.clear(); }
    void TearDown() override { rkm_log_remove_sink(collect); }
};

TEST_F(RkmLogTest, WithoutSinkNothingIsDelivered) {
    rkm_log(3, "f", "src", 1, "text %d", 1);
    EXPECT_TRUE(records.empty());
}

TEST_F(RkmLogTest, InstalledSinkReceivesTheFormattedRecordOnce) {
    ASSERT_TRUE(rkm_log_add_sink(collect));
    // A second add of the same sink still returns true, and the single record below shows it was
    // not delivered twice.
    ASSERT_TRUE(rkm_log_add_sink(collect));  // already installed: not added twice
    rkm_log(2, "fn", "a\\b", 42, "%s=%d", "x", 7);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, 2);
    EXPECT_EQ(records[0].function, "fn");
    EXPECT_EQ(records[0].source, "a\\b");
    EXPECT_EQ(records[0].line, 42);
    EXPECT_EQ(records[0].message, "x=7");

    rkm_log_remove_sink(collect);
    rkm_log(2, "fn", "a\\b", 42, "gone");
    EXPECT_EQ(records.size(), 1u);
}

TEST_F(RkmLogTest, AssertionReportIsLevelFiveWithSourceAndLineInTheText) {
    ASSERT_TRUE(rkm_log_add_sink(collect));
    rkm_report_assertion("rkm_read_withcache", "api\\win32\\rkm_winapi", 109, "ERROR_SUCCESS == ret");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, 5);
    EXPECT_EQ(records[0].function, "rkm_read_withcache");
    EXPECT_EQ(records[0].source, "api\\win32\\rkm_winapi");
    EXPECT_EQ(records[0].line, 109);
    EXPECT_EQ(records[0].message, "{api\\win32\\rkm_winapi:109} assertion failed for 'ERROR_SUCCESS == ret'");
}

TEST_F(RkmLogTest, LongMessagesAreCut) {
    ASSERT_TRUE(rkm_log_add_sink(collect));
    // The 5000-character argument comes out as 1023 characters, the header's limit.
    rkm_log(1, "f", "s", 1, "%s", std::string(5000, 'a').c_str());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].message, std::string(1023, 'a'));
}

}  // namespace
