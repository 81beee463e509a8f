// finishInstall run for real on an unpacked-looking install folder: site
// identification from app.xml, clean-up, shortcuts, entries, keys and the
// display requests handed to the window, in order.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/install_log.h"
#include "support/text.h"
#include "system/finish_actions.h"
#include "system/uninstall_entry.h"
#include "system_state.h"

namespace lumora::testing {
namespace {

// The client is expected under bin and the site's executable in the qenv52 folder, the same folder
// writeSite fills with app.xml.
const std::wstring kDir = kInstallDir;
const std::wstring kClient = kDir + L"\\bin\\Lumora.exe";
const std::wstring kSiteExe = kDir + L"\\qenv52\\qenv52.exe";
const std::wstring kProductKeyPath = L"Software\\Taldo\\Lumora\\lumo";
const std::wstring kSiteKeyPath = L"Software\\Taldo\\nqchat\\qenv";
const std::wstring kLaunchText = std::wstring(L"\x7acb\x5373\x542f\x52a8") + kSiteName;  // 立即启动测试站

// app.xml as the site package carries it: UTF-8 with a byte-order mark, CRLF.
std::string appXml(const std::wstring& id, const std::wstring& name) {
    // An empty id or name leaves its item out entirely, which is how a site without a display name
    // is built. The locale item is always "hans", the value the product key is expected to hold
    // afterwards.
    std::string xml = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<site>\r\n";
    if (!id.empty()) xml += "  <item name=\"id\" val=\"" + wideToUtf8(id) + "\"/>\r\n";
    xml += "  <item name=\"plat\" val=\"pc\"/>\r\n";
    if (!name.empty()) xml += "  <item name=\"name\" val=\"" + wideToUtf8(name) + "\"/>\r\n";
    xml += "  <item name=\"locale\" val=\"hans\"/>\r\n</site>\r\n";
    return xml;
}

// Returns the file's raw bytes, or an empty string when it cannot be opened, so a missing file and
// an empty one compare alike. Binary mode keeps CRLF pairs and NULs as written.
std::string readBytes(const std::wstring& path) {
    std::string bytes;
    if (FILE* in = ::_wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        // Reads 4096-byte chunks until fread returns 0, at end of file or on an error.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
        std::fclose(in);
    }
    return bytes;
}

// The display requests finishInstall queued, as short texts.
std::vector<std::wstring> displayRequests(InstallContext& context) {
    // Each pop removes the request, so a second call on the same context returns an empty list. A
    // StartTimer with timerId 2025 and value 20 becomes "timer 2025/20", and any kind other than
    // the two shown becomes "other".
    std::vector<std::wstring> texts;
    DisplayRequest request;
    while (context.display.pop(request)) {
        if (request.kind == DisplayRequest::Kind::SetControlText)
            texts.push_back(L"text " + request.name + L"=" + request.text);
        else if (request.kind == DisplayRequest::Kind::StartTimer)
            texts.push_back(L"timer " + std::to_wstring(request.timerId) + L"/" + std::to_wstring(request.value));
        else
            texts.push_back(L"other");
    }
    return texts;
}

// SetUp makes sure the client executable exists before every test. It also gives finishInstall a
// real window handle through a message-only window (parent HWND_MESSAGE), which never shows on
// screen.
class FinishInstallTest : public SystemStateTest {
protected:
    HWND window = nullptr;

    void SetUp() override {
        SystemStateTest::SetUp();
        // A failed copy ends the test here, and the message names where the recorder's path comes
        // from.
        ASSERT_TRUE(copyRecorderTo(kClient)) << "LUMORA_TEST_RECORDER is set by integration.sh";
        window = ::CreateWindowExW(0, L"STATIC", L"main", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // The window is destroyed only if SetUp got as far as creating it.
        if (window) ::DestroyWindow(window);
    }
    // Only these three fields are set. The update flag comes from the InstallContext constructor,
    // and siteFolder picks which site finishInstall installs.
    void prepare(InstallContext& context, const wchar_t* siteFolder) {
        context.installDir = kDir;
        context.siteFolder = siteFolder;
        context.window = window;
    }
    // With withExecutable false, app.xml is written but the site's executable stays missing.
    void writeSite(const std::wstring& id, const std::wstring& name, bool withExecutable) {
        makeFolders(kDir + L"\\qenv52");
        ASSERT_TRUE(writeTextFile(kDir + L"\\qenv52\\app.xml", appXml(id, name)));
        if (withExecutable) {
            ASSERT_TRUE(copyRecorderTo(kSiteExe));
        }
    }
    static std::wstring product(const wchar_t* name) { return readString(HKEY_CURRENT_USER, kProductKeyPath, name); }
    // The program-menu folder must hold exactly these two shortcuts, in this order.
    // UninstallString is quoted while DisplayIcon is the bare path.
    static void expectClientRegistered() {
        EXPECT_TRUE(fileExists(desktopFolder() + L"\\Lumora.lnk"));
        EXPECT_EQ(folderEntries(commonProgramsFolder() + L"\\Lumora"),
                  (std::vector<std::wstring>{L"Lumora.lnk", kUninstallLnk}));
        EXPECT_EQ(readShortcut(commonProgramsFolder() + L"\\Lumora\\" + kUninstallLnk).target,
                  kDir + L"\\bin\\UnInstall.exe");
        const std::wstring entry = std::wstring(kUninstallKey) + L"\\Lumora";
        EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, entry, L"UninstallString"), L"\"" + kDir + L"\\bin\\UnInstall.exe\"");
        EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, entry, L"DisplayIcon"), kDir + L"\\bin\\UnInstall.exe");
        EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, entry, L"DisplayName"), L"Lumora");
    }
    // Either shortcut counts, so false means neither the desktop shortcut nor the program-menu
    // folder exists.
    static bool siteShortcutsExist() {
        return fileExists(desktopFolder() + L"\\" + kSiteName + L".lnk") ||
               directoryExists(commonProgramsFolder() + L"\\" + kSiteName);
    }
};

TEST_F(FinishInstallTest, ProductsOwnSiteGetsTheClientRegistrationOnly) {
    InstallContext context;
    prepare(context, L"lumora");  // any letter case
    finishInstall(context);

    EXPECT_EQ(context.clientExePath, kClient);
    EXPECT_EQ(context.siteExePath, L"");
    EXPECT_EQ(context.siteCode, L"lumo");
    expectClientRegistered();
    EXPECT_FALSE(siteShortcutsExist());
    // Only the timer is queued: the product's own site sets no launch text.
    EXPECT_EQ(displayRequests(context), std::vector<std::wstring>{L"timer 2025/20"});

    EXPECT_EQ(product(L"AppName"), kClient);
    EXPECT_EQ(product(L"InstallDir"), kDir);
    EXPECT_EQ(product(L"locale"), L"hans");
    EXPECT_EQ(product(L"InstallVersion"), L"2.7.9.8");
    // Tags from this program's own file name, system_integration_tests.exe.
    EXPECT_EQ(product(L"tuipartner"), L"integration");
    EXPECT_EQ(product(L"intronum"), L"tests");
    // The site key's parent is never created for the product's own site.
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat"));
}

TEST_F(FinishInstallTest, BrandedSiteIsCleanedUpAndRegisteredBesideTheClient) {
    writeSite(kSiteCode, kSiteName, true);
    // Left by an earlier install: a moved desktop copy and a stale site value.
    makeFolders(desktopFolder() + L"\\Folder");
    // A shortcut in a desktop subfolder. It is gone afterwards, so the clean-up reaches below the
    // desktop itself.
    ASSERT_TRUE(writeTextFile(desktopFolder() + L"\\Folder\\" + kSiteName + L".lnk", "old"));
    // A value finishInstall never writes. Its absence afterwards shows the site key is cleared
    // before it is rewritten.
    ASSERT_TRUE(writeString(HKEY_CURRENT_USER, kSiteKeyPath, L"stale", L"1"));

    InstallContext context;
    prepare(context, kSiteFolder);
    // This makes the site's locale "hant" instead of "hans".
    context.traditionalChinese = true;
    finishInstall(context);

    EXPECT_EQ(context.siteCode, kSiteCode);
    EXPECT_EQ(context.siteExePath, kSiteExe);
    // The launch text is set before the timer starts.
    EXPECT_EQ(displayRequests(context),
              (std::vector<std::wstring>{L"text runlumorabtn=" + kLaunchText, L"timer 2025/20"}));
    EXPECT_FALSE(fileExists(desktopFolder() + L"\\Folder\\" + kSiteName + L".lnk"));
    expectClientRegistered();

    const std::wstring programs = commonProgramsFolder() + L"\\" + kSiteName;
    EXPECT_EQ(readShortcut(desktopFolder() + L"\\" + kSiteName + L".lnk").target, kSiteExe);
    EXPECT_EQ(readShortcut(programs + L"\\" + kSiteName + L".lnk").target, kSiteExe);
    const Shortcut uninstall = readShortcut(programs + L"\\" + kUninstallLnk);
    EXPECT_EQ(uninstall.target, kDir + L"\\qenv52\\UnInstall.exe");
    EXPECT_EQ(uninstall.description, kSiteName);

    const std::wstring entry = std::wstring(kUninstallKey) + L"\\qenv52";
    // Exactly five values: no value of an earlier entry survives beside the new ones.
    EXPECT_EQ(valueCount(HKEY_LOCAL_MACHINE, entry), 5u);
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, entry, L"DisplayName"), kSiteName);
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, entry, L"DisplayIcon"), kDir + L"\\qenv52\\UnInstall.exe");

    EXPECT_FALSE(valueExists(HKEY_CURRENT_USER, kSiteKeyPath, L"stale"));
    EXPECT_EQ(readString(HKEY_CURRENT_USER, kSiteKeyPath, L"AppName"), kSiteExe);
    EXPECT_EQ(readString(HKEY_CURRENT_USER, kSiteKeyPath, L"locale"), L"hant");
    EXPECT_EQ(readString(HKEY_CURRENT_USER, kSiteKeyPath, L"status"), L"1");
    EXPECT_EQ(product(L"AppName"), kClient);

    // The finish page then starts the site's executable.
    commitFinishPage(context, FinishPageOptions{true, std::nullopt, std::nullopt});
    EXPECT_NE(waitForRecorderLine(kSiteExe), L"");
}

// An update hides the language option: the site keeps the language its key
// held, read before the clean-up removes the key, or "hans" when there was none.
TEST_F(FinishInstallTest, UpdateKeepsTheSitesEarlierLocale) {
    // Each earlier locale is a separate case. The state is reset and the client and site rebuilt
    // so that nothing carries over from the previous case.
    for (const wchar_t* earlier : {L"hant", L"hans", L""}) {
        resetSystemState();
        ASSERT_TRUE(copyRecorderTo(kClient));
        writeSite(kSiteCode, kSiteName, true);
        // The empty case writes no locale value at all, testing the "hans" default.
        if (*earlier) {
            ASSERT_TRUE(writeString(HKEY_CURRENT_USER, kSiteKeyPath, L"locale", earlier));
        }
        ASSERT_TRUE(writeString(HKEY_CURRENT_USER, kSiteKeyPath, L"stale", L"1"));
        // Constructing with true gives update mode, where no language option is shown.
        InstallContext context(true);
        prepare(context, kSiteFolder);
        finishInstall(context);
        // Streaming earlier names the failing case in the test output.
        EXPECT_EQ(readString(HKEY_CURRENT_USER, kSiteKeyPath, L"locale"), *earlier ? earlier : L"hans") << earlier;
        EXPECT_FALSE(valueExists(HKEY_CURRENT_USER, kSiteKeyPath, L"stale")) << earlier;  // still cleaned up
    }
}

// An app.xml padded after its root (a line end, Ctrl-Z, the NULs of a block)
// still names the site.
TEST_F(FinishInstallTest, PaddedAppXmlStillIdentifiesTheSite) {
    writeSite(kSiteCode, kSiteName, true);
    // After the root come CRLF, Ctrl-Z (0x1A) and 1000 NUL bytes, replacing the app.xml that
    // writeSite wrote.
    const std::string padded = appXml(kSiteCode, kSiteName) + "\r\n\x1A" + std::string(1000, '\0');
    ASSERT_TRUE(writeTextFile(kDir + L"\\qenv52\\app.xml", padded));
    InstallContext context;
    prepare(context, kSiteFolder);
    finishInstall(context);

    EXPECT_EQ(context.siteCode, kSiteCode);
    EXPECT_EQ(readShortcut(desktopFolder() + L"\\" + kSiteName + L".lnk").target, kSiteExe);
    EXPECT_EQ(readString(HKEY_CURRENT_USER, kSiteKeyPath, L"AppName"), kSiteExe);
}

// An app.xml that stays refused: the log says so, the client is registered,
// and the site's earlier shortcut, uninstall entry and key stay as they were.
TEST_F(FinishInstallTest, RefusedAppXmlLeavesTheEarlierSiteRegistrationAlone) {
    writeSite(kSiteCode, kSiteName, true);
    // Text after the root that is not padding makes the file refused.
    ASSERT_TRUE(writeTextFile(kDir + L"\\qenv52\\app.xml", appXml(kSiteCode, kSiteName) + "junk"));
    // The earlier registration: a desktop shortcut whose content is "earlier", an uninstall
    // DisplayName, and the site key's locale and AppName. All are checked unchanged at the end.
    ASSERT_TRUE(writeTextFile(desktopFolder() + L"\\" + kSiteName + L".lnk", "earlier"));
    const std::wstring entry = std::wstring(kUninstallKey) + L"\\qenv52";
    ASSERT_TRUE(writeString(HKEY_LOCAL_MACHINE, entry, L"DisplayName", kSiteName));
    ASSERT_TRUE(writeString(HKEY_CURRENT_USER, kSiteKeyPath, L"locale", L"hant"));
    ASSERT_TRUE(writeString(HKEY_CURRENT_USER, kSiteKeyPath, L"AppName", L"earlier.exe"));

    // The Taldo\Lumora folder is made below the base before the log is opened there. The log is
    // closed before reading, so its lines are in the file.
    const std::wstring logBase = kDir + L"\\log";
    makeFolders(logBase + L"\\Taldo\\Lumora");
    openInstallLogAt(logBase);
    const std::wstring logFile = installLogPath();
    InstallContext context;
    prepare(context, kSiteFolder);
    finishInstall(context);
    closeInstallLog();

    // A refused app.xml leaves the site code empty.
    EXPECT_EQ(context.siteCode, L"");
    expectClientRegistered();
    EXPECT_EQ(displayRequests(context), std::vector<std::wstring>{L"timer 2025/20"});
    ASSERT_FALSE(logFile.empty());
    const std::string log = readBytes(logFile);
    const std::wstring line = L"---InstallSiteZip: \x672c\x5730\x914d\x7f6e\x6587\x4ef6\x83b7\x53d6\x5931\x8d25---";
    // The log is written in the ANSI code page, so the expected line is converted before
    // searching.
    EXPECT_NE(log.find(wideToAnsi(line)), std::string::npos) << log;  // 本地配置文件获取失败
    EXPECT_EQ(readBytes(desktopFolder() + L"\\" + kSiteName + L".lnk"), "earlier");
    EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, entry, L"DisplayName"), kSiteName);
    EXPECT_EQ(readString(HKEY_CURRENT_USER, kSiteKeyPath, L"locale"), L"hant");
    EXPECT_EQ(readString(HKEY_CURRENT_USER, kSiteKeyPath, L"AppName"), L"earlier.exe");
}

TEST_F(FinishInstallTest, MissingSiteExecutableGetsNoShortcutsButItsKey) {
    writeSite(kSiteCode, kSiteName, false);
    InstallContext context;
    prepare(context, kSiteFolder);
    finishInstall(context);

    // The executable's path is still recorded, and the site key's AppName names it, but no
    // shortcuts or uninstall entry are made.
    EXPECT_EQ(context.siteExePath, kSiteExe);
    EXPECT_FALSE(siteShortcutsExist());
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, std::wstring(kUninstallKey) + L"\\qenv52"));
    EXPECT_EQ(readString(HKEY_CURRENT_USER, kSiteKeyPath, L"AppName"), kSiteExe);
    expectClientRegistered();

    // With the site's executable missing, the finish page starts the client instead.
    commitFinishPage(context, FinishPageOptions{true, std::nullopt, std::nullopt});
    EXPECT_NE(waitForRecorderLine(kClient), L"");
}

TEST_F(FinishInstallTest, SiteWithoutDisplayNameKeepsTheLaunchTextAndGetsAnEmptyAppName) {
    writeSite(kSiteCode, L"", true);
    InstallContext context;
    prepare(context, kSiteFolder);
    finishInstall(context);

    // Without a display name there is no site executable path, no launch text and no shortcuts.
    EXPECT_EQ(context.siteExePath, L"");
    EXPECT_EQ(displayRequests(context), std::vector<std::wstring>{L"timer 2025/20"});
    EXPECT_FALSE(siteShortcutsExist());
    bool exists = false;
    // The exists flag tells an empty AppName value apart from a missing one.
    EXPECT_EQ(readString(HKEY_CURRENT_USER, kSiteKeyPath, L"AppName", &exists), L"");
    EXPECT_TRUE(exists);
}

TEST_F(FinishInstallTest, SiteCodeLumoInOtherCaseCountsAsTheProductsOwn) {
    // Upper-case "LUMO" still matches the product's own code. Unlike a product install through the
    // "lumora" folder, the launch text is set (see the expected display requests).
    writeSite(L"LUMO", kSiteName, true);
    InstallContext context(true);  // update mode: no locale in the product key
    prepare(context, kSiteFolder);
    finishInstall(context);

    EXPECT_EQ(context.siteExePath, L"");
    EXPECT_FALSE(siteShortcutsExist());
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat"));
    EXPECT_EQ(displayRequests(context),
              (std::vector<std::wstring>{L"text runlumorabtn=" + kLaunchText, L"timer 2025/20"}));
    // Update mode writes no locale to the product key, but the version is still written.
    EXPECT_FALSE(valueExists(HKEY_CURRENT_USER, kProductKeyPath, L"locale"));
    EXPECT_EQ(product(L"InstallVersion"), L"2.7.9.8");
}

}  // namespace
}  // namespace lumora::testing
