/*
 * Tests the install-path helpers. folderFieldText appends the maker and product folders to the
 * chosen folder, even after a root's trailing backslash. createFolderChain creates every missing
 * level, including names outside GBK, and accepts existing folders, an empty path and a path on a
 * missing drive.
 */
#include "ui/install_path.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace lumora {
namespace {

TEST(InstallPathTest, FolderFieldAppendsTheProductFolders) {
    EXPECT_EQ(folderFieldText(L"D:\\"), L"D:\\\\Taldo\\Lumora");
    EXPECT_EQ(folderFieldText(L"E:\\Games"), L"E:\\Games\\Taldo\\Lumora");
}

bool isFolder(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(InstallPathTest, CreatesTheWholeChainIncludingNonAnsiNames) {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    // The process id keeps concurrent test runs from sharing a folder.
    const std::wstring base = std::wstring(temp) + L"lumora-chain-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring deep = base + L"\\a\\\x00e9t\x00e9\\Taldo\\Lumora";  // "été" is not in GBK
    createFolderChain(deep);
    EXPECT_TRUE(isFolder(deep));
    createFolderChain(deep + L"\\");  // existing folders are fine
    EXPECT_TRUE(isFolder(deep));
    createFolderChain(L"");               // nothing to do
    createFolderChain(L"Q:\\no\\drive");  // a missing drive is ignored

    // Removes folders from the deepest level up by cutting at the last backslash; RemoveDirectoryW
    // removes only empty folders, so this order is needed.
    for (std::wstring p = deep; p.size() > base.size(); p = p.substr(0, p.rfind(L'\\'))) ::RemoveDirectoryW(p.c_str());
    ::RemoveDirectoryW(base.c_str());
}

}  // namespace
}  // namespace lumora
