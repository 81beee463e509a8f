// Which paths count as lying below a folder, by their spelling alone.
#include "system/file_checks.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(FileChecksTest, PlainPathBelowAFolder) {
    const std::wstring folder = L"C:\\Program Files\\Taldo\\Lumora";
    struct Case {
        std::wstring path;
        bool below;
    } cases[] = {
        {folder + L"\\bin\\Lumora.exe", true},
        {L"c:\\program files\\TALDO\\lumora\\qenv52\\qenv52.exe", true},  // letter case
        {folder + L"\\Lumora.exe", true},
        {folder, false},  // the folder itself
        {folder + L"\\", false},
        {L"C:\\Program Files\\Taldo\\Lumora2\\bin\\Lumora.exe", false},  // a sibling sharing the prefix
        {L"C:\\Users\\Public\\Lumora.exe", false},
        {folder + L"\\..\\Lumora.exe", false},
        {folder + L"\\bin\\..\\..\\x.exe", false},
        {folder + L"\\bin\\.\\Lumora.exe", false},
        {folder + L"\\bin\\...\\Lumora.exe", false},  // trimmed by the system
        {folder + L"\\bin\\. .\\Lumora.exe", false},
        {folder + L"\\bin\\\\Lumora.exe", false},  // an empty level
        {folder + L"\\bin\\Lumora.exe\\", false},
        {folder + L"\\bin/../../x.exe", false},
        {folder + L"\\bin\\Lumora.exe:stream", false},
        {folder + L"\\bin\\*.exe", false},
        {L"\\\\?\\" + folder + L"\\bin\\Lumora.exe", false},
        {L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPlainPathBelow(folder, c.path), c.below) << ::testing::PrintToString(c.path);

    // A trailing separator on the folder, and a drive root as the folder.
    EXPECT_TRUE(isPlainPathBelow(folder + L"\\", folder + L"\\bin\\Lumora.exe"));
    EXPECT_TRUE(isPlainPathBelow(L"D:\\", L"D:\\Lumora\\bin\\Lumora.exe"));
    EXPECT_FALSE(isPlainPathBelow(L"D:\\", L"C:\\Lumora\\bin\\Lumora.exe"));
    // A folder that is not a full path holds nothing.
    EXPECT_FALSE(isPlainPathBelow(L"Lumora", L"Lumora\\bin\\Lumora.exe"));
    EXPECT_FALSE(isPlainPathBelow(L"", L"C:\\x.exe"));
}

TEST(FileChecksTest, FullPathNameIsTheResolvedSpelling) {
    EXPECT_EQ(fullPathName(L"C:/Lumora/bin/../bin/./Lumora.exe"), L"C:\\Lumora\\bin\\Lumora.exe");
    EXPECT_EQ(fullPathName(L"C:\\Lumora\\..\\x.exe"), L"C:\\x.exe");
    EXPECT_EQ(fullPathName(L""), L"");
    // A path that leaves the folder only once resolved is seen leaving it.
    EXPECT_FALSE(isPlainPathBelow(fullPathName(L"C:\\Lumora"), fullPathName(L"C:\\Lumora\\bin\\..\\..\\x.exe")));
    EXPECT_TRUE(isPlainPathBelow(fullPathName(L"C:/Lumora/"), fullPathName(L"C:/Lumora/bin/Lumora.exe")));
}

}  // namespace
}  // namespace lumora
