/*
 * Checks how raw bytes become UTF-16. decodeXmlText is tried across byte-order marks, encoding
 * declarations, HTML charset hints, UTF-8 validity and the ANSI fallback. The helpers it uses,
 * codePageForEncodingName, isValidUtf8 and detectXmlEncoding, are tested too. The expected wide
 * text shows that a byte-order mark is removed while a declaration stays in the output. The
 * fallback cases depend on the Chinese ANSI code page, which a separate test asserts.
 */
#include "xml/xml_document.h"
#include "xml/xml_encoding.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace lumora {
namespace {

const std::wstring kSiteName = L"\x6d4b\x8bd5\x7ad9";  // 测试站

// Splits each 16-bit unit into two bytes in the requested order; wchar_t is 16 bits on Windows, so
// this is plain UTF-16.
std::string utf16Bytes(const std::wstring& text, bool bigEndian) {
    std::string bytes;
    for (wchar_t c : text) {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>((c >> 8) & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

struct EncodingCase {
    const char* what;
    std::string bytes;
    std::wstring expected;
};

class DecodeXmlTextTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(DecodeXmlTextTest, ConvertsToUtf16) {
    const EncodingCase& c = GetParam();
    EXPECT_EQ(decodeXmlText(c.bytes.data(), c.bytes.size()), c.expected) << c.what;
}

// The same element is expected from several encodings, so each must decode to identical text.
const std::wstring kItemWide = L"<s v=\"" + kSiteName + L"\"/>";

// A declared or HTML charset with a known code page is used. Without one, valid UTF-8 is read as
// UTF-8 and other 8-bit bytes through the ANSI code page. An unknown name, or utf-16 named in
// 8-bit bytes, is passed over. UTF-16 is recognised with or without a mark, and an odd final byte
// is dropped.
INSTANTIATE_TEST_SUITE_P(
    Documents, DecodeXmlTextTest,
    testing::Values(
        EncodingCase{
            "UTF-8 byte order mark, declaration",
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><s v=\"\xE6\xB5\x8B\xE8\xAF\x95\xE7\xAB\x99\"/>",
            L"<?xml version=\"1.0\" encoding=\"utf-8\"?>" + kItemWide},
        EncodingCase{"UTF-8 byte order mark, no declaration",
                     "\xEF\xBB\xBF<s v=\"\xE6\xB5\x8B\xE8\xAF\x95\xE7\xAB\x99\"/>", kItemWide},
        EncodingCase{"UTF-8 without byte order mark or declaration", "<s v=\"\xE6\xB5\x8B\xE8\xAF\x95\xE7\xAB\x99\"/>",
                     kItemWide},
        EncodingCase{"UTF-16 LE with byte order mark", "\xFF\xFE" + utf16Bytes(kItemWide, false), kItemWide},
        EncodingCase{"UTF-16 BE with byte order mark", "\xFE\xFF" + utf16Bytes(kItemWide, true), kItemWide},
        EncodingCase{"UTF-16 LE without byte order mark", utf16Bytes(kItemWide, false), kItemWide},
        EncodingCase{"UTF-16 odd last byte dropped", "\xFF\xFE" + utf16Bytes(L"<a/>", false) + "x", L"<a/>"},
        EncodingCase{"GBK named in the declaration",
                     "<?xml version='1.0' encoding='gbk'?><s v=\"\xB2\xE2\xCA\xD4\xD5\xBE\"/>",
                     L"<?xml version='1.0' encoding='gbk'?>" + kItemWide},
        EncodingCase{"GB2312 in upper case",
                     "<?xml version=\"1.0\" encoding=\"GB2312\" ?><s v=\"\xB2\xE2\xCA\xD4\xD5\xBE\"/>",
                     L"<?xml version=\"1.0\" encoding=\"GB2312\" ?>" + kItemWide},
        EncodingCase{"GB18030 named in the declaration",
                     "<?xml version=\"1.0\" encoding=\"GB18030\"?><s v=\"\xB2\xE2\xCA\xD4\xD5\xBE\"/>",
                     L"<?xml version=\"1.0\" encoding=\"GB18030\"?>" + kItemWide},
        EncodingCase{"windows-1252 named in the declaration",
                     "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9</a>",
                     L"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x00E9</a>"},
        EncodingCase{"ISO-8859-1 named in the declaration",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
                     L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\x00E9</a>"},
        EncodingCase{"HTML meta charset", "<html><head><meta charset=\"gbk\"></head>\xB2\xE2</html>",
                     L"<html><head><meta charset=\"gbk\"></head>\x6d4b</html>"},
        EncodingCase{"HTML http-equiv content charset",
                     "<html><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=GBK\">\xB2\xE2</html>",
                     L"<html><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=GBK\">\x6d4b</html>"},
        EncodingCase{"not UTF-8 and nothing named: ANSI code page (GBK)", "<s v=\"\xB2\xE2\xCA\xD4\xD5\xBE\"/>",
                     kItemWide},
        EncodingCase{"unknown encoding name: detection goes on",
                     "<?xml version=\"1.0\" encoding=\"x-none\"?><a>\xB2\xE2</a>",
                     L"<?xml version=\"1.0\" encoding=\"x-none\"?><a>\x6d4b</a>"},
        EncodingCase{"UTF-16 named in 8-bit bytes is ignored",
                     "<?xml version=\"1.0\" encoding=\"utf-16\"?><a>\xE6\xB5\x8B</a>",
                     L"<?xml version=\"1.0\" encoding=\"utf-16\"?><a>\x6d4b</a>"},
        EncodingCase{"empty input", "", L""}, EncodingCase{"only a byte order mark", "\xEF\xBB\xBF", L""}));

TEST(XmlEncodingTest, RunsUnderTheChineseAnsiCodePage) {
    // The ANSI fallback cases above expect GBK.
    EXPECT_EQ(::GetACP(), 936u);
}

TEST(XmlEncodingTest, EncodingNamesMapToCodePages) {
    // Names match without regard to case, as gbk and GB18030 show.
    EXPECT_EQ(codePageForEncodingName("UTF-8"), 65001u);
    EXPECT_EQ(codePageForEncodingName("gbk"), 936u);
    EXPECT_EQ(codePageForEncodingName("GB18030"), 54936u);
    EXPECT_EQ(codePageForEncodingName("Big5"), 950u);
    EXPECT_EQ(codePageForEncodingName("Shift_JIS"), 932u);
    EXPECT_EQ(codePageForEncodingName("windows-1251"), 1251u);
    EXPECT_EQ(codePageForEncodingName("cp1250"), 1250u);
    EXPECT_EQ(codePageForEncodingName("iso-8859-2"), 28592u);
    // utf-16 maps to 0, no code page, which matches decodeXmlText ignoring it in 8-bit input.
    EXPECT_EQ(codePageForEncodingName("utf-16"), 0u);
    // A cp with no digits, or windows- with seven digits, also gives 0.
    EXPECT_EQ(codePageForEncodingName("cp"), 0u);
    EXPECT_EQ(codePageForEncodingName("windows-1234567"), 0u);
    EXPECT_EQ(codePageForEncodingName(""), 0u);
}

TEST(XmlEncodingTest, Utf8ValidationRejectsMalformedSequences) {
    struct Case {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"plain ascii", true},
        {"\xE6\xB5\x8B", true},       // 测
        {"\xF0\x9F\x98\x80", true},   // U+1F600
        {"\xE6\xB5", false},          // cut short
        {"\xC0\xAF", false},          // overlong '/'
        {"\xE0\x80\xAF", false},      // overlong '/'
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xB2\xE2", false},          // GBK
        {"\x80", false},              // lone continuation byte
    };
    for (const Case& c : cases) {
        // strlen sets the length, so no case here may contain a NUL byte.
        EXPECT_EQ(isValidUtf8(reinterpret_cast<const unsigned char*>(c.bytes), std::strlen(c.bytes)), c.valid)
            << c.bytes;
    }
}

TEST(XmlEncodingTest, DeclarationOutweighsUtf8Detection) {
    // Valid UTF-8 bytes, but the declaration names a Chinese code page.
    const unsigned gb18030 = ::IsValidCodePage(54936) ? 54936u : 936u;  // Wine lacks 54936
    const struct {
        const char* name;
        unsigned codePage;
    } cases[] = {{"gbk", 936u}, {"GB18030", gb18030}};
    for (const auto& c : cases) {
        // The body is valid UTF-8, so only the declaration can make detection pick a code page.
        const std::string bytes =
            std::string("<?xml version=\"1.0\" encoding=\"") + c.name + "\"?><a>\xE6\xB5\x8B\xE8\xAF\x95</a>";
        const XmlEncoding encoding =
            detectXmlEncoding(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        // The form must be CodePage, and codePage the declared one rather than UTF-8.
        EXPECT_EQ(encoding.form, XmlByteForm::CodePage) << c.name;
        EXPECT_EQ(encoding.codePage, c.codePage) << c.name;
    }
}

}  // namespace
}  // namespace lumora
