// Browser command lines built from association templates: where the URL goes,
// and the templates and URLs that are refused.
#include "system/browser_command.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

const std::wstring kUrl = L"http://www.lumora.example/update.html?a=1&b=%20";

TEST(BrowserCommandTest, UrlTakesThePlaceholdersPlaceOrComesLastInQuotes) {
    struct Case {
        const wchar_t* command;
        std::wstring program, arguments;
    } cases[] = {
        {L"\"C:\\Program Files\\Web\\web.exe\" \"%1\"", L"C:\\Program Files\\Web\\web.exe", L"\"" + kUrl + L"\""},
        {L"\"C:\\Program Files\\Web\\web.exe\" -osint -url %1", L"C:\\Program Files\\Web\\web.exe",
         L"-osint -url " + kUrl},
        {L"  C:\\Web\\web.exe --single-argument %L", L"C:\\Web\\web.exe", L"--single-argument " + kUrl},
        {L"\"C:\\Web\\web.exe\" %l %*", L"C:\\Web\\web.exe", kUrl + L" "},
        {L"\"C:\\Web\\web.exe\" --share=100%%", L"C:\\Web\\web.exe", L"--share=100% \"" + kUrl + L"\""},
        // No placeholder (Wine's own "winebrowser.exe -nohome"): the URL is added.
        {L"\"C:\\windows\\system32\\winebrowser.exe\" -nohome", L"C:\\windows\\system32\\winebrowser.exe",
         L"-nohome \"" + kUrl + L"\""},
        {L"C:\\Web\\web.exe", L"C:\\Web\\web.exe", L"\"" + kUrl + L"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.command)));
        BrowserCommand command;
        ASSERT_TRUE(browserCommand(c.command, kUrl, command));
        EXPECT_EQ(command.program, c.program);
        EXPECT_EQ(command.arguments, c.arguments);
    }
}

TEST(BrowserCommandTest, TemplatesAndUrlsThatCouldChooseAnotherProgramAreRefused) {
    const wchar_t* commands[] = {
        L"",
        L"   ",
        L"web.exe %1",                       // searched for
        L"\"web.exe\" %1",                   // searched for
        L".\\web.exe %1",                    // relative to the current folder
        L"C:web.exe %1",                     // relative to the drive's current folder
        L"\\\\server\\share\\web.exe %1",    // a share
        L"\"C:\\Web\\web.exe %1",            // no closing quote
        L"%ProgramFiles%\\Web\\web.exe %1",  // a variable: this process's environment
        L"\"C:\\Web\\web.exe\" %1 %USERPROFILE%",
        L"\"C:\\Web\\web.exe\" %2",  // a parameter that is not given
        L"\"C:\\Web\\web.exe\" %",
    };
    for (const wchar_t* c : commands) {
        BrowserCommand command;
        EXPECT_FALSE(browserCommand(c, kUrl, command)) << ::testing::PrintToString(std::wstring(c));
    }
    const std::wstring urls[] = {L"", L"http://a b/", L"http://a\"b/", L"http://a\tb/", L"http://a\nb/"};
    for (const std::wstring& url : urls) {
        BrowserCommand command;
        EXPECT_FALSE(browserCommand(L"\"C:\\Web\\web.exe\" \"%1\"", url, command)) << ::testing::PrintToString(url);
    }
}

}  // namespace
}  // namespace lumora
