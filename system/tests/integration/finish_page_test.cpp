// commitFinishPage: programs started through the shell (recorder copies log
// their start and their parent), the auto-start value, and the closing message.
#include <gtest/gtest.h>

#include "system/app_paths.h"
#include "system/finish_actions.h"
#include "system/user_launch.h"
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
bool startedBy(const std::wstring& recorderLine, const std::wstring& parent) {
    const std::wstring suffix = L"\tparent=" + parent;
    return recorderLine.size() > suffix.size() &&
           recorderLine.compare(recorderLine.size() - suffix.size(), suffix.size(), suffix) == 0;
}
bool startedByTheDesktopShell(const std::wstring& recorderLine) {
    return startedBy(recorderLine, L"explorer.exe");
}
bool startedByThisProgram(const std::wstring& recorderLine) {
    return startedBy(recorderLine, L"system_integration_tests.exe");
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
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kUserHttpClass);
    }
    // The user's own http class, which overrides the machine's in HKCR.
    static constexpr wchar_t kUserHttpClass[] = L"Software\\Classes\\http";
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

// The uninstaller removes the value only when it starts this install's client.
TEST_F(FinishPageTest, AutoStartValueIsRemovedForThisClientOnly) {
    commitFinishPage(normal, FinishPageOptions{false, true, false});
    ASSERT_FALSE(readString(HKEY_LOCAL_MACHINE, kRun, L"lumo").empty());
    removeAutoStart(L"E:\\Other Place\\bin\\Lumora.exe");
    EXPECT_FALSE(readString(HKEY_LOCAL_MACHINE, kRun, L"lumo").empty());
    removeAutoStart(client);
    bool exists = true;
    readString(HKEY_LOCAL_MACHINE, kRun, L"lumo", &exists);
    EXPECT_FALSE(exists);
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

// What the elevated installer does where no desktop shell answers. Wine's
// desktop shell always answers, so these start the fallbacks themselves.
TEST_F(FinishPageTest, WithoutTheDesktopShellThePageOpensWithTheMachinesBrowserNeverTheUsers) {
    ASSERT_TRUE(processIsElevated());  // every Wine process is
    const std::wstring userBrowser = kBrowsers + L"\\user browser.exe";
    const std::wstring machineBrowser = kBrowsers + L"\\machine browser.exe";
    ASSERT_TRUE(copyRecorderTo(userBrowser));
    ASSERT_TRUE(copyRecorderTo(machineBrowser));
    ASSERT_TRUE(writeString(HKEY_LOCAL_MACHINE, L"Software\\Classes\\http\\shell\\open\\command", nullptr,
                            L"\"" + machineBrowser + L"\" --new-window \"%1\""));
    ASSERT_TRUE(writeString(HKEY_CURRENT_USER, std::wstring(kUserHttpClass) + L"\\shell\\open\\command", nullptr,
                            L"\"" + userBrowser + L"\" \"%1\""));
    // On Windows, HKCR (what ShellExecuteW reads) shows the user's class over
    // the machine's, so the user's command would run elevated; Wine 8 reads
    // HKCR from the machine's classes alone. Either way the user's is set
    // here, and must not run.
    EXPECT_TRUE(openPageWithMachineBrowser(kFeaturesPageUrl));
    const std::wstring line = waitForRecorderLine(machineBrowser);
    EXPECT_NE(line.find(L"\t\"" + machineBrowser + L"\" --new-window \"" + kFeaturesPageUrl + L"\"\t"),
              std::wstring::npos)
        << ::testing::PrintToString(line);
    EXPECT_TRUE(startedByThisProgram(line)) << ::testing::PrintToString(line);
    EXPECT_EQ(waitForRecorderLine(userBrowser, 2000), L"");

    // Without a machine-wide command, or with one that names no program by
    // its full path, nothing opens: the user's command is never the answer.
    const std::wstring unusable[] = {L"", L"\"user browser.exe\" \"%1\"", L"\"%USERPROFILE%\\web.exe\" %1"};
    for (const std::wstring& command : unusable) {
        ASSERT_TRUE(
            writeString(HKEY_LOCAL_MACHINE, L"Software\\Classes\\http\\shell\\open\\command", nullptr, command));
        EXPECT_FALSE(openPageWithMachineBrowser(kFeaturesPageUrl)) << ::testing::PrintToString(command);
    }
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\http\\shell\\open\\command");
    EXPECT_FALSE(openPageWithMachineBrowser(kFeaturesPageUrl));
    EXPECT_EQ(waitForRecorderLine(userBrowser, 1000), L"");
}

TEST_F(FinishPageTest, WithoutTheDesktopShellAProgramIsStartedByItsFullPathAlone) {
    // The App Paths browser as openFeaturesPage hands it over.
    EXPECT_TRUE(startProgramDirectly(iexplore, kFeaturesPageUrl));
    const std::wstring line = waitForRecorderLine(iexplore);
    EXPECT_NE(line.find(L"\t\"" + iexplore + L"\" " + kFeaturesPageUrl + L"\t"), std::wstring::npos)
        << ::testing::PrintToString(line);
    EXPECT_TRUE(startedByThisProgram(line)) << ::testing::PrintToString(line);

    // A bare name, a relative path or a missing program is never searched for
    // (this folder holds a program of each name).
    wchar_t saved[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(::SetCurrentDirectoryW(kBrowsers.c_str()));
    for (const wchar_t* program : {L"browser.exe", L"browser", L".\\browser.exe", L"C:browser.exe"})
        EXPECT_FALSE(startProgramDirectly(program, {})) << ::testing::PrintToString(std::wstring(program));
    EXPECT_FALSE(startProgramDirectly(kBrowsers + L"\\missing.exe", {}));
    ::SetCurrentDirectoryW(saved);
    EXPECT_EQ(waitForRecorderLine(browser, 1000), L"");
}

TEST_F(FinishPageTest, ElevatedOnlyAProgramBelowTheInstallFolderIsStarted) {
    ASSERT_TRUE(processIsElevated());
    const std::wstring outside = kBrowsers + L"\\Lumora.exe";
    const std::wstring sibling = L"C:\\Lumora Test\\Apps2\\bin\\Lumora.exe";  // shares the folder's name
    ASSERT_TRUE(copyRecorderTo(outside));
    ASSERT_TRUE(copyRecorderTo(sibling));
    struct Case {
        std::wstring site, client;
    } refused[] = {
        {L"", outside},
        {L"", sibling},
        {L"", std::wstring(kInstallDir) + L"\\..\\browsers\\Lumora.exe"},
        {outside, client},  // the site's program, which exists, is the one chosen
    };
    for (const Case& c : refused) {
        normal.siteExePath = c.site;
        normal.clientExePath = c.client;
        commitFinishPage(normal, FinishPageOptions{true, std::nullopt, std::nullopt});
        EXPECT_TRUE(closePosted());
    }
    // The client below the folder, started last, shows the requests were
    // made; the folder as the user may type it, with '/', is the same folder.
    normal.siteExePath.clear();
    normal.installDir = L"C:/Lumora Test/Apps/";
    normal.clientExePath = normal.installDir + L"\\bin\\Lumora.exe";
    commitFinishPage(normal, FinishPageOptions{true, std::nullopt, std::nullopt});
    EXPECT_NE(waitForRecorderLine(client), L"");
    EXPECT_EQ(recorderLines().size(), 1u);
    EXPECT_EQ(waitForRecorderLine(outside, 1000), L"");
    EXPECT_EQ(waitForRecorderLine(sibling, 1), L"");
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
