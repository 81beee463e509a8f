/*
 * Checks specialFolderPath for three shell folders: each path must be non-empty, have no trailing
 * backslash and match SHGetFolderPathA's ANSI result ignoring case. An unknown folder id must give
 * an empty string.
 */
#include "system/shell_folders.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "support/text.h"

namespace lumora {
namespace {

TEST(SpecialFoldersTest, SameFoldersAsTheAnsiShellPathsAndEmptyOnFailure) {
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS}) {
        char ansi[MAX_PATH] = {};
        ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, ansi))) << csidl;
        const std::wstring path = specialFolderPath(csidl);
        EXPECT_FALSE(path.empty()) << csidl;
        EXPECT_NE(path.back(), L'\\') << csidl;
        EXPECT_TRUE(equalsNoCase(path, ansiToWide(ansi))) << csidl;
    }
    EXPECT_EQ(specialFolderPath(0x7f), L"");  // no such folder
}

}  // namespace
}  // namespace lumora
