// Shortcuts made, replaced and cleaned up in the prefix's real shell folders.
#include <gtest/gtest.h>

#include "system/app_entry.h"
#include "system/delete_files.h"
#include "system/shell_link.h"
#include "system/site_cleanup.h"
#include "system/uninstall_entry.h"
#include "system_state.h"

namespace lumora::testing {
namespace {

using Names = std::vector<std::wstring>;

// The client and its uninstaller under kInstallDir. The shortcuts below point at these paths.
const std::wstring kClient = std::wstring(kInstallDir) + L"\\bin\\Lumora.exe";
const std::wstring kClientUninstaller = std::wstring(kInstallDir) + L"\\bin\\UnInstall.exe";

// Checks a shortcut as the shell loads it: the given target and description, a normal window, and
// no arguments or working folder. The ASSERT returns only from this helper, so a load failure
// skips the field checks but the test goes on.
void expectShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& description) {
    const Shortcut shortcut = readShortcut(path);
    ASSERT_TRUE(shortcut.loaded) << ::testing::PrintToString(path);
    EXPECT_EQ(shortcut.target, target);
    EXPECT_EQ(shortcut.description, description);
    EXPECT_EQ(shortcut.showCommand, SW_SHOWNORMAL);
    EXPECT_EQ(shortcut.arguments, L"");
    EXPECT_EQ(shortcut.workingFolder, L"");
}

// Names in `folder` that begin with `prefix`.
Names entriesStartingWith(const std::wstring& folder, const std::wstring& prefix) {
    // Matching is case-sensitive. A name shorter than the prefix compares unequal and is left out.
    Names names;
    for (const std::wstring& name : folderEntries(folder))
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    return names;
}

class ShortcutTest : public SystemStateTest {};

// Running the creations twice proves they replace rather than add. After both runs the desktop
// holds one Lumora.lnk and the Programs folder exactly two entries. Switching target before
// createProgramsShortcut(true) makes kUninstallLnk point at the uninstaller, with the same
// description.
TEST_F(ShortcutTest, ClientShortcutsAreMadeAndReplacedInPlace) {
    for (int run = 0; run < 2; ++run) {
        AppEntry entry{kClient, L"Lumora", L"Lumora"};
        EXPECT_TRUE(entry.createDesktopShortcut());
        EXPECT_TRUE(entry.createProgramsShortcut(false));
        entry.target = kClientUninstaller;
        EXPECT_TRUE(entry.createProgramsShortcut(true));
    }
    EXPECT_EQ(entriesStartingWith(desktopFolder(), L"Lumora"), Names{L"Lumora.lnk"});
    const std::wstring programs = commonProgramsFolder() + L"\\Lumora";
    EXPECT_EQ(folderEntries(programs), (Names{L"Lumora.lnk", kUninstallLnk}));

    expectShortcut(desktopFolder() + L"\\Lumora.lnk", kClient, L"Lumora");
    expectShortcut(programs + L"\\Lumora.lnk", kClient, L"Lumora");
    expectShortcut(programs + L"\\" + kUninstallLnk, kClientUninstaller, L"Lumora");
}

TEST_F(ShortcutTest, ShortcutPathLongerThan259UnitsIsNotMade) {
    const std::wstring folder = L"C:\\Lumora Test\\" + std::wstring(200, L'f');
    makeFolders(folder);
    ASSERT_TRUE(directoryExists(folder));
    const size_t room = 259 - folder.size() - 1;  // file name length that gives exactly 259 units
    // Traced: the folder is 15 + 200 = 215 units, so room = 259 - 215 - 1 = 43. fits is 39 letters
    // plus ".lnk", 43 units, giving a 259-unit path. tooLong is 44 units, giving 260, which must
    // be refused.
    const std::wstring fits = std::wstring(room - 4, L'a') + L".lnk";
    const std::wstring tooLong = std::wstring(room - 3, L'b') + L".lnk";

    EXPECT_TRUE(createShellLink(kClient, folder, fits, L"Lumora"));
    EXPECT_TRUE(fileExists(folder + L"\\" + fits));
    EXPECT_FALSE(createShellLink(kClient, folder, tooLong, L"Lumora"));
    // The refused name leaves no file behind.
    EXPECT_EQ(folderEntries(folder), Names{fits});
}

TEST_F(ShortcutTest, NameThatIsNotASingleFileNameMakesNoShortcut) {
    makeFolders(commonProgramsFolder() + L"\\Lumora");
    // A name holding "..\" is not a single file name. Neither shortcut may appear, either inside
    // the Programs subfolder or one level above it.
    const AppEntry entry{kClient, L"..\\Lumora", L"x"};
    EXPECT_FALSE(entry.createDesktopShortcut());
    EXPECT_FALSE(entry.createProgramsShortcut(false));
    EXPECT_FALSE(fileExists(commonProgramsFolder() + L"\\Lumora\\Lumora.lnk"));
    EXPECT_FALSE(fileExists(commonProgramsFolder() + L"\\..\\Lumora.lnk"));
}

// Holds a context naming the test install and site folder. makeLink creates the folder first, then
// a shortcut to the client with the site name as its description.
class SiteCleanupTest : public SystemStateTest {
protected:
    InstallContext context;
    const std::wstring siteLnk = std::wstring(kSiteName) + L".lnk";

    void SetUp() override {
        SystemStateTest::SetUp();
        context.installDir = kInstallDir;
        context.siteFolder = kSiteFolder;
    }
    bool makeLink(const std::wstring& folder, const std::wstring& name) {
        makeFolders(folder);
        return createShellLink(kClient, folder, name, kSiteName);
    }
};

// The first call removes only the desktop copy and leaves copies in subfolders. The second call,
// finding none on the desktop, deletes site shortcuts at any depth below it, including the .LNK in
// other letter case. It keeps other.lnk and the emptied Deeper folder.
TEST_F(SiteCleanupTest, DesktopCopiesInSubfoldersGoOnlyWhenNoneLiesOnTheDesktop) {
    const std::wstring desktop = desktopFolder();
    ASSERT_TRUE(makeLink(desktop, siteLnk));
    ASSERT_TRUE(makeLink(desktop + L"\\Folder", siteLnk));
    ASSERT_TRUE(makeLink(desktop + L"\\Folder\\Deeper", L"\x6d4b\x8bd5\x7ad9.LNK"));  // other letter case
    ASSERT_TRUE(makeLink(desktop + L"\\Folder", L"other.lnk"));

    removeSiteRegistration(context, kSiteName, kSiteCode);
    EXPECT_FALSE(fileExists(desktop + L"\\" + siteLnk));
    EXPECT_TRUE(fileExists(desktop + L"\\Folder\\" + siteLnk));

    removeSiteRegistration(context, kSiteName, kSiteCode);
    EXPECT_EQ(folderEntries(desktop + L"\\Folder"), (Names{L"Deeper", L"other.lnk"}));
    EXPECT_EQ(folderEntries(desktop + L"\\Folder\\Deeper"), Names{});
}

// The user Programs folder is removed once emptied. The common one stays while kUninstallLnk is in
// it. After that shortcut is deleted and the site link made again, the next call removes the
// common folder too.
TEST_F(SiteCleanupTest, ProgramsFolderStaysWhileItHoldsTheUninstallShortcut) {
    const std::wstring common = commonProgramsFolder() + L"\\" + kSiteName;
    const std::wstring user = userProgramsFolder() + L"\\" + kSiteName;
    ASSERT_TRUE(makeLink(common, siteLnk));
    ASSERT_TRUE(makeLink(common, kUninstallLnk));
    ASSERT_TRUE(makeLink(user, siteLnk));

    removeSiteRegistration(context, kSiteName, kSiteCode);
    EXPECT_FALSE(directoryExists(user));
    EXPECT_EQ(folderEntries(common), Names{kUninstallLnk});

    ::DeleteFileW((common + L"\\" + kUninstallLnk).c_str());
    ASSERT_TRUE(makeLink(common, siteLnk));
    removeSiteRegistration(context, kSiteName, kSiteCode);
    EXPECT_FALSE(directoryExists(common));
}

// Shortcuts are found by the display name passed in. "Renamed" looks for Renamed.lnk and a Renamed
// Programs folder, so the kSiteName shortcuts stay.
TEST_F(SiteCleanupTest, ADifferentDisplayNameLeavesTheOlderShortcutsAlone) {
    ASSERT_TRUE(makeLink(desktopFolder(), siteLnk));
    ASSERT_TRUE(makeLink(commonProgramsFolder() + L"\\" + kSiteName, siteLnk));
    removeSiteRegistration(context, L"Renamed", kSiteCode);
    EXPECT_TRUE(fileExists(desktopFolder() + L"\\" + siteLnk));
    EXPECT_TRUE(fileExists(commonProgramsFolder() + L"\\" + kSiteName + L"\\" + siteLnk));
}

// The site's uninstall entry is found by siteFolder and deleted even though its uninstaller lies
// under another folder. The per-user key is found by the code. The client's entry and another
// site's key must stay.
TEST_F(SiteCleanupTest, SiteKeysAreDeletedOthersStay) {
    const std::wstring uninstall = std::wstring(kUninstallKey) + L"\\";
    writeUninstallEntry(kSiteFolder, L"C:\\x\\UnInstall.exe", kSiteName);
    writeUninstallEntry(L"Lumora", kClientUninstaller, L"Lumora");
    ASSERT_TRUE(writeString(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat\\qenv", L"status", L"1"));
    ASSERT_TRUE(writeString(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat\\abcd", L"status", L"1"));
    ASSERT_TRUE(keyExists(HKEY_LOCAL_MACHINE, uninstall + kSiteFolder));

    removeSiteRegistration(context, kSiteName, kSiteCode);
    EXPECT_FALSE(keyExists(HKEY_LOCAL_MACHINE, uninstall + kSiteFolder));
    EXPECT_FALSE(keyExists(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat\\qenv"));
    EXPECT_TRUE(keyExists(HKEY_LOCAL_MACHINE, uninstall + L"Lumora"));
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat\\abcd"));
}

// A site key that has subkeys is not deleted. After that, the parent key is rebuilt holding only a
// value to show that an empty code leaves it alone.
TEST_F(SiteCleanupTest, KeyWithSubkeysStaysAndAnEmptyCodeDeletesNothing) {
    ASSERT_TRUE(writeString(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat\\qenv\\inner", L"v", L"1"));
    removeSiteRegistration(context, kSiteName, kSiteCode);
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat\\qenv\\inner"));

    // An empty code must not name the parent key itself.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat");
    ASSERT_TRUE(writeString(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat", L"v", L"1"));
    removeSiteRegistration(context, kSiteName, L"");
    EXPECT_TRUE(keyExists(HKEY_CURRENT_USER, L"Software\\Taldo\\nqchat"));
}

// C:\lumora-links is prepared by integration.sh from the Linux side (Wine's
// CreateSymbolicLinkW makes nothing): walk\a\loop -> walk, walk\out -> outside.
TEST(DeleteFilesNamedTest, DeletesEveryCopyBelowTheFolderWithoutFollowingLinks) {
    const std::wstring root = L"C:\\lumora-links";
    const DWORD loop = ::GetFileAttributesW((root + L"\\walk\\a\\loop").c_str());
    const DWORD out = ::GetFileAttributesW((root + L"\\walk\\out").c_str());
    // An invalid result means the link folder was not prepared, and the message says how to run
    // the test.
    ASSERT_NE(loop, INVALID_FILE_ATTRIBUTES) << "run through integration.sh";
    // Both entries must be reparse points. Otherwise the walk would pass through ordinary folders
    // and the test would say nothing about links.
    ASSERT_TRUE(loop & FILE_ATTRIBUTE_REPARSE_POINT);
    ASSERT_TRUE(out & FILE_ATTRIBUTE_REPARSE_POINT);

    const std::wstring walk = root + L"\\walk";
    for (const wchar_t* path :
         {L"\\x.lnk", L"\\a\\X.LNK", L"\\a\\b\\x.lnk", L"\\a\\keep.lnk", L"\\a\\x.lnk.txt", L"\\.hidden\\x.lnk"}) {
        // Creates every folder up to the last backslash of each path before the file is written.
        makeFolders((walk + path).substr(0, (walk + path).rfind(L'\\')));
        ASSERT_TRUE(writeTextFile(walk + path, "x"));
    }
    // This file is reachable from walk only through the out link.
    ASSERT_TRUE(writeTextFile(root + L"\\outside\\x.lnk", "x"));

    deleteFilesNamed(walk, L"x.lnk");  // no trailing backslash
    EXPECT_FALSE(fileExists(walk + L"\\x.lnk"));
    // Name matching ignores letter case.
    EXPECT_FALSE(fileExists(walk + L"\\a\\X.LNK"));
    EXPECT_FALSE(fileExists(walk + L"\\a\\b\\x.lnk"));
    // Only the exact name matches: keep.lnk and x.lnk.txt survive.
    EXPECT_TRUE(fileExists(walk + L"\\a\\keep.lnk"));
    EXPECT_TRUE(fileExists(walk + L"\\a\\x.lnk.txt"));
    EXPECT_TRUE(fileExists(walk + L"\\.hidden\\x.lnk"));  // names beginning with "." are skipped
    EXPECT_TRUE(fileExists(root + L"\\outside\\x.lnk"));  // behind a link
}

}  // namespace
}  // namespace lumora::testing
