// The layout markup reader: documents it must read, and malformed ones it
// must refuse.
#include <gtest/gtest.h>

#include <string>

#include "uifw/markup.h"

namespace uifw {
namespace {

bool parse(const std::string& text, MarkupNode& root) {
    // Bytes and a length are passed rather than a C string, so the byte order mark and every byte
    // of the text reach the parser unchanged.
    return ParseMarkup(reinterpret_cast<const unsigned char*>(text.data()), text.size(), root);
}

TEST(MarkupTest, ReadsElementsAttributesAndReferences) {
    // The document mixes a UTF-8 mark, a declaration, a comment, a single-quoted attribute,
    // character references, CDATA, loose text and a space before the end tag's '>'.
    const std::string text =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- skin -->\n"
        "<Window size=\"600,380\">\n  <Font id='0' name=\"\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91\"/>\n"
        "  <VerticalLayout><Label text=\"a&lt;b&amp;&quot;c&#34;&#x4E2D;&#128512;&unknown;\" /><![CDATA[<x>]]>text"
        "</VerticalLayout >\n</Window>\n";
    MarkupNode root;
    ASSERT_TRUE(parse(text, root));
    EXPECT_EQ(root.name, L"Window");
    ASSERT_NE(root.Attribute(L"size"), nullptr);
    EXPECT_EQ(*root.Attribute(L"size"), L"600,380");
    EXPECT_EQ(root.Attribute(L"Size"), nullptr);  // names keep their case
    // Only elements become children; the declaration and the comment are not nodes.
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(*root.children[0].Attribute(L"name"), L"\x5fae\x8f6f\x96c5\x9ed1");  // 微软雅黑
    // The CDATA section and the text after it add no child nodes.
    ASSERT_EQ(root.children[1].children.size(), 1u);
    // Named and numeric references are decoded. &#128512; is above 0xFFFF and comes back as a
    // surrogate pair. The unknown reference is left as written.
    EXPECT_EQ(*root.children[1].children[0].Attribute(L"text"), L"a<b&\"c\"\x4e2d\xd83d\xde00&unknown;");
}

TEST(MarkupTest, ReadsUtf16WithItsMark) {
    const std::u16string text = u"<Window a=\"\x5b89\x88c5\"/>";
    // The FF FE mark marks UTF-16 little-endian, so each unit is written low byte first.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    MarkupNode root;
    ASSERT_TRUE(parse(bytes, root));
    EXPECT_EQ(*root.Attribute(L"a"), L"\x5b89\x88c5");
}

TEST(MarkupTest, RefusesMalformedDocuments) {
    const char* const bad[] = {
        "",
        "just text",
        "<Window>",
        "<Window></Windows>",
        "<Window><Label></Window>",
        "<Window a=\"1></Window>",
        "<Window a=1/>",
        "<Window a=\"1\" a=\"2\"/>",
        "<Window a=\"1\"b=\"2\"/>",
        "<Window a=\"<\"/>",
        "<Window/><Window/>",
        "<Window><!-- unterminated </Window>",
        "<Window/",
    };
    for (const char* text : bad) {
        MarkupNode root;
        EXPECT_FALSE(parse(text, root)) << text;
        // A refused document leaves the root node empty.
        EXPECT_TRUE(root.name.empty()) << text;
    }
    // Nesting is bounded.
    std::string deep;
    // 200 nested levels are refused, so the depth limit is below 200.
    for (int i = 0; i < 200; ++i) deep += "<a>";
    for (int i = 0; i < 200; ++i) deep += "</a>";
    MarkupNode root;
    EXPECT_FALSE(parse(deep, root));
}

}  // namespace
}  // namespace uifw
