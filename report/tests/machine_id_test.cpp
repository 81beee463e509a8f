/*
 * Tests the machine identifier text. machineMacProducer yields six bytes. computeMachineIdText
 * first looks up a value cached in the current user's registry under the given name and
 * Base64-encodes it, calling the producer only when no fitting cached value exists. Six bytes give
 * eight characters, and a cached value too long for the caller's 20-byte buffer is replaced by a
 * newly produced one. The fixture uses a value name unique to the process and deletes that value
 * before and after each test.
 */
#include "report/machine_id.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace lumora {
namespace {

bool isBase64Text(const std::string& text) {
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/') return false;
    return true;
}

TEST(MachineIdTest, ProducerGivesSixBytes) {
    EXPECT_EQ(machineMacProducer().size(), 6u);
}

TEST(MachineIdTest, TextIsEightBase64CharactersAndStable) {
    std::string first = machineIdText();
    EXPECT_EQ(first.size(), 8u);
    EXPECT_TRUE(isBase64Text(first)) << first;
    EXPECT_EQ(std::string(machineIdText()), first);
}

class MachineIdCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running side by side from sharing one
        // cached value.
        name_ = L"mid_test_" + std::to_wstring(::GetCurrentProcessId());
        deleteValue();
    }
    void TearDown() override { deleteValue(); }
    void deleteValue() {
        HKEY key = nullptr;
        if (::RegOpenKeyExW(HKEY_CURRENT_USER, rkm_cache_key, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
        ::RegDeleteValueW(key, name_.c_str());
        ::RegCloseKey(key);
    }
    std::wstring name_;
};

TEST_F(MachineIdCacheTest, ZeroAddressIsEightLettersA) {
    char text[20];
    // Six zero bytes are two groups of three zero bytes, and each group encodes as four "A"
    // characters.
    ASSERT_TRUE(computeMachineIdText(text, name_.c_str(), [] { return std::string(6, '\0'); }));
    EXPECT_STREQ(text, "AAAAAAAA");
}

TEST_F(MachineIdCacheTest, CachedValueIsUsedWithoutProducing) {
    char text[20];
    ASSERT_TRUE(computeMachineIdText(text, name_.c_str(), [] { return std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6); }));
    EXPECT_STREQ(text, "ABorPE1e");
    int calls = 0;
    ASSERT_TRUE(computeMachineIdText(text, name_.c_str(), [&] {
        ++calls;
        return std::string(6, '\x11');
    }));
    EXPECT_STREQ(text, "ABorPE1e");
    // The second producer is never called because the value cached by the first call is found.
    EXPECT_EQ(calls, 0);
}

TEST_F(MachineIdCacheTest, CachedValueTooLongForTheTextIsProducedAgain) {
    // Another program of the library may have cached a longer value.
    rkm_read_withcache(name_.c_str(), name_.c_str(), [] { return std::string(40, 'x'); });

    char text[20];
    // Filling with "#" makes an unterminated or partly written result show up in the comparison.
    std::memset(text, '#', sizeof text);
    int calls = 0;
    auto producer = [&] {
        ++calls;
        return std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6);
    };
    ASSERT_TRUE(computeMachineIdText(text, name_.c_str(), producer));
    EXPECT_STREQ(text, "ABorPE1e");
    EXPECT_EQ(calls, 1);
    // The fitting value replaced the long one.
    ASSERT_TRUE(computeMachineIdText(text, name_.c_str(), producer));
    EXPECT_EQ(calls, 1);
}

TEST_F(MachineIdCacheTest, TwelveBytesStillFit) {
    char text[20];
    ASSERT_TRUE(computeMachineIdText(text, name_.c_str(), [] { return std::string(12, '\xFF'); }));
    // 12 bytes are four full groups, so 16 characters plus the terminator use 17 of the 20 bytes.
    EXPECT_STREQ(text, "////////////////");
}

}  // namespace
}  // namespace lumora
