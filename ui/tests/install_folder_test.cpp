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
        saved_ = regGetUserString(productKeyPath(), L"InstallDir");
        ::RegDeleteKeyValueW(HKEY_CURRENT_USER, productKeyPath().c_str(), L"InstallDir");
    }
    void TearDown() override {
        if (saved_.empty())
            ::RegDeleteKeyValueW(HKEY_CURRENT_USER, productKeyPath().c_str(), L"InstallDir");
        else
            regSetString(HKEY_CURRENT_USER, productKeyPath(), L"InstallDir", saved_);
    }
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
    EXPECT_EQ(defaultInstallDir(), std::wstring(programFiles) + L"\\Taldo\\Lumora");
    EXPECT_EQ(initialInstallDir(), defaultInstallDir());
}

TEST_F(InstallFolderTest, PreviousInstallationFolderIsShownUnchanged) {
    storeInstallDir(L"D:\\Apps\\X");
    EXPECT_EQ(initialInstallDir(), L"D:\\Apps\\X");
}

TEST_F(InstallFolderTest, OverlongStoredFolderFallsBackToTheDefault) {
    storeInstallDir(L"D:\\" + std::wstring(300, L'x'));
    EXPECT_EQ(initialInstallDir(), defaultInstallDir());
}

TEST(ChooseInstallDirTest, RegistryValueWinsWhenNotEmpty) {
    EXPECT_EQ(chooseInstallDir(L"", L"C:\\Program Files\\Taldo\\Lumora"), L"C:\\Program Files\\Taldo\\Lumora");
    EXPECT_EQ(chooseInstallDir(L"E:\\L", L"C:\\P"), L"E:\\L");
}

}  // namespace
}  // namespace lumora
