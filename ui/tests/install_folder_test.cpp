/*
 * Tests how the first install folder shown is chosen. A usable InstallDir value under the product
 * key in HKEY_CURRENT_USER is shown; otherwise the default under Program Files is used. The
 * fixture saves and deletes the value before each test and restores or deletes it afterwards, so
 * each test starts with no stored folder. The isUsableInstallDir table sets the accepted form: an
 * absolute drive-letter path with backslashes only. It rejects dot segments, reserved device
 * names, forbidden characters, segments ending in a dot or space, and more than 255 characters.
 */
#include "ui/install_folder.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include "support/unique_resource.h"
#include "system/registry.h"

namespace lumora {
namespace {

// Works on the real product key of the test prefix; restores it afterwards.
class InstallFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty result is taken as "no value" and leads TearDown to delete rather than restore.
        saved_ = regGetUserString(productKeyPath(), L"InstallDir");
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, productKeyPath().c_str(), L"InstallDir");
    }
    void TearDown() override {
        if (saved_.empty())
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, productKeyPath().c_str(), L"InstallDir");
        else
            regSetString(HKEY_CURRENT_USER, productKeyPath(), L"InstallDir", saved_);
    }
    // The key is created first so the value can be written even when the product key does not
    // exist yet.
    void storeInstallDir(const std::wstring& value) {
        UniqueKey key;
        ASSERT_EQ(::RegCreateKeyW(HKEY_CURRENT_USER, productKeyPath().c_str(), key.put()), ERROR_SUCCESS);
        ASSERT_TRUE(regSetString(HKEY_CURRENT_USER, productKeyPath(), L"InstallDir", value));
    }
    std::wstring saved_;
};

TEST_F(InstallFolderTest, DefaultIsProgramFilesWithTheMakerAndProductFolders) {
    wchar_t programFiles[MAX_PATH];
    ASSERT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, programFiles)));
    // With no stored value, initialInstallDir must give exactly this default.
    EXPECT_EQ(defaultInstallDir(), std::wstring(programFiles) + L"\\Taldo\\Lumora");
    EXPECT_EQ(initialInstallDir(), defaultInstallDir());
}

TEST_F(InstallFolderTest, PreviousInstallationFolderIsShownUnchanged) {
    storeInstallDir(L"D:\\Apps\\X");
    EXPECT_EQ(initialInstallDir(), L"D:\\Apps\\X");
}

// 3 + 300 = 303 characters, over the 255-character limit checked below, so the default is used.
TEST_F(InstallFolderTest, OverlongStoredFolderFallsBackToTheDefault) {
    storeInstallDir(L"D:\\" + std::wstring(300, L'x'));
    EXPECT_EQ(initialInstallDir(), defaultInstallDir());
}

// Values of a non-string type are rejected even when their text is a usable path; string values
// that break the path rule are rejected too.
TEST_F(InstallFolderTest, StoredValueThatIsNotAPlainStringOrFolderReadsAsAbsent) {
    struct Case {
        const char* what;
        DWORD type;
        std::wstring text;
    } cases[] = {
        {"expandable string", REG_EXPAND_SZ, L"D:\\Apps\\X"},
        {"string list", REG_MULTI_SZ, L"D:\\Apps\\X"},
        {"binary", REG_BINARY, L"D:\\Apps\\X"},
        {"network path", REG_SZ, L"\\\\server\\share\\Lumora"},
        {"relative path", REG_SZ, L"Apps\\X"},
        {"climbs out", REG_SZ, L"C:\\Program Files\\..\\Users\\Public"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UniqueKey key;
        ASSERT_EQ(::RegCreateKeyW(HKEY_CURRENT_USER, productKeyPath().c_str(), key.put()), ERROR_SUCCESS);
        // c_str adds a second terminator after the appended one, and the byte count includes it.
        // For example, "D:\Apps\X" plus '\0' has size 10, so 11 wide characters, 22 bytes, are
        // written.
        std::wstring data = c.text + L'\0';  // REG_MULTI_SZ needs its second terminator
        ASSERT_EQ(::RegSetValueExW(key.get(), L"InstallDir", 0, c.type, reinterpret_cast<const BYTE*>(data.c_str()),
                                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        EXPECT_EQ(initialInstallDir(), defaultInstallDir());
    }
}

// Which stored folders are offered. Anything else reads as absent.
TEST(InstallDirRuleTest, OnlyPlainAbsoluteFoldersOnADriveLetter) {
    struct Case {
        const wchar_t* folder;
        bool usable;
    } cases[] = {
        {L"D:\\Apps\\X", true},
        {L"c:\\Program Files\\Taldo\\Lumora", true},
        {L"D:\\\\Taldo\\Lumora", true},  // a drive root chosen in the folder browser
        {L"D:\\Apps\\X\\", true},
        {L"D:\\", true},
        {L"D:\\\x5b89\x88c5\\v1.2", true},  // non-ASCII names and inner dots
        {L"", false},
        {L"Apps\\X", false},
        {L"\\Apps\\X", false},
        {L"D:Apps\\X", false},
        {L"D:", false},
        {L"1:\\Apps", false},
        {L"\\\\server\\share\\X", false},
        {L"\\\\?\\C:\\Apps\\X", false},
        {L"\\\\.\\C:\\Apps\\X", false},
        {L"\\??\\C:\\Apps", false},
        {L"D:/Apps/X", false},
        {L"D:\\Apps/..\\X", false},
        {L"D:\\Apps\\..\\..\\Windows", false},
        {L"D:\\Apps\\..", false},
        {L"D:\\Apps\\.\\X", false},
        {L"D:\\Apps\\.. \\X", false},
        {L"D:\\Apps\\X.", false},
        {L"D:\\Apps\\X \\Y", false},
        {L"D:\\Apps\\X:stream", false},
        {L"D:\\Apps\\X|Y", false},
        {L"D:\\Apps\\X\tY", false},
        {L"D:\\Apps\\CON", false},
        {L"D:\\Apps\\nul.txt\\X", false},
        {L"D:\\Apps\\COM1", false},
        {L"D:\\Apps\\lpt9.log", false},
        {L"D:\\Apps\\CONOUT$", false},
        {L"D:\\Apps\\COM10", true},
        {L"D:\\Apps\\CONSOLE", true},
        {L"D:\\Apps\\Lumora..X", true},
    };
    for (const Case& c : cases) EXPECT_EQ(isUsableInstallDir(c.folder), c.usable) << ::testing::PrintToString(c.folder);
    // 3 + 252 = 255 characters is accepted; one more is rejected.
    EXPECT_TRUE(isUsableInstallDir(L"D:\\" + std::wstring(252, L'x')));  // 255 characters
    EXPECT_FALSE(isUsableInstallDir(L"D:\\" + std::wstring(253, L'x')));
}

// The registry value, the first argument, is returned when non-empty; otherwise the second is
// returned.
TEST(ChooseInstallDirTest, RegistryValueWinsWhenNotEmpty) {
    EXPECT_EQ(chooseInstallDir(L"", L"C:\\Program Files\\Taldo\\Lumora"), L"C:\\Program Files\\Taldo\\Lumora");
    EXPECT_EQ(chooseInstallDir(L"E:\\L", L"C:\\P"), L"E:\\L");
}

}  // namespace
}  // namespace lumora
