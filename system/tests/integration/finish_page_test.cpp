// commitFinishPage: programs started through the shell (recorder copies log
// their start and their parent), the auto-start value, and the closing message.
#include <gtest/gtest.h>

#include "system/app_paths.h"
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

// Wine's process is "elevated" (it has no UAC), so programs are handed to the
// desktop shell: its explorer.exe starts them, not this test program.
bool startedByTheDesktopShell(const std::wstring& recorderLine) {
    const std::wstring suffix = L"\tparent=explorer.exe";
    return recorderLine.size() > suffix.size() &&
           recorderLine.compare(recorderLine.size() - suffix.size(), suffix.size(), suffix) == 0;
}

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
    const std::wstring line = waitForRecorderLine(site);
    EXPECT_TRUE(startedByTheDesktopShell(line)) << ::testing::PrintToString(line);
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
    // The client, also after a site install, quoted: the path holds a space.
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, kRun, L"lumo"), L"\"" + client + L"\"");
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
    EXPECT_TRUE(startedByTheDesktopShell(line)) << ::testing::PrintToString(line);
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
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, kRun, L"lumo"), L"\"" + client + L"\"");
    EXPECT_TRUE(closePosted());
}

TEST_F(FinishPageTest, IexploreIsOnlyTakenFromAnAppPathsEntryNamingAnExistingProgram) {
    struct Case {
        const char* what;
        const wchar_t* key;  // App Paths entry written; the other one is removed
        DWORD type;
        std::wstring value;
        std::wstring found;
    };
    const Case cases[] = {
        {"Windows' entry", L"IEXPLORE.EXE", REG_SZ, iexplore, iexplore},
        {"Wine's entry", L"IEXPLORE", REG_SZ, iexplore, iexplore},
        {"quoted", L"IEXPLORE.EXE", REG_SZ, L"\"" + iexplore + L"\"", iexplore},
        {"expandable without variables", L"IEXPLORE.EXE", REG_EXPAND_SZ, iexplore, iexplore},
        {"expandable with a variable", L"IEXPLORE.EXE", REG_EXPAND_SZ, L"%LUMORA_BROWSERS%\\iexplore.exe", L""},
        // Names that the current folder (the program's folder below) would resolve.
        {"a bare name", L"IEXPLORE.EXE", REG_SZ, L"iexplore.exe", L""},
        {"a relative path", L"IEXPLORE.EXE", REG_SZ, L".\\iexplore.exe", L""},
        {"a drive-relative path", L"IEXPLORE.EXE", REG_SZ, L"C:iexplore.exe", L""},
        {"a missing program", L"IEXPLORE.EXE", REG_SZ, kBrowsers + L"\\missing.exe", L""},
        {"not a string", L"IEXPLORE.EXE", REG_BINARY, iexplore, L""},
    };
    ::SetEnvironmentVariableW(L"LUMORA_BROWSERS", kBrowsers.c_str());
    wchar_t saved[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(::SetCurrentDirectoryW(kBrowsers.c_str()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kAppPaths.c_str());
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kWineAppPaths.c_str());
        const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + std::wstring(c.key);
        HKEY created = nullptr;
        ASSERT_EQ(::RegCreateKeyW(HKEY_LOCAL_MACHINE, key.c_str(), &created), ERROR_SUCCESS);
        ::RegSetValueExW(created, nullptr, 0, c.type, reinterpret_cast<const BYTE*>(c.value.c_str()),
                         static_cast<DWORD>((c.value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(created);
        EXPECT_EQ(iexploreProgram(), c.found);
    }
    ::SetEnvironmentVariableW(L"LUMORA_BROWSERS", nullptr);
    ::SetCurrentDirectoryW(saved);

    // Without a usable entry the page opens with the URL's association.
    commitFinishPage(normal, FinishPageOptions{false, std::nullopt, true});
    const std::wstring line = waitForRecorderLine(browser);
    EXPECT_NE(line.find(kFeaturesPageUrl), std::wstring::npos) << ::testing::PrintToString(line);
    EXPECT_TRUE(startedByTheDesktopShell(line)) << ::testing::PrintToString(line);
    EXPECT_EQ(waitForRecorderLine(iexplore, 1000), L"");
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
