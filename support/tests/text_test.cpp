/*
 * Checks the text helpers against fixed expectations: ANSI and UTF-8 conversions must round-trip
 * exactly, an empty wide string gives an empty UTF-8 string, and the case-insensitive comparison
 * must still tell apart strings of different length.
 */
#include "support/text.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace lumora {
namespace {

TEST(TextTest, RunsUnderTheChineseAnsiCodePage) {
    // The installer's texts pass through the ANSI code page; tests must see GBK.
    EXPECT_EQ(::GetACP(), 936u);
}

TEST(TextTest, AnsiRoundTripOfChineseText) {
    const std::wstring chinese = L"\x5b89\x88c5\x7a0b\x5e8f";  // 安装程序
    std::string gbk = wideToAnsi(chinese);
    EXPECT_EQ(gbk, "\xB0\xB2\xD7\xB0\xB3\xCC\xD0\xF2");
    // Converting back must restore exactly the original four characters, so a lossy mapping in the
    // code page fails here.
    EXPECT_EQ(ansiToWide(gbk), chinese);
}

TEST(TextTest, Utf8RoundTrip) {
    const std::wstring text = L"URL:Lumora\x534f\x8bae";
    EXPECT_EQ(wideToUtf8(text), "URL:Lumora\xE5\x8D\x8F\xE8\xAE\xAE");
    EXPECT_EQ(utf8ToWide(wideToUtf8(text)), text);
    EXPECT_EQ(wideToUtf8(L""), "");
}

TEST(TextTest, EqualsNoCase) {
    EXPECT_TRUE(equalsNoCase(L"Lumora", L"LUMORA"));
    EXPECT_TRUE(equalsNoCase(L"lumo", L"LuMo"));
    EXPECT_FALSE(equalsNoCase(L"lumo", L"lumora"));
    // The lengths are passed to the comparison, so a prefix or an empty string never counts as
    // equal.
    EXPECT_FALSE(equalsNoCase(L"lumo", L""));
}

}  // namespace
}  // namespace lumora
