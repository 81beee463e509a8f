/*
 * Checks the update switch against a table of argument strings, including empty input, a match
 * inside another word and near misses.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(UpdateSwitchTest, CaseSensitiveSubstringAnywhere) {
    struct Case {
        const wchar_t* arguments;
        bool update;
    } cases[] = {
        {L"", false},           {L"/D=", true},       {L"/D=C:\\Program Files\\Taldo\\Lumora", true},
        {L"/S /D=D:\\X", true}, {L"abc/D=xyz", true},  // inside another word
        {L"/d=", false},                               // lower case does not match
        {L"/D", false},         {L"D=", false},
    };
    // Streaming the arguments names the failing case in the test output.
    for (const Case& c : cases) EXPECT_EQ(hasUpdateSwitch(c.arguments), c.update) << c.arguments;
}

}  // namespace
}  // namespace lumora
