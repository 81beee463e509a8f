// The folders an uninstaller may work in, against this prefix's real shell
// folders.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "engine/install_record.h"
#include "engine/tests/test_support.h"
#include "engine/uninstall_folder.h"
#include "support/text.h"

namespace lumora {
namespace {

// The buffer is zeroed, so a failed call gives an empty string.
std::wstring shellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    ::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// The install folder is the parent of the uninstaller's own folder. client is true for the bin
// folder and false for a site folder such as abcd. A drive root can be located but is then
// refused, and an uninstaller lying directly in a root has no install folder at all.
TEST(UninstallFolderTest, LocatesTheInstallFolderFromTheUninstaller) {
    UninstallPlace place;
    ASSERT_TRUE(locateUninstall(L"C:\\Program Files\\Taldo\\Lumora\\bin\\UnInstall.exe", place));
    EXPECT_EQ(place.installDir, L"C:\\Program Files\\Taldo\\Lumora");
    EXPECT_EQ(place.ownFolder, L"bin");
    EXPECT_TRUE(place.client);
    ASSERT_TRUE(locateUninstall(L"D:\\Lumora\\abcd\\UnInstall.exe", place));
    EXPECT_EQ(place.installDir, L"D:\\Lumora");
    EXPECT_EQ(place.ownFolder, L"abcd");
    EXPECT_FALSE(place.client);
    ASSERT_TRUE(locateUninstall(L"D:\\BIN\\UnInstall.exe", place));
    EXPECT_EQ(place.installDir, L"D:\\");
    EXPECT_EQ(refusalOfFolder(place.installDir), Refusal::DriveRoot);
    EXPECT_FALSE(locateUninstall(L"D:\\UnInstall.exe", place));
}

TEST(UninstallFolderTest, RefusesFoldersNoInstallCanBe) {
    // profiles is the parent of the user's profile, the folder holding every user's profile.
    const std::wstring profile = shellFolder(CSIDL_PROFILE);
    const std::wstring profiles = profile.substr(0, profile.rfind(L'\\'));
    struct Case {
        std::wstring folder;
        Refusal refusal;
    } cases[] = {
        {L"C:\\", Refusal::DriveRoot},
        {L"relative\\Lumora", Refusal::NotAbsolute},
        {L"\\\\server\\share\\Lumora", Refusal::NotAbsolute},
        {shellFolder(CSIDL_WINDOWS), Refusal::SystemFolder},
        {shellFolder(CSIDL_SYSTEM), Refusal::SystemFolder},
        {shellFolder(CSIDL_PROGRAM_FILES), Refusal::ProgramFiles},
        {profile, Refusal::UserProfile},
        {profiles, Refusal::UserProfile},
        {profiles + L"\\someone", Refusal::UserProfile},
        {shellFolder(CSIDL_DESKTOPDIRECTORY), Refusal::UserProfile},
        {shellFolder(CSIDL_LOCAL_APPDATA), Refusal::UserProfile},
        {shellFolder(CSIDL_PROGRAM_FILES) + L"\\Taldo\\Lumora", Refusal::None},
        {L"D:\\Games\\Lumora", Refusal::None},
        {profile + L"\\Lumora", Refusal::None},
    };
    for (const Case& c : cases) EXPECT_EQ(refusalOfFolder(c.folder), c.refusal) << wideToUtf8(c.folder);
}

// refusalOf wants an install.rec in the uninstaller's own folder that parses as a record naming
// that folder. A line in another format counts as no record.
TEST(UninstallFolderTest, WantsTheOwnFoldersRecord) {
    test::ScratchFolder scratch;
    const std::wstring bin = scratch / L"bin";
    ASSERT_TRUE(::CreateDirectoryW(bin.c_str(), nullptr));
    UninstallPlace place;
    ASSERT_TRUE(locateUninstall(bin + L"\\UnInstall.exe", place));
    EXPECT_EQ(refusalOf(place), Refusal::NoRecord);
    const std::string notRecord = "bin\tfolder\r\n";
    ASSERT_TRUE(test::writeFile(bin + L"\\install.rec", notRecord.data(), notRecord.size()));
    EXPECT_EQ(refusalOf(place), Refusal::NoRecord);
    // A record whose one entry is the bin folder, built by formatInstallRecord, is enough to lift
    // the refusal.
    const std::string record = formatInstallRecord({{{L"bin", true, 0, 0}}});
    ASSERT_TRUE(test::writeFile(bin + L"\\install.rec", record.data(), record.size()));
    EXPECT_EQ(refusalOf(place), Refusal::None);
    // Locating succeeds from the path alone even though abcd does not exist.
    ASSERT_TRUE(locateUninstall(scratch / L"abcd\\UnInstall.exe", place));
    EXPECT_EQ(refusalOf(place), Refusal::NoRecord);  // the site folder is not there
}

}  // namespace
}  // namespace lumora
