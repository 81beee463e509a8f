/*
 * Tests chooseEthernetMac and findEthernetMacWith against hand-built IP_ADAPTER_INFO lists.
 * buildList lays adapters out as a contiguous array chained through Next, and choose runs
 * chooseEthernetMac on such a list, returning its result, the six address bytes and the dashed
 * uppercase text. The tests show that the first Ethernet adapter with a non-zero address wins,
 * that other interface types are skipped and AddressLength is ignored, and that a failure returns
 * -1 with the address left zero. findEthernetMacWith takes a GetAdaptersInfo-shaped function,
 * calls it again when it answers ERROR_BUFFER_OVERFLOW, and returns -1 for a null function or an
 * error result.
 */
#include "report/mac_address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lumora {
namespace {

struct Adapter {
    UINT type;
    std::vector<unsigned char> address;
};

// Lays the adapters out as GetAdaptersInfo does: an array linked through Next.
void buildList(IP_ADAPTER_INFO* list, const std::vector<Adapter>& adapters) {
    // Zeroing every entry first leaves unused fields and address bytes past the given length at
    // zero.
    std::memset(list, 0, adapters.size() * sizeof(IP_ADAPTER_INFO));
    for (size_t i = 0; i < adapters.size(); ++i) {
        list[i].Type = adapters[i].type;
        list[i].AddressLength = static_cast<UINT>(adapters[i].address.size());
        std::memcpy(list[i].Address, adapters[i].address.data(), adapters[i].address.size());
        // The last entry ends the chain with null, as the system list does.
        list[i].Next = i + 1 < adapters.size() ? &list[i + 1] : nullptr;
    }
}

struct Choice {
    int result;
    std::string address;
    std::string text;
};

Choice choose(const std::vector<Adapter>& adapters) {
    // The spare entry keeps data() pointing at real storage even for no adapters; that case still
    // passes null, as an empty listing would.
    std::vector<IP_ADAPTER_INFO> list(adapters.size() + 1);
    buildList(list.data(), adapters);
    unsigned char address[6] = {};
    // 18 bytes hold the 17 characters of "XX-XX-XX-XX-XX-XX" plus the terminator.
    char text[18] = {};
    int result = chooseEthernetMac(adapters.empty() ? nullptr : list.data(), address, text);
    // The address is taken as exactly 6 bytes so that zero bytes are compared too.
    return {result, std::string(reinterpret_cast<char*>(address), 6), text};
}

const std::vector<unsigned char> kZero(6, 0);
const std::vector<unsigned char> kWired = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xEF};
const std::vector<unsigned char> kOther = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
constexpr UINT kWireless = 71;  // IF_TYPE_IEEE80211

TEST(ChooseEthernetMacTest, SecondEthernetAdapterWhenTheFirstIsAllZero) {
    // The first Ethernet adapter is all zero and is passed over; kWired rather than kOther shows
    // the search stops at the first usable one.
    Choice c = choose({{MIB_IF_TYPE_ETHERNET, kZero}, {MIB_IF_TYPE_ETHERNET, kWired}, {MIB_IF_TYPE_ETHERNET, kOther}});
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.address, std::string(kWired.begin(), kWired.end()));
    EXPECT_EQ(c.text, "00-1A-2B-3C-4D-EF");
}

TEST(ChooseEthernetMacTest, WirelessAndOtherTypesAreNeverChosen) {
    Choice c = choose({{kWireless, kOther}, {MIB_IF_TYPE_LOOPBACK, kOther}, {MIB_IF_TYPE_ETHERNET, kWired}});
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.text, "00-1A-2B-3C-4D-EF");

    // Neither wireless nor PPP counts as Ethernet, so nothing is chosen and the output bytes stay
    // zero.
    Choice none = choose({{kWireless, kOther}, {MIB_IF_TYPE_PPP, kWired}});
    EXPECT_EQ(none.result, -1);
    EXPECT_EQ(none.address, std::string(6, '\0'));
}

TEST(ChooseEthernetMacTest, NoAdapterOrOnlyZeroAddresses) {
    EXPECT_EQ(choose({}).result, -1);
    Choice zeros = choose({{MIB_IF_TYPE_ETHERNET, kZero}});
    EXPECT_EQ(zeros.result, -1);
    EXPECT_EQ(zeros.address, std::string(6, '\0'));
}

TEST(ChooseEthernetMacTest, TheReportedAddressLengthIsNotConsulted) {
    std::vector<IP_ADAPTER_INFO> list(1);
    buildList(list.data(), {{MIB_IF_TYPE_ETHERNET, kWired}});
    // With a length of zero, a copy guided by the length would take nothing; the expected text
    // shows all six bytes are still read.
    list[0].AddressLength = 0;
    unsigned char address[6] = {};
    char text[18] = {};
    EXPECT_EQ(chooseEthernetMac(list.data(), address, text), 0);
    EXPECT_STREQ(text, "00-1A-2B-3C-4D-EF");
}

// A fake GetAdaptersInfo whose list needs more than 8192 bytes; the wanted
// adapter is the last one.
constexpr size_t kLongListAdapters = 16;
int fakeCalls = 0;
ULONG WINAPI longList(PIP_ADAPTER_INFO buffer, PULONG size) {
    ++fakeCalls;
    // 16 entries, which the test asserts exceed 8192 bytes, so a first call with an 8192-byte
    // buffer gets the overflow answer and the needed size.
    ULONG needed = kLongListAdapters * sizeof(IP_ADAPTER_INFO);
    if (*size < needed) {
        *size = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    // Every adapter but the last is wireless, so the wired address is found only if the whole list
    // was read.
    std::vector<Adapter> adapters(kLongListAdapters, Adapter{kWireless, kOther});
    adapters.back() = {MIB_IF_TYPE_ETHERNET, kWired};
    buildList(buffer, adapters);
    return ERROR_SUCCESS;
}
ULONG WINAPI noAdapters(PIP_ADAPTER_INFO, PULONG) {
    return ERROR_NO_DATA;
}

TEST(FindEthernetMacTest, ListLargerThan8192BytesIsReadThroughTheSecondCall) {
    ASSERT_GT(kLongListAdapters * sizeof(IP_ADAPTER_INFO), 8192u);
    fakeCalls = 0;
    unsigned char address[6] = {};
    char text[18] = {};
    EXPECT_EQ(findEthernetMacWith(longList, address, text), 0);
    // Two calls: one refused for size, then one with a buffer of the reported size.
    EXPECT_EQ(fakeCalls, 2);
    EXPECT_STREQ(text, "00-1A-2B-3C-4D-EF");
}

TEST(FindEthernetMacTest, FailedListingChoosesNothing) {
    unsigned char address[6] = {};
    char text[18] = {};
    EXPECT_EQ(findEthernetMacWith(noAdapters, address, text), -1);
    EXPECT_EQ(findEthernetMacWith(nullptr, address, text), -1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(address), 6), std::string(6, '\0'));
}

TEST(FindEthernetMacTest, SystemListUnderWine) {
    unsigned char address[6] = {};
    char text[18] = {};
    int result = findEthernetMac(address, text);
    // The real adapter list depends on the host, so either outcome passes; on success the text
    // must match the bytes and must not be all zero.
    ASSERT_TRUE(result == 0 || result == -1);
    if (result == 0) {
        char expected[18];
        std::snprintf(expected, sizeof expected, "%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1], address[2],
                      address[3], address[4], address[5]);
        EXPECT_STREQ(text, expected);
        EXPECT_STRNE(text, "00-00-00-00-00-00");
    }
}

}  // namespace
}  // namespace lumora
