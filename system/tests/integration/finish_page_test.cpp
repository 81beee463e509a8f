// commitFinishPage: programs started through the shell (recorder copies log
// their start), the auto-start value, and the closing message.
#include <gtest/gtest.h>

#include "system/finish_actions.h"
#include "system_state.h"

namespace lumora::testing {
namespace {

const std::wstring kRun = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Windows finds "IEXPLORE" under App Paths\IEXPLORE.EXE; Wine's shell looks the
// name up only as given, so the tests register both.
const std::wstring kAppPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE";
const std::wstring kWineAppPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE";
const std::wstring kBrowsers = L"C:\\Lumora Test\\browsers";

class FinishPageTest : public SystemStateTest {
protected:
    InstallContext update{true};
    InstallContext normal{false};
    HWND window = nullptr;
    std::wstring client, site, iexplore, browser;

    void SetUp() override {
        SystemStateTest::SetUp();
        ASSERT_FALSE(recorderProgram().empty()) << "LUMORA_TEST_RECORDER is set by integration.sh";
        client = std::wstring(kInstallDir) + L"\\bin\\Lumora.exe";
        site = std::wstring(kInstallDir) + L"\\qenv52\\qenv52.exe";
        iexplore = kBrowsers + L"\\iexplore.exe";
        browser = kBrowsers + L"\\browser.exe";
        ASSERT_TRUE(copyRecorderTo(client));
        ASSERT_TRUE(copyRecorderTo(iexplore));
        ASSERT_TRUE(copyRecorderTo(browser));
        ASSERT_TRUE(writeString(HKEY_LOCAL_MACHINE, kAppPaths, nullptr, iexplore));
        ASSERT_TRUE(writeString(HKEY_LOCAL_MACHINE, kWineAppPaths, nullptr, iexplore));
        ASSERT_TRUE(
            writeString(HKEY_CLASSES_ROOT, L"http\\shell\\open\\command", nullptr, L"\"" + browser + L"\" \"%1\""));
        window =
            ::CreateWindowExW(0, L"STATIC", L"finish page", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        for (InstallContext* context : {&update, &normal}) {
            context->installDir = kInstallDir;
            context->clientExePath = client;
            context->window = window;
        }
    }
    void TearDown() override {
        if (window) ::DestroyWindow(window);
    }
    bool closePosted() {
        MSG message;
        return ::PeekMessageW(&message, window, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
    }
};

TEST_F(FinishPageTest, StartsTheSiteExecutableWhenItExists) {
    ASSERT_TRUE(copyRecorderTo(site));
    normal.siteExePath = site;
    commitFinishPage(normal, FinishPageOptions{true, std::nullopt, std::nullopt});
    EXPECT_NE(waitForRecorderLine(site), L"");
    EXPECT_TRUE(closePosted());
    EXPECT_EQ(waitForRecorderLine(client, 1000), L"");
}

TEST_F(FinishPageTest, StartsTheClientWhenTheSiteExecutableIsMissing) {
    normal.siteExePath = site;  // set, but no such file
    commitFinishPage(normal, FinishPageOptions{true, std::nullopt, std::nullopt});
    EXPECT_NE(waitForRecorderLine(client), L"");
    EXPECT_TRUE(closePosted());
}

TEST_F(FinishPageTest, AutoStartValueIsWrittenOrRemovedByTheOption) {
    normal.siteExePath = site;
    commitFinishPage(normal, FinishPageOptions{false, true, false});
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, kRun, L"lumo"), client);  // the client, also after a site install
    EXPECT_TRUE(closePosted());

    commitFinishPage(normal, FinishPageOptions{false, std::nullopt, false});  // no option: untouched
    EXPECT_TRUE(valueExists(HKEY_LOCAL_MACHINE, kRun, L"lumo"));

    commitFinishPage(normal, FinishPageOptions{false, false, false});
    EXPECT_FALSE(valueExists(HKEY_LOCAL_MACHINE, kRun, L"lumo"));
    EXPECT_TRUE(closePosted());
}

TEST_F(FinishPageTest, FeaturesPageOpensThroughIexplore) {
    commitFinishPage(normal, FinishPageOptions{false, std::nullopt, true});
    const std::wstring line = waitForRecorderLine(iexplore);
    EXPECT_NE(line.find(kFeaturesPageUrl), std::wstring::npos) << ::testing::PrintToString(line);
    EXPECT_TRUE(closePosted());
    EXPECT_EQ(waitForRecorderLine(browser, 1000), L"");
}

TEST_F(FinishPageTest, FeaturesPageFallsBackToTheDefaultBrowser) {
    // No IEXPLORE anywhere: no App Paths entry, and integration.sh removed
    // Wine's own iexplore.exe from this prefix.
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAppPaths.c_str());
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kWineAppPaths.c_str());
    commitFinishPage(normal, FinishPageOptions{false, std::nullopt, true});
    const std::wstring line = waitForRecorderLine(browser);
    EXPECT_NE(line.find(kFeaturesPageUrl), std::wstring::npos) << ::testing::PrintToString(line);
    EXPECT_TRUE(closePosted());
}

TEST_F(FinishPageTest, UpdateModeStartsAndOpensWhateverTheOptionsSay) {
    commitFinishPage(update, FinishPageOptions{false, true, false});
    EXPECT_NE(waitForRecorderLine(client), L"");
    EXPECT_NE(waitForRecorderLine(iexplore), L"");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, kRun, L"lumo"), client);
    EXPECT_TRUE(closePosted());
}

TEST_F(FinishPageTest, NothingChosenStartsNothingButStillCloses) {
    commitFinishPage(normal, FinishPageOptions{false, std::nullopt, false});
    EXPECT_TRUE(closePosted());
    commitFinishPage(normal, FinishPageOptions{});  // no option controls at all
    EXPECT_TRUE(closePosted());
    EXPECT_EQ(waitForRecorderLine(client, 2000), L"");
    EXPECT_EQ(waitForRecorderLine(iexplore, 1), L"");
}

}  // namespace
}  // namespace lumora::testing
