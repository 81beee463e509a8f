#include "system/file_name_tags.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(FileNameTagsTest, TagsCutFromInstallerFileNames) {
    struct Case {
        const wchar_t* fileName;
        const wchar_t* tuipartner;
        const wchar_t* intronum;
    };
    const Case cases[] = {
        {L"Lumora_1001_2002.exe", L"1001", L"2002"},
        {L"Lumora_1001_2002(1).exe", L"1001", L"2002"},
        {L"Lumora_1001_2002 (3).exe", L"1001", L"2002 "},  // the blank belongs to the tag
        {L"Lumora.exe", L"", L""},
        {L"A_B_C_D.exe", L"B", L"C"},
        {L"Lumora_1001.exe", L"1001.exe", L""},  // two pieces: the extension stays on
        {L"Lumora_7_42(2).exe", L"7", L"42"},
        {L"", L"", L""},
        {L"abcd_17_2", L"17", L"2"},          // no extension
        {L"abcd_17_.exe", L"17", L".exe"},    // a dot at index 0 is not cut
        {L"abcd_17_2.1.exe", L"17", L"2.1"},  // cut before the last dot
        {L"abcd__9.exe", L"", L"9"},          // an empty partner piece
        {L"abcd_17_", L"17", L""},            // a trailing "_" makes no empty piece
        {L"_x_y.exe", L"x", L"y"},
    };
    for (const Case& c : cases) {
        const FileNameTags tags = cutFileNameTags(c.fileName);
        EXPECT_EQ(tags.tuipartner, c.tuipartner) << "file name: " << testing::PrintToString(std::wstring(c.fileName));
        EXPECT_EQ(tags.intronum, c.intronum) << "file name: " << testing::PrintToString(std::wstring(c.fileName));
    }
}

TEST(FileNameTagsTest, RunningProgramsOwnNameIsCut) {
    // This test program is named system_tests.exe: partner tag "tests.exe".
    const FileNameTags tags = installerFileNameTags();
    EXPECT_EQ(tags.tuipartner, L"tests.exe");
    EXPECT_EQ(tags.intronum, L"");
}

}  // namespace
}  // namespace lumora
