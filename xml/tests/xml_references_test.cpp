#include "xml/xml_document.h"
#include "xml/xml_entities.h"

#include <gtest/gtest.h>

#include <string>

namespace lumora {
namespace {

struct ReferenceCase {
    const wchar_t* raw;
    const wchar_t* decoded;
};

class DecodeReferencesTest : public testing::TestWithParam<ReferenceCase> {};

TEST_P(DecodeReferencesTest, Decodes) {
    EXPECT_EQ(decodeXmlReferences(GetParam().raw), GetParam().decoded) << GetParam().raw;
}

INSTANTIATE_TEST_SUITE_P(
    References, DecodeReferencesTest,
    testing::Values(
        // The XML entities.
        ReferenceCase{L"&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos;", L"<a> & \"b\" 'c'"},
        // Character references, decimal and hexadecimal (either x).
        ReferenceCase{L"&#65;&#x42;&#X43;&#x6d4b;&#27979;", L"ABC\x6d4b\x6d4b"},
        // Above 0xFFFF: a surrogate pair.
        ReferenceCase{L"[&#x1F600;][&#128512;]", L"[\xD83D\xDE00][\xD83D\xDE00]"},
        ReferenceCase{L"&#x10FFFF;", L"\xDBFF\xDFFF"},
        // Not characters: stay as written.
        ReferenceCase{L"&#0;&#x0;&#xD800;&#57343;&#x110000;", L"&#0;&#x0;&#xD800;&#57343;&#x110000;"},
        ReferenceCase{L"&#;&#x;&#12a;&#xG1;&# 65;", L"&#;&#x;&#12a;&#xG1;&# 65;"},
        // HTML 4 names.
        ReferenceCase{L"&nbsp;&copy;&yuml;&euro;&thetasym;&diams;&Omega;&hellip;",
                      L"\x00A0\x00A9\x00FF\x20AC\x03D1\x2666\x03A9\x2026"},
        // Names without case: exact case first, then the lower-case name.
        ReferenceCase{L"&AMP;&Lt;&QUOT;&Copy;", L"&<\"\x00A9"},
        ReferenceCase{L"&Eacute;&eacute;&EACUTE;&eAcute;", L"\x00C9\x00E9\x00E9\x00E9"},
        ReferenceCase{L"&Dagger;&dagger;&lArr;&LARR;&Prime;", L"\x2021\x2020\x21D0\x2190\x2033"},
        // Unknown names stay as written.
        ReferenceCase{L"&bogus; &copyx; &;", L"&bogus; &copyx; &;"},
        // The ';' must come within nine characters of the '&'.
        ReferenceCase{L"&#0000065;", L"A"}, ReferenceCase{L"&#00000065;", L"&#00000065;"},
        ReferenceCase{L"&thetasym;&thetasymx;", L"\x03D1&thetasymx;"}, ReferenceCase{L"a & b; c", L"a & b; c"},
        ReferenceCase{L"AT&T rules", L"AT&T rules"}, ReferenceCase{L"&amp", L"&amp"}, ReferenceCase{L"&", L"&"},
        // A non-ASCII character inside stays as written.
        ReferenceCase{L"&am\x00E9;&\x6d4b;", L"&am\x00E9;&\x6d4b;"},
        // A reference left as written does not hide the next one.
        ReferenceCase{L"&&amp;&bogus&lt;", L"&&&bogus<"},
        // Decoded text is not decoded again.
        ReferenceCase{L"&amp;lt;&#38;#65;", L"&lt;&#65;"}, ReferenceCase{L"", L""}));

TEST(NamedEntityTest, TableHoldsTheHtml4SetAndApos) {
    EXPECT_EQ(namedEntityCount(), 253u);
    // First and last of each HTML 4 group.
    EXPECT_EQ(lookupNamedEntity(L"nbsp"), 0xA0);
    EXPECT_EQ(lookupNamedEntity(L"yuml"), 0xFF);
    EXPECT_EQ(lookupNamedEntity(L"fnof"), 402);
    EXPECT_EQ(lookupNamedEntity(L"Sigma"), 931);
    EXPECT_EQ(lookupNamedEntity(L"sigmaf"), 962);
    EXPECT_EQ(lookupNamedEntity(L"sdot"), 8901);
    EXPECT_EQ(lookupNamedEntity(L"OElig"), 338);
    EXPECT_EQ(lookupNamedEntity(L"rsaquo"), 8250);
    EXPECT_EQ(lookupNamedEntity(L"apos"), 39);
    EXPECT_EQ(lookupNamedEntity(L"THORN"), 0xDE);
    EXPECT_EQ(lookupNamedEntity(L"thorn"), 0xFE);
    EXPECT_EQ(lookupNamedEntity(L"Thorn"), 0xFE);
    EXPECT_EQ(lookupNamedEntity(L"nosuch"), 0);
    EXPECT_EQ(lookupNamedEntity(L""), 0);
}

}  // namespace
}  // namespace lumora
