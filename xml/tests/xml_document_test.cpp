/*
 * Checks XmlDocument loading from memory and from disk, and the two ways of reading a loaded
 * document. One is a cursor over the root's direct children: findChildElement moves it,
 * resetChildPosition clears it and childAttribute reads it. The other is the element tree under
 * root(). Refused inputs must report a specific XmlError and leave neither root nor cursor. The
 * bounds on size and depth must become errors rather than crashes.
 */
#include "xml/xml_document.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

namespace lumora {
namespace {

// The root's direct children, in order: item id, item name (single quotes, a UTF-8 value and an
// entity), a comment, group, Item and item loginaddr; only the three lower-case items are found by
// name.
const char kSiteConfig[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<site>\r\n"
    "  <item name=\"id\" val=\"abcd\" />\r\n"
    "  <item name='name' val='\xE6\xB5\x8B\xE8\xAF\x95\xE7\xAB\x99 &amp; Co' />\r\n"
    "  <!-- comment with <item name=\"id\" val=\"nope\"/> inside -->\r\n"
    "  <group><item name=\"id\" val=\"nested\"/></group>\r\n"
    "  <Item name=\"id\" val=\"other case\"/>\r\n"
    "  <item name=\"loginaddr\" val=\"a.example:80;b.example:80;\"/>\r\n"
    "</site>\r\n";

// Passes the string's size, so NUL bytes built into a std::string reach the parser instead of
// ending the input.
bool loadText(XmlDocument& document, const std::string& bytes) {
    return document.loadBytes(bytes.data(), bytes.size());
}

TEST(XmlDocumentTest, ReadsSiteConfigurationItemsInOrder) {
    XmlDocument document;
    ASSERT_TRUE(loadText(document, kSiteConfig)) << xmlErrorText(document.error());
    EXPECT_EQ(document.error(), XmlError::None);

    // The first search starts before the first child; each later one resumes after the child found
    // last.
    ASSERT_TRUE(document.findChildElement(L"item"));
    EXPECT_EQ(document.childAttribute(L"name"), L"id");
    EXPECT_EQ(document.childAttribute(L"val"), L"abcd");
    EXPECT_EQ(document.childAttribute(L"Val"), L"");  // attribute names with case
    EXPECT_EQ(document.childAttribute(L"missing"), L"");

    ASSERT_TRUE(document.findChildElement(L"item"));
    // The UTF-8 bytes come back as UTF-16, and &amp; becomes one ampersand.
    EXPECT_EQ(document.childAttribute(L"val"), L"\x6d4b\x8bd5\x7ad9 & Co");

    // Neither the nested item nor "Item" is seen; comments hold no elements.
    ASSERT_TRUE(document.findChildElement(L"item"));
    EXPECT_EQ(document.childAttribute(L"name"), L"loginaddr");
    EXPECT_EQ(document.childAttribute(L"val"), L"a.example:80;b.example:80;");

    EXPECT_FALSE(document.findChildElement(L"item"));
    EXPECT_EQ(document.childAttribute(L"name"), L"loginaddr");  // the last child found stays current

    document.resetChildPosition();
    // After a reset there is no current child, so attributes read as empty until the next find.
    EXPECT_EQ(document.childAttribute(L"name"), L"");
    // Names match with case, so only the differently cased element is found.
    ASSERT_TRUE(document.findChildElement(L"Item"));
    EXPECT_EQ(document.childAttribute(L"val"), L"other case");
}

TEST(XmlDocumentTest, SearchesOnlyAfterTheChildFoundLast) {
    XmlDocument document;
    ASSERT_TRUE(loadText(document, "<r><a n='1'/><b n='2'/><a n='3'/><b n='4'/></r>"));
    // Trace: b finds n=2; a then looks only after it and finds n=3, not n=1. The next a fails and
    // leaves n=3 current, so the empty name takes the very next child, n=4.
    ASSERT_TRUE(document.findChildElement(L"b"));
    EXPECT_EQ(document.childAttribute(L"n"), L"2");
    ASSERT_TRUE(document.findChildElement(L"a"));
    EXPECT_EQ(document.childAttribute(L"n"), L"3");
    EXPECT_FALSE(document.findChildElement(L"a"));
    ASSERT_TRUE(document.findChildElement(L""));  // any name
    EXPECT_EQ(document.childAttribute(L"n"), L"4");
}

TEST(XmlDocumentTest, NothingToFindBeforeALoadOrAfterAFailedOne) {
    XmlDocument document;
    EXPECT_FALSE(document.findChildElement(L"item"));
    EXPECT_EQ(document.childAttribute(L"name"), L"");
    EXPECT_EQ(document.root(), nullptr);

    // A failed load after a good one must drop the earlier tree and its cursor.
    ASSERT_TRUE(loadText(document, "<site><item name='id'/></site>"));
    ASSERT_TRUE(document.findChildElement(L"item"));
    ASSERT_FALSE(loadText(document, "<site><item name='id'/>"));
    EXPECT_EQ(document.root(), nullptr);
    EXPECT_FALSE(document.findChildElement(L"item"));
    EXPECT_EQ(document.childAttribute(L"name"), L"");
}

TEST(XmlDocumentTest, TreeKeepsAttributesAndChildrenInOrder) {
    XmlDocument document;
    // The DOCTYPE's internal subset holds ]> inside a quoted entity value, so quoted text must be
    // skipped while looking for the subset's end. A comment and a processing instruction after the
    // root are allowed.
    ASSERT_TRUE(loadText(document,
                         "<?xml version='1.0'?>\n<!DOCTYPE Window [ <!ENTITY x \"]>\"> ]>\n"
                         "<Window size=\"600,380\" caption='0,0,0,36'>"
                         "<VerticalLayout inset=\"1,1,1,1\"><Label name=\"title\" text=\"Hi &lt;there&gt;\"/>"
                         "<Button name=\"go\"\ttext=\"Go\"\r\n/></VerticalLayout>"
                         "<Text>line one\r\nline two &amp; <![CDATA[<raw> &amp;]]></Text>"
                         "</Window>\n<!-- after -->\n<?pi after?>\n"));
    const XmlElement* root = document.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, L"Window");
    ASSERT_EQ(root->attributes.size(), 2u);
    EXPECT_EQ(root->attributes[0].first, L"size");
    EXPECT_EQ(root->attributes[0].second, L"600,380");
    EXPECT_EQ(root->attributes[1].first, L"caption");
    ASSERT_EQ(root->children.size(), 2u);
    const XmlElement& layout = root->children[0];
    EXPECT_EQ(layout.name, L"VerticalLayout");
    ASSERT_EQ(layout.children.size(), 2u);
    EXPECT_EQ(layout.children[0].attribute(L"text"), L"Hi <there>");
    EXPECT_EQ(layout.children[1].attribute(L"name"), L"go");
    EXPECT_TRUE(layout.children[1].hasAttribute(L"text"));
    EXPECT_FALSE(layout.children[1].hasAttribute(L"Text"));
    // CRLF in text becomes LF and &amp; is decoded, while CDATA content is copied as it stands, so
    // its &amp; stays.
    EXPECT_EQ(root->children[1].text, L"line one\nline two & <raw> &amp;");
}

TEST(XmlDocumentTest, LineEndsAndTabsInAttributeValuesReadAsSpaces) {
    XmlDocument document;
    // A literal CR LF together becomes one space and the tab a space, while &#10; and &#9; keep a
    // real newline and tab.
    ASSERT_TRUE(loadText(document, "<r a=\"x\r\ny\tz\" b=\"1&#10;2&#9;3\"/>"));
    EXPECT_EQ(document.root()->attribute(L"a"), L"x y z");
    EXPECT_EQ(document.root()->attribute(L"b"), L"1\n2\t3");
}

struct RefusedCase {
    const char* what;
    const char* bytes;
    XmlError error;
};

class RefusedDocumentTest : public testing::TestWithParam<RefusedCase> {};

// Each refusal must also leave root() null, so no part of a refused document is visible.
TEST_P(RefusedDocumentTest, IsRefusedWithItsReason) {
    const RefusedCase& c = GetParam();
    XmlDocument document;
    EXPECT_FALSE(loadText(document, c.bytes)) << c.what;
    EXPECT_EQ(document.error(), c.error) << c.what << ": " << c.bytes;
    EXPECT_EQ(document.root(), nullptr);
}

// Notable choices: an end tag after a closed root is UnmatchedEndTag, not SecondRoot. An inner
// element closed by the outer end tag, and any cut inside a tag or value, count as
// UnendedStartTag. Text outside the root is Malformed, and a DOCTYPE is accepted only before the
// root.
INSTANTIATE_TEST_SUITE_P(
    NotWellFormed, RefusedDocumentTest,
    testing::Values(
        RefusedCase{"empty", "", XmlError::NoRoot}, RefusedCase{"only white space", " \r\n\t", XmlError::NoRoot},
        RefusedCase{"only a declaration and a comment", "<?xml version=\"1.0\"?>\r\n<!-- x -->\r\n", XmlError::NoRoot},
        RefusedCase{"second root", "<site></site>\r\n<site></site>", XmlError::SecondRoot},
        RefusedCase{"second self-closing root", "<a/><b/>", XmlError::SecondRoot},
        RefusedCase{"end tag without start", "<site></item></site>", XmlError::UnmatchedEndTag},
        RefusedCase{"end tag before any element", "</site>", XmlError::UnmatchedEndTag},
        RefusedCase{"end tag after the root", "<site/></site>", XmlError::UnmatchedEndTag},
        RefusedCase{"start tag never ended", "<site><item name='id' val='x'>", XmlError::UnendedStartTag},
        RefusedCase{"root never ended", "<site>", XmlError::UnendedStartTag},
        RefusedCase{"inner element closed by the outer end tag", "<site><group></site>", XmlError::UnendedStartTag},
        RefusedCase{"truncated inside a tag", "<site><item name='id' va", XmlError::UnendedStartTag},
        RefusedCase{"truncated inside a value", "<site><item name='i", XmlError::UnendedStartTag},
        RefusedCase{"truncated end tag", "<site></sit", XmlError::UnendedStartTag},
        RefusedCase{"text outside the root", "junk<site/>", XmlError::Malformed},
        RefusedCase{"text after the root", "<site/>junk", XmlError::Malformed},
        RefusedCase{"unquoted value", "<site a=1/>", XmlError::Malformed},
        RefusedCase{"attribute without value", "<site a/>", XmlError::Malformed},
        RefusedCase{"attributes not separated", "<site a='1'b='2'/>", XmlError::Malformed},
        RefusedCase{"duplicate attribute", "<site a='1' a='2'/>", XmlError::Malformed},
        RefusedCase{"no name after <", "<site>< item/></site>", XmlError::Malformed},
        RefusedCase{"slash not followed by >", "<site/ >", XmlError::Malformed},
        RefusedCase{"end tag with attributes", "<site></site x='1'>", XmlError::Malformed},
        RefusedCase{"unended comment", "<site><!-- x </site>", XmlError::Malformed},
        RefusedCase{"unended CDATA", "<site><![CDATA[ x </site>", XmlError::Malformed},
        RefusedCase{"unended processing instruction", "<?xml version='1.0'", XmlError::Malformed},
        RefusedCase{"unknown declaration", "<site><!ELEMENT x></site>", XmlError::Malformed},
        RefusedCase{"DOCTYPE inside the root", "<site><!DOCTYPE site></site>", XmlError::Malformed},
        RefusedCase{"unended DOCTYPE", "<!DOCTYPE site [ <!ENTITY a 'b'> <site/>", XmlError::Malformed}));

// Padding after the root element, as a file saved by an old editor or cut to
// a block size carries it, does not hide the items; the same bytes before the
// root, or other text after it, are still refused.
TEST(XmlDocumentTest, PaddingAfterTheRootIsIgnored) {
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* what;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"NUL bytes", kSiteConfig + std::string(300, '\0'), true},
        {"NUL bytes after a byte-order mark", bom + kSiteConfig + std::string(7, '\0'), true},
        {"Ctrl-Z", kSiteConfig + std::string("\x1A"), true},
        {"Ctrl-Z then NULs", kSiteConfig + std::string("\x1A\0\0\0", 4), true},
        {"white space of all kinds", kSiteConfig + std::string(" \t\r\n\f\v \r\n"), true},
        {"no line end after the root", "<site><item name='id' val='abcd'/></site>\x1A", true},
        {"NUL before the root", std::string("\0<site><item name='id' val='abcd'/></site>", 40), false},
        {"Ctrl-Z inside the padding before text", kSiteConfig + std::string("\x1Ajunk"), false},
    };
    // Each case gets a new document, so no result carries over from the case before.
    for (const auto& c : cases) {
        XmlDocument document;
        ASSERT_EQ(loadText(document, c.bytes), c.loads) << c.what << ": " << xmlErrorText(document.error());
        if (!c.loads) continue;
        // A loaded case must still expose the first item's value, so padding may neither cut nor
        // hide content.
        ASSERT_TRUE(document.findChildElement(L"item")) << c.what;
        EXPECT_EQ(document.childAttribute(L"val"), L"abcd") << c.what;
    }
}

TEST(XmlDocumentTest, DeepNestingIsBoundedNotRecursive) {
    std::string deep;
    // Exactly kXmlMaxDepth open elements must load: the limit itself is in bounds.
    for (size_t i = 0; i < kXmlMaxDepth; ++i) deep += "<a>";
    for (size_t i = 0; i < kXmlMaxDepth; ++i) deep += "</a>";
    XmlDocument document;
    EXPECT_TRUE(loadText(document, deep)) << xmlErrorText(document.error());

    std::string tooDeep;
    // Never closed, yet TooDeep rather than UnendedStartTag is expected: the depth check stops the
    // parse before the input's end is reached.
    for (int i = 0; i < 200000; ++i) tooDeep += "<a>";
    EXPECT_FALSE(loadText(document, tooDeep));
    EXPECT_EQ(document.error(), XmlError::TooDeep);
}

TEST(XmlDocumentTest, EveryTruncationOfADocumentIsHandled) {
    // Each prefix either loads (only the whole text does) or is refused;
    // none may crash or read past the end.
    const std::string full = kSiteConfig;
    // Cutting after the last '>' leaves out the trailing CRLF; every shorter length, from 0 up,
    // must then be refused.
    const std::string content = full.substr(0, full.rfind('>') + 1);
    for (size_t length = 0; length < content.size(); ++length) {
        XmlDocument document;
        const std::string prefix = content.substr(0, length);
        EXPECT_FALSE(loadText(document, prefix)) << length;
        EXPECT_NE(document.error(), XmlError::None) << length;
    }
}

TEST(XmlDocumentTest, GarbageIsRefusedWithoutHarm) {
    // A fixed seed and a linear congruential step give the same bytes on every run, so a failure
    // can be repeated.
    unsigned state = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        // Multiplication binds before %, so the length is 1 + (round*7 % 400), from 1 to 400;
        // round 60 gives 1 + 20 = 21.
        const size_t length = 1 + round * 7 % 400;
        for (size_t i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            // Mostly markup characters, so the parser goes deep into its paths.
            static const char kAlphabet[] = "<>/=?!-[]&;#x'\" \r\nabc\xE6\xB5\x8B\xFF\x00";
            // Subtracting one drops the literal's terminator but keeps its explicit NUL, so NUL
            // bytes reach the parser too.
            bytes += kAlphabet[(state >> 16) % (sizeof(kAlphabet) - 1)];
        }
        XmlDocument document;
        // A load may succeed by chance; only a refusal is checked, and it must name a reason.
        if (!loadText(document, bytes)) {
            EXPECT_NE(document.error(), XmlError::None);
        }
    }
    XmlDocument document;
    EXPECT_FALSE(document.loadBytes(nullptr, 10));
    EXPECT_EQ(document.error(), XmlError::Unreadable);
}

TEST(XmlDocumentTest, OversizedInputIsRefused) {
    // One byte over the limit and all white space: TooLarge instead of NoRoot shows the size is
    // checked before parsing.
    std::string big(kXmlMaxBytes + 1, ' ');
    XmlDocument document;
    EXPECT_FALSE(loadText(document, big));
    EXPECT_EQ(document.error(), XmlError::TooLarge);
}

class TempFile {
public:
    explicit TempFile(const std::wstring& name) {
        wchar_t folder[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, folder);
        path_ = std::wstring(folder) + name;
    }
    ~TempFile() { ::DeleteFileW(path_.c_str()); }
    const std::wstring& path() const { return path_; }
    bool write(const std::string& bytes) const {
        // Binary mode writes the bytes exactly, without turning LF into CRLF.
        std::unique_ptr<FILE, int (*)(FILE*)> file(_wfopen(path_.c_str(), L"wb"), &fclose);
        return file && fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    }

private:
    std::wstring path_;
};

TEST(XmlDocumentTest, LoadsFilesFromDiskInUtf8AndUtf16) {
    // "站点配置" in the file name: the path must stay UTF-16 all the way.
    TempFile withBom(L"\x7ad9\x70b9\x914d\x7f6e-bom.xml");
    TempFile withoutBom(L"\x7ad9\x70b9\x914d\x7f6e.xml");
    TempFile utf16(L"\x7ad9\x70b9\x914d\x7f6e-utf16.xml");
    ASSERT_TRUE(withBom.write(std::string("\xEF\xBB\xBF") + kSiteConfig));
    ASSERT_TRUE(withoutBom.write(kSiteConfig));
    wchar_t wide[sizeof(kSiteConfig)] = {};
    // With -1 the count includes the terminating NUL, hence the - 1. sizeof(kSiteConfig) units
    // suffice, because UTF-8 never yields more UTF-16 units than bytes.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, kSiteConfig, -1, wide, sizeof(kSiteConfig)) - 1;
    ASSERT_GT(length, 0);
    // wchar_t bytes are written in memory order, little-endian on Windows, matching the FF FE
    // mark.
    ASSERT_TRUE(utf16.write(std::string("\xFF\xFE") +
                            std::string(reinterpret_cast<const char*>(wide), static_cast<size_t>(length) * 2)));
    for (const TempFile* file : {&withBom, &withoutBom, &utf16}) {
        XmlDocument document;
        ASSERT_TRUE(document.load(file->path())) << xmlErrorText(document.error());
        // Two searches reach the second item, whose value needs both decoding and entity handling.
        ASSERT_TRUE(document.findChildElement(L"item"));
        ASSERT_TRUE(document.findChildElement(L"item"));
        EXPECT_EQ(document.childAttribute(L"name"), L"name");
        EXPECT_EQ(document.childAttribute(L"val"), L"\x6d4b\x8bd5\x7ad9 & Co");
    }
}

TEST(XmlDocumentTest, MissingOrBrokenFileIsRefused) {
    XmlDocument document;
    EXPECT_FALSE(document.load(L"C:\\no such folder\\app.xml"));
    EXPECT_EQ(document.error(), XmlError::Unreadable);

    TempFile broken(L"\x7ad9\x70b9-broken.xml");
    ASSERT_TRUE(broken.write("<site><item name='id' val='abcd'/>"));
    EXPECT_FALSE(document.load(broken.path()));
    // The file gives the same error the bytes give in memory.
    EXPECT_EQ(document.error(), XmlError::UnendedStartTag);
}

TEST(XmlDocumentTest, CopiesAreIndependent) {
    XmlDocument original;
    ASSERT_TRUE(loadText(original, "<r><i v='1'/><i v='2'/></r>"));
    ASSERT_TRUE(original.findChildElement(L"i"));
    // The copy is taken while the original's cursor is on the first i, and keeps that position.
    XmlDocument copy = original;
    ASSERT_FALSE(original.load(L"C:\\no such folder\\x.xml"));  // empties the original
    EXPECT_EQ(copy.childAttribute(L"v"), L"1");
    ASSERT_TRUE(copy.findChildElement(L"i"));
    // The copy's cursor moves on to the second i, unaffected by the original being emptied.
    EXPECT_EQ(copy.childAttribute(L"v"), L"2");
}

}  // namespace
}  // namespace lumora
