/*
 * Checks isSingleFileName. Plain names, non-ASCII names, inner or leading dots and blanks are
 * accepted. Empty and dot names, separators, drive prefixes, wildcards, quotes, angle brackets,
 * pipes, tabs and UNC paths are rejected.
 */
#include "system/shell_link.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(ShellLinkTest, OnlySingleFileNamesAreAcceptedAsShortcutNames) {
    for (const wchar_t* name : {L"Lumora", L"\x6d4b\x8bd5\x7ad9", L"a.b", L"...x", L"name with blanks"})
        EXPECT_TRUE(isSingleFileName(name)) << ::testing::PrintToString(std::wstring(name));
    for (const wchar_t* name : {L"", L".", L"..", L"..\\x", L"a/b", L"C:x", L"a*", L"a?", L"\"a\"", L"a<b", L"a>b",
                                L"a|b", L"a\tb", L"\\\\server\\share"})
        EXPECT_FALSE(isSingleFileName(name)) << ::testing::PrintToString(std::wstring(name));
}

}  // namespace
}  // namespace lumora
