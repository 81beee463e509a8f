// Uninstall entries, the per-user product and site keys and the URL scheme,
// written for real and read back through the registry.
#include <gtest/gtest.h>

#include "system/finish_actions.h"
#include "system/product_keys.h"
#include "system/uninstall_entry.h"
#include "system_state.h"

namespace lumora::testing {
namespace {

const std::wstring kProductKeyPath = L"Software\\Taldo\\Lumora\\lumo";

class UninstallEntryTest : public SystemStateTest {};

TEST_F(UninstallEntryTest, ClientAndSiteEntriesHoldTheirFiveValues) {
    struct Case {
        std::wstring key, uninstaller, name;
    };
    const Case cases[] = {
        {L"Lumora", std::wstring(kInstallDir) + L"\\bin\\UnInstall.exe", L"Lumora"},
        {kSiteFolder, std::wstring(kInstallDir) + L"\\qenv52\\UnInstall.exe", kSiteName},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(writeUninstallEntry(c.key, c.uninstaller, c.name));
        const std::wstring key = std::wstring(kUninstallKey) + L"\\" + c.key;
        EXPECT_EQ(valueCount(HKEY_LOCAL_MACHINE, key), 5u);
        EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, key, L"DisplayIcon"), c.uninstaller);
        EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, key, L"DisplayName"), c.name);
        EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, key, L"DisplayVersion"), L"2.7.9.8");
        EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, key, L"Publisher"), L"Taldo\x7f51\x7edc");  // Taldo网络
        // A command line: quoted, so that "C:\Program Files\..." is not
        // taken as C:\Program.exe. The icon is a plain path.
        EXPECT_EQ(readString(HKEY_LOCAL_MACHINE, key, L"UninstallString"), L"\"" + c.uninstaller + L"\"");
    }
}

// What writeProductKeys handed to the report, per call.
std::vector<std::string> reportedChannels;
// Passed to writeProductKeys as its report callback. Each call appends the channel it was given,
// so a test can check both the text and how many calls were made.
void recordReport(const std::string& channel) {
    reportedChannels.push_back(channel);
}

// SetUp resets the system state through the base class and then empties reportedChannels. That
// vector is a global and would otherwise carry calls over from the previous test.
class ProductKeysTest : public SystemStateTest {
protected:
    void SetUp() override {
        SystemStateTest::SetUp();
        reportedChannels.clear();
    }
    // Fills in the four paths that the product and site keys take their AppName and InstallDir
    // from. The client sits in bin and the site executable in the site folder, both under
    // kInstallDir.
    static void fill(InstallContext& context) {
        context.installDir = kInstallDir;
        context.clientExePath = std::wstring(kInstallDir) + L"\\bin\\Lumora.exe";
        context.siteFolder = kSiteFolder;
        context.siteExePath = std::wstring(kInstallDir) + L"\\qenv52\\qenv52.exe";
    }
    // Reads only from HKEY_CURRENT_USER, where both the product key and the site keys live. A
    // missing key or value reads back as an empty string.
    static std::wstring value(const std::wstring& key, const wchar_t* name) {
        return readString(HKEY_CURRENT_USER, key, name);
    }
};

// lumo is the product's own code. The product key gets six values, tags included. The report is
// called once, with the two tags joined by an underscore ("1001_2002"), and no site key appears
// under nqchat.
TEST_F(ProductKeysTest, OwnSiteWritesTheProductKeyAndReportsOnce) {
    InstallContext context;
    fill(context);
    // This is not update mode and no earlier locale is passed, so the locale comes from the
    // option. traditionalChinese is unset here, which gives "hans".
    writeProductKeys(context, L"lumo", L"", FileNameTags{L"1001", L"2002"}, recordReport);

    EXPECT_EQ(valueCount(HKEY_CURRENT_USER, kProductKeyPath), 6u);
    EXPECT_EQ(value(kProductKeyPath, L"AppName"), context.clientExePath);
    EXPECT_EQ(value(kProductKeyPath, L"InstallDir"), kInstallDir);
    EXPECT_EQ(value(kProductKeyPath, L"locale"), L"hans");
    EXPECT_EQ(value(kProductKeyPath, L"InstallVersion"), L"2.7.9.8");
    EXPECT_EQ(value(kProductKeyPath, L"tuipartner"), L"1001");
    EXPECT_EQ(value(kProductKeyPath, L"intronum"), L"2002");
    EXPECT_EQ(reportedChannels, std::vector<std::string>{"1001_2002"});
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat"));
}

// Covers three cases. lumo matches in any letter case, and all three spellings report. A site code
// such as qenv gets its own key and no report. An empty code does neither.
TEST_F(ProductKeysTest, ReportAndSiteKeyFollowTheSiteCode) {
    struct Case {
        const wchar_t* code;
        bool report;
        bool siteKey;
    };
    const Case cases[] = {
        {L"lumo", true, false}, {L"LUMO", true, false}, {L"Lumo", true, false},
        {L"qenv", false, true}, {L"", false, false},
    };
    for (const Case& c : cases) {
        // Each case needs a clean registry. Otherwise the key left by the qenv case would make the
        // later keyExists checks meaningless.
        resetSystemState();
        reportedChannels.clear();
        InstallContext context;
        fill(context);
        writeProductKeys(context, c.code, L"", FileNameTags{}, recordReport);
        const std::string code = ::testing::PrintToString(std::wstring(c.code));
        // The product key is written for every site; without tags no tag values.
        EXPECT_EQ(value(kProductKeyPath, L"InstallVersion"), L"2.7.9.8") << code;
        EXPECT_FALSE(valueExists(HKEY_CURRENT_USER, kProductKeyPath, L"tuipartner")) << code;
        EXPECT_FALSE(valueExists(HKEY_CURRENT_USER, kProductKeyPath, L"intronum")) << code;
        // With empty FileNameTags the report still fires for a lumo code, carrying only the
        // separator "_".
        EXPECT_EQ(reportedChannels, c.report ? std::vector<std::string>{"_"} : std::vector<std::string>{}) << code;
        EXPECT_EQ(keyExists(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat"), c.siteKey) << code;
        // The site key is named after the code as given, here nqchat\qenv.
        if (c.siteKey) {
            EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat\\" + std::wstring(c.code)));
        }
    }
}

// For a site code the site key also holds six values, with status set to "1". traditionalChinese
// sets both the site and the product locale to "hant". AppName differs between the two keys:
// siteExePath for the site, clientExePath for the product. A site code reports nothing.
TEST_F(ProductKeysTest, SiteKeyHoldsTheSiteValues) {
    InstallContext context;
    fill(context);
    context.traditionalChinese = true;
    writeProductKeys(context, kSiteCode, L"", FileNameTags{L"7", L"42"}, recordReport);

    const std::wstring site = L"Software\\Taldo\\nqchat\\qenv";
    EXPECT_EQ(valueCount(HKEY_CURRENT_USER, site), 6u);
    EXPECT_EQ(value(site, L"AppName"), context.siteExePath);
    EXPECT_EQ(value(site, L"InstallDir"), kInstallDir);
    EXPECT_EQ(value(site, L"locale"), L"hant");
    EXPECT_EQ(value(site, L"status"), L"1");
    EXPECT_EQ(value(site, L"tuipartner"), L"7");
    EXPECT_EQ(value(site, L"intronum"), L"42");
    EXPECT_EQ(value(kProductKeyPath, L"locale"), L"hant");
    EXPECT_EQ(value(kProductKeyPath, L"AppName"), context.clientExePath);
    EXPECT_TRUE(reportedChannels.empty());
}

// InstallContext(true) is update mode. The product locale written beforehand as "hant" stays,
// although the option would give "hans". An empty tag is not written at all, and a non-empty tag
// is stored as given, so "1001.exe" keeps its extension.
TEST_F(ProductKeysTest, UpdateModeKeepsTheProductLocaleAndWritesTheOptionOnlyWithoutAnEarlierSiteLocale) {
    ASSERT_TRUE(writeString(HKEY_CURRENT_USER, kProductKeyPath, L"locale", L"hant"));
    InstallContext context(true);
    fill(context);
    writeProductKeys(context, kSiteCode, L"", FileNameTags{L"1001.exe", L""}, recordReport);

    EXPECT_EQ(value(kProductKeyPath, L"locale"), L"hant");  // untouched
    EXPECT_EQ(value(kProductKeyPath, L"tuipartner"), L"1001.exe");
    EXPECT_FALSE(valueExists(HKEY_CURRENT_USER, kProductKeyPath, L"intronum"));
    // No earlier site locale was passed, so even in update mode the site key takes the option's
    // value, "hans".
    EXPECT_EQ(value(L"Software\\Taldo\\nqchat\\qenv", L"locale"), L"hans");
    EXPECT_FALSE(valueExists(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat\\qenv", L"intronum"));
}

// The site locale by mode, option and the value the site key held before.
TEST_F(ProductKeysTest, SiteLocaleKeepsTheEarlierValueOnlyInUpdateMode) {
    // Each case gives the update mode, the traditional option, the earlier site locale passed in,
    // and the locale expected in the site key.
    struct Case {
        bool update;
        bool traditional;
        const wchar_t* earlier;
        const wchar_t* written;
    };
    // In update mode a non-empty earlier value wins over the option: {true, true, "hans"} stays
    // "hans". An empty earlier value falls back to the option. Outside update mode only the option
    // counts, so {false, false, "hant"} gives "hans".
    const Case cases[] = {
        {true, false, L"hant", L"hant"}, {true, false, L"hans", L"hans"},  {true, true, L"hans", L"hans"},
        {true, false, L"", L"hans"},     {false, false, L"hant", L"hans"}, {false, true, L"hans", L"hant"},
    };
    for (const Case& c : cases) {
        // Resetting per case stops one case's site key from leaking its locale into the next.
        resetSystemState();
        InstallContext context(c.update);
        fill(context);
        context.traditionalChinese = c.traditional;
        writeProductKeys(context, kSiteCode, c.earlier, FileNameTags{}, recordReport);
        EXPECT_EQ(value(L"Software\\Taldo\\nqchat\\qenv", L"locale"), c.written)
            << c.update << c.traditional << ::testing::PrintToString(std::wstring(c.earlier));
    }
}

// siteExePath is left at its default. The AppName value must still exist and hold an empty string;
// the exists flag tells this apart from a value that is missing.
TEST_F(ProductKeysTest, SiteExecutablePathNotSetWritesAnEmptyAppName) {
    InstallContext context;
    context.installDir = kInstallDir;
    writeProductKeys(context, kSiteCode, L"", FileNameTags{}, recordReport);
    bool exists = false;
    EXPECT_EQ(readString(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat\\qenv", L"AppName", &exists), L"");
    EXPECT_TRUE(exists);
}

class UrlProtocolTest : public SystemStateTest {};

// The scheme key's default value is its display text, and "URL Protocol" is present but empty. The
// icon and the command both point at bin\Lumora.exe under installDir. The command passes the link
// as a quoted %1 after -x.
TEST_F(UrlProtocolTest, SchemeStartsTheClientWithTheLink) {
    InstallContext context;
    context.installDir = L"D:\\Apps";
    registerUrlProtocol(context);

    bool exists = false;
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, L"lumora", nullptr), L"URL:Lumora\x534f\x8bae");  // URL:Lumora协议
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, L"lumora", L"URL Protocol", &exists), L"");
    EXPECT_TRUE(exists);
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, L"lumora\\DefaultIcon", nullptr), L"D:\\Apps\\bin\\Lumora.exe");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, L"lumora\\Shell\\open\\Command", nullptr),
              L"\"D:\\Apps\\bin\\Lumora.exe\" -x \"%1\"");
}

// The second registration overwrites in place rather than adding values. The scheme key still
// holds exactly two values: its default and URL Protocol.
TEST_F(UrlProtocolTest, SecondInstallIntoAnotherFolderReplacesIconAndCommand) {
    InstallContext first;
    first.installDir = L"D:\\Apps";
    registerUrlProtocol(first);
    InstallContext second;
    second.installDir = L"E:\\Other Place";
    registerUrlProtocol(second);

    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, L"lumora\\DefaultIcon", nullptr), L"E:\\Other Place\\bin\\Lumora.exe");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, L"lumora\\Shell\\open\\Command", nullptr),
              L"\"E:\\Other Place\\bin\\Lumora.exe\" -x \"%1\"");
    EXPECT_EQ(valueCount(HKEY_CLASSES_ROOT, L"lumora"), 2u);
}

// The uninstaller's side: each key goes only when it names this install's
// folder (in full form, without case), and stays for another install.

const std::wstring kOther = L"E:\\Other Place";

// removeUninstallEntry returns false and keeps the key when the stored uninstaller lies in another
// folder. A true result means the key was deleted.
TEST_F(UninstallEntryTest, RemovedOnlyWhenItNamesThisUninstaller) {
    const std::wstring uninstaller = std::wstring(kInstallDir) + L"\\bin\\UnInstall.exe";
    const std::wstring key = std::wstring(kUninstallKey) + L"\\Lumora";
    writeUninstallEntry(L"Lumora", uninstaller, L"Lumora");
    EXPECT_FALSE(removeUninstallEntry(L"Lumora", kOther + L"\\bin\\UnInstall.exe"));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, key));
    // A drive-root install stores a doubled backslash; case differs too.
    EXPECT_TRUE(removeUninstallEntry(L"Lumora", L"c:\\\\lumora test\\APPS\\bin\\UnInstall.exe"));
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, key));
    // Removing an entry that is already gone still returns true.
    EXPECT_TRUE(removeUninstallEntry(L"Lumora", uninstaller));  // gone is gone
}

// The scheme is removed only for the folder whose client it names. The lowercase "d:\apps" matches
// the registered "D:\Apps"; another folder leaves the key.
TEST_F(UrlProtocolTest, UnregisteredOnlyForThisInstallsClient) {
    InstallContext context;
    context.installDir = L"D:\\Apps";
    registerUrlProtocol(context);
    unregisterUrlProtocol(kOther);
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, L"lumora"));
    unregisterUrlProtocol(L"d:\\apps");
    EXPECT_FALSE(keyExists(HKEY_CLASSES_ROOT, L"lumora"));
}

// Keys are written with a nullptr report. Removal for another folder fails and keeps both keys. A
// code holding a path separator is refused even with the right folder. Once both keys are removed,
// removeEmptyMakerKeys deletes the parents left empty, up to the maker's key under Software.
TEST_F(ProductKeysTest, RemovedOnlyWhenTheyNameThisFolderThenTheEmptyParents) {
    InstallContext context;
    context.installDir = kInstallDir;
    context.clientExePath = std::wstring(kInstallDir) + L"\\bin\\Lumora.exe";
    context.siteExePath = std::wstring(kInstallDir) + L"\\mifa\\mifa.exe";
    writeProductKeys(context, L"mifa", L"", FileNameTags{}, nullptr);
    EXPECT_FALSE(removeProductKeys(kOther));
    EXPECT_FALSE(removeSiteKey(L"mifa", kOther));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, kProductKeyPath));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat\\mifa"));
    EXPECT_FALSE(removeSiteKey(L"..\\Lumora", kInstallDir));  // one key name, never a path
    EXPECT_TRUE(removeSiteKey(L"mifa", kInstallDir));
    EXPECT_TRUE(removeProductKeys(kInstallDir));
    removeEmptyMakerKeys();
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, L"Software\\Taldo"));
}

}  // namespace
}  // namespace lumora::testing
