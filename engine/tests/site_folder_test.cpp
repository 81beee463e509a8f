/*
 * Checks how a site folder name is taken from an installer's file name: the text before the first
 * underscore, or Lumora when that text is empty or there is no underscore. It also checks that the
 * module's own name is the test executable's bare file name.
 */
#include "engine/site_folder.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(SiteFolderTest, TextBeforeTheFirstUnderscoreOrTheProductsOwnSite) {
    struct Case {
        const wchar_t* fileName;
        const wchar_t* folder;
    } cases[] = {
        {L"abcd_17_2.exe", L"abcd"},
        {L"_abc.exe", L"Lumora"},
        {L"setup.exe", L"Lumora"},
        {L"abc_.exe", L"abc"},
        {L"qenv52_1001_2002(1).exe", L"qenv52"},
        {L"\x7ad9\x70b9_1.exe", L"\x7ad9\x70b9"},  // a Chinese site folder name
        {L"", L"Lumora"},
    };
    for (const Case& c : cases) EXPECT_EQ(siteFolderFromFileName(c.fileName), c.folder) << c.fileName;
}

TEST(SiteFolderTest, OwnModuleFileNameIsTheTestExecutable) {
    EXPECT_EQ(ownModuleFileName(), L"engine_tests.exe");
}

}  // namespace
}  // namespace lumora
