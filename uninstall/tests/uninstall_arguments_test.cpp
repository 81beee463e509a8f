/*
 * Tests the uninstaller's argument parsing. A table of command lines checks the silent flag and
 * the origin read from each. A round trip checks that the arguments built for the working copy
 * parse back to the same mode and origin.
 */
#include <gtest/gtest.h>

#include "uninstall/uninstall_arguments.h"

namespace lumora {
namespace {

// Only the exact word "/S", in either case, sets silent; "/Silent" and "-S" do not. A quoted
// /_from= keeps its spaces, and a bare "/_from=" leaves from empty.
TEST(UninstallArgumentsTest, ReadsSilentAndTheWorkingCopysOrigin) {
    struct Case {
        const wchar_t* line;
        bool silent;
        const wchar_t* from;
    } cases[] = {
        {L"", false, L""},
        {L"/S", true, L""},
        {L"/s", true, L""},
        {L"  /S  ", true, L""},
        {L"/Silent", false, L""},
        {L"-S", false, L""},
        {L"/S \"/_from=C:\\Program Files\\Taldo\\Lumora\\bin\\UnInstall.exe\"", true,
         L"C:\\Program Files\\Taldo\\Lumora\\bin\\UnInstall.exe"},
        {L"\"/_FROM=D:\\x\\abcd\\UnInstall.exe\"", false, L"D:\\x\\abcd\\UnInstall.exe"},
        {L"/_from=", false, L""},
    };
    for (const Case& c : cases) {
        const UninstallArguments parsed = parseUninstallArguments(c.line);
        // The command line is printed with each failure so the failing case can be identified.
        EXPECT_EQ(parsed.silent, c.silent) << testing::PrintToString(std::wstring(c.line));
        EXPECT_EQ(parsed.from, c.from) << testing::PrintToString(std::wstring(c.line));
    }
}

TEST(UninstallArgumentsTest, TheWorkingCopyGetsTheModeAndTheOriginBack) {
    for (bool silent : {false, true}) {
        UninstallArguments original;
        original.silent = silent;
        const std::wstring from = L"C:\\Program Files\\Taldo\\Lumora\\bin\\UnInstall.exe";
        // The origin contains spaces, so this also checks that the quoting survives the split.
        const UninstallArguments parsed = parseUninstallArguments(workingCopyArguments(original, from));
        EXPECT_EQ(parsed.silent, silent);
        EXPECT_EQ(parsed.from, from);
    }
}

}  // namespace
}  // namespace lumora
