/*
 * Exercises the registry helpers against a scratch key under HKEY_CURRENT_USER. The fixture
 * deletes and recreates that key before each test and deletes it after. regSetString is checked in
 * two ways: by reading values back with regGetUserString, and through an injected setter that
 * records the type and byte count it is handed before forwarding the call to RegSetValueExW.
 * Values that are too long, missing or under an absent key read back empty. Writes or subkey
 * creation under a parent that does not open report true and create nothing.
 */
#include "system/registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/unique_resource.h"

namespace lumora {
namespace {

const std::wstring kTestKey = L"Software\\LumoraTests\\Registry";

class RegistryTest : public ::testing::Test {
protected:
    // Deleting first clears values a previous run may have left, so each test starts from an empty
    // key.
    void SetUp() override {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey.c_str());
        UniqueKey key;
        ASSERT_EQ(::RegCreateKeyW(HKEY_CURRENT_USER, kTestKey.c_str(), key.put()), ERROR_SUCCESS);
    }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey.c_str()); }
};

TEST_F(RegistryTest, StringWrittenWithoutTerminatorReadsBackWhole) {
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kTestKey, L"InstallDir", L"D:\\Apps\\X"));
    EXPECT_EQ(regGetUserString(kTestKey, L"InstallDir"), L"D:\\Apps\\X");

    // 255 characters still read back whole, while 256 in a later test read as empty, so the
    // reader's limit lies between these two lengths.
    std::wstring longest(255, L'a');
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kTestKey, L"Long", longest));
    EXPECT_EQ(regGetUserString(kTestKey, L"Long"), longest);
}

// What regSetString hands to the system, recorded on the way through.
struct SetValueRecord {
    std::wstring valueName;
    DWORD type = 0;
    DWORD bytes = 0;
    std::wstring data;
};
// Shared by the recording setter; the test that uses it clears it first, so earlier tests leave no
// entries behind.
std::vector<SetValueRecord> recordedSets;

// Matches RegSetValueExW's signature so regSetString can call it instead. It records the name (a
// null name as "(default)"), the type, the byte count and the data taken as bytes / 2 UTF-16
// units, then forwards every argument unchanged.
LSTATUS WINAPI recordingSetValue(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD bytes) {
    recordedSets.push_back({name ? name : L"(default)", type, bytes,
                            std::wstring(reinterpret_cast<const wchar_t*>(data), bytes / sizeof(wchar_t))});
    return ::RegSetValueExW(key, name, reserved, type, data, bytes);
}

TEST_F(RegistryTest, StringIsStoredWithTwiceItsLengthInBytesAndNoTerminator) {
    recordedSets.clear();
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kTestKey, L"InstallVersion", L"2.7.9.8", recordingSetValue));
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kTestKey, nullptr, L"URL:Lumora\x534f\x8bae", recordingSetValue));
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kTestKey, L"URL Protocol", L"", recordingSetValue));
    ASSERT_EQ(recordedSets.size(), 3u);
    EXPECT_EQ(recordedSets[0].type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(recordedSets[0].bytes, 14u);
    EXPECT_EQ(recordedSets[0].data, L"2.7.9.8");
    EXPECT_EQ(recordedSets[1].valueName, L"(default)");
    EXPECT_EQ(recordedSets[1].bytes, 24u);  // 12 UTF-16 units, the two Chinese characters included
    // An empty string is passed as zero bytes, not as a lone terminator.
    EXPECT_EQ(recordedSets[2].bytes, 0u);
    // And the values arrived.
    EXPECT_EQ(regGetUserString(kTestKey, L"InstallVersion"), L"2.7.9.8");
    EXPECT_EQ(regGetUserString(kTestKey, nullptr), L"URL:Lumora\x534f\x8bae");
}

TEST_F(RegistryTest, ValuesThatDoNotFitOrDoNotExistReadAsEmpty) {
    // 256 characters, one more than the longest that reads back, give an empty result, not a
    // truncated prefix; 4000 characters do the same.
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kTestKey, L"TooLong", std::wstring(256, L'b')));
    EXPECT_EQ(regGetUserString(kTestKey, L"TooLong"), L"");
    ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, kTestKey, L"Huge", std::wstring(4000, L'c')));
    EXPECT_EQ(regGetUserString(kTestKey, L"Huge"), L"");
    EXPECT_EQ(regGetUserString(kTestKey, L"Missing"), L"");
    // A key that does not exist also reads as empty rather than reporting an error.
    EXPECT_EQ(regGetUserString(kTestKey + L"\\Nope", L"InstallDir"), L"");
}

TEST_F(RegistryTest, SetStringOnAMissingKeyWritesNothingAndReportsTrue) {
    // True is returned even though the key is absent; the open below confirms the write did not
    // create it.
    EXPECT_TRUE(regSetString(HKEY_CURRENT_USER, kTestKey + L"\\Absent", L"v", L"x"));
    UniqueKey key;
    EXPECT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, (kTestKey + L"\\Absent").c_str(), 0, KEY_READ, key.put()),
              ERROR_SUCCESS);
}

TEST_F(RegistryTest, CreateSubkeyUnderAnExistingOrMissingParent) {
    EXPECT_TRUE(regCreateSubkey(HKEY_CURRENT_USER, kTestKey, L"Child"));
    UniqueKey child;
    EXPECT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, (kTestKey + L"\\Child").c_str(), 0, KEY_READ, child.put()),
              ERROR_SUCCESS);
    // A parent that does not open counts as success and creates nothing.
    EXPECT_TRUE(regCreateSubkey(HKEY_CURRENT_USER, kTestKey + L"\\Missing", L"Child"));
    UniqueKey missing;
    EXPECT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, (kTestKey + L"\\Missing").c_str(), 0, KEY_READ, missing.put()),
              ERROR_SUCCESS);
}

}  // namespace
}  // namespace lumora
