// CDuiString: the formats the window code uses, comparisons and edits.
#include <gtest/gtest.h>

#include <string>

#include "uifw/ui_string.h"

namespace uifw {
namespace {

TEST(CDuiStringTest, FormatsWideStringsNumbersAndPercent) {
    CDuiString s;
    // Format returns the new length: the six ASCII letters plus the four escaped wide characters
    // give 10.
    EXPECT_EQ(s.Format(L"%s\x5b89\x88c5\x7a0b\x5e8f", L"Lumora"), 10);
    EXPECT_EQ(s, L"Lumora\x5b89\x88c5\x7a0b\x5e8f");
    // The doubled percent sign yields one "%", so 45 becomes the text "45%".
    s.Format(L"\x6b63\x5728\x5b89\x88c5%d%%", 45);
    EXPECT_EQ(s,
              L"\x6b63\x5728\x5b89\x88c5"
              L"45%");
    s.Format(L"file='setup.webp' source='0,%d,580,%d'", 3 * 220, 3 * 220 + 220);
    EXPECT_EQ(s, L"file='setup.webp' source='0,660,580,880'");
    // Longer than any first guess of the buffer.
    const std::wstring longText(5000, L'x');
    // 5000 characters plus two brackets give 5002, which fails the 256, 1024 and 4096 buffers in
    // formatArgs and fits only at 16384.
    s.Format(L"[%s]", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
}

TEST(CDuiStringTest, ComparesAndEdits) {
    CDuiString s(L"WindowInit");
    EXPECT_EQ(s.CompareNoCase(L"windowinit"), 0);
    EXPECT_NE(s.Compare(L"windowinit"), 0);
    EXPECT_TRUE(s == L"WindowInit");
    EXPECT_TRUE(s != CDuiString(L"click"));
    EXPECT_EQ(s.Find(L"Init"), 6);
    EXPECT_EQ(s.Find(L'z'), -1);
    EXPECT_EQ(s.Left(6), L"Window");
    EXPECT_EQ(s.Mid(6), L"Init");
    EXPECT_EQ(s.Right(4), L"Init");
    EXPECT_EQ(s.Mid(50), L"");
    EXPECT_EQ(s.GetAt(0), L'W');
    EXPECT_EQ(s.GetAt(99), L'\0');
    CDuiString path(L"C:\\Program Files");
    path += L"\\Taldo\\Lumora";
    EXPECT_EQ(path, L"C:\\Program Files\\Taldo\\Lumora");
    // Three backslashes are replaced: one from the constructor text and two appended.
    EXPECT_EQ(path.Replace(L"\\", L"/"), 3);
    EXPECT_EQ(path, L"C:/Program Files/Taldo/Lumora");
    // The cast picks the pointer constructor, which treats null as empty text.
    CDuiString empty(static_cast<const wchar_t*>(nullptr));
    EXPECT_TRUE(empty.IsEmpty());
    // The length form copies at most 3 characters.
    EXPECT_EQ(CDuiString(L"abcdef", 3), L"abc");
}

}  // namespace
}  // namespace uifw
