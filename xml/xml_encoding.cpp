/*
 * Works out how a document's bytes are encoded and turns them into UTF-16. detectXmlEncoding
 * checks, in order, for a byte order mark, a NUL beside a leading '<', the name in the XML
 * declaration, and a meta charset; then it checks whether the bytes are valid UTF-8, and otherwise
 * falls back to the ANSI code page. Names go through codePageForEncodingName and then
 * usableCodePage, which drops code pages Windows cannot convert. decodeXmlText runs detection and
 * skips the mark. It then converts with MultiByteToWideChar, or pairs up bytes for UTF-16.
 */
#include "xml/xml_encoding.h"

#include "xml/xml_document.h"

#include <windows.h>

#include <cstring>

namespace lumora {
namespace {

constexpr unsigned kUtf8CodePage = 65001;
// Code page 0 makes MultiByteToWideChar use the system's ANSI code page.
constexpr unsigned kAnsiCodePage = 0;
// The declaration comes first and is short; a meta tag sits in the head.
constexpr size_t kDeclarationScanLimit = 512;
// Scanning only the first 64 KiB keeps the meta search short on large documents.
constexpr size_t kMetaScanLimit = 64 * 1024;

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isEncodingNameChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':';
}

// Case-insensitive search for an ASCII word in [from, end); returns end when absent.
size_t findNoCase(const unsigned char* data, size_t from, size_t end, const char* word) {
    // word must already be lower case, since only the data side is lowered; for example,
    // "ENCODING" in the data matches the word "encoding".
    const size_t length = std::strlen(word);
    for (size_t i = from; i + length <= end; ++i) {
        size_t k = 0;
        while (k < length && asciiLower(static_cast<char>(data[i + k])) == word[k]) ++k;
        if (k == length) return i;
    }
    return end;
}

// After `pos` (just past a name such as "encoding"): spaces, '=', spaces, an
// optional quote and the encoding name. Empty when the shape does not fit.
std::string readNameAfterEquals(const unsigned char* data, size_t pos, size_t end) {
    while (pos < end && isSpace(data[pos])) ++pos;
    if (pos >= end || data[pos] != '=') return {};
    ++pos;
    while (pos < end && isSpace(data[pos])) ++pos;
    if (pos < end && (data[pos] == '"' || data[pos] == '\'')) ++pos;
    std::string name;
    while (pos < end && isEncodingNameChar(data[pos]) && name.size() < 64) name += static_cast<char>(data[pos++]);
    return name;
}

constexpr unsigned kGb18030CodePage = 54936;
constexpr unsigned kGbkCodePage = 936;

// 0 passes through unchanged, meaning no name. A code page Windows cannot convert also becomes 0,
// so detection goes on to its next step.
unsigned usableCodePage(unsigned codePage) {
    if (codePage == 0) return 0;
    if (::IsValidCodePage(codePage)) return codePage;
    // GBK is GB18030's two-byte part; Wine, for one, has no GB18030 tables.
    if (codePage == kGb18030CodePage && ::IsValidCodePage(kGbkCodePage)) return kGbkCodePage;
    return 0;
}

// The encoding named in "<?xml ... encoding='...' ?>" at the very start.
std::string declaredEncoding(const unsigned char* data, size_t size) {
    // The declaration must open the data as "<?xml" followed by white space; anything before it,
    // even one space, means no declaration is read.
    if (size < 6 || std::memcmp(data, "<?xml", 5) != 0 || !isSpace(data[5])) return {};
    const size_t limit = size < kDeclarationScanLimit ? size : kDeclarationScanLimit;
    size_t end = 5;
    while (end + 1 < limit && !(data[end] == '?' && data[end + 1] == '>')) ++end;
    if (end + 1 >= limit) return {};
    // "encoding" is searched for only between "<?xml" and "?>", and at + 8 is just past that word.
    const size_t at = findNoCase(data, 5, end, "encoding");
    if (at == end) return {};
    return readNameAfterEquals(data, at + 8, end);
}

// The charset of the first <meta> tag that names one, either
// <meta charset="..."> or <meta http-equiv=... content="text/html; charset=...">.
std::string metaCharset(const unsigned char* data, size_t size) {
    const size_t limit = size < kMetaScanLimit ? size : kMetaScanLimit;
    size_t pos = 0;
    // Each <meta tag is bounded by its '>' or by the scan limit. A tag without a usable charset
    // moves the search on to its end.
    while ((pos = findNoCase(data, pos, limit, "<meta")) < limit) {
        size_t tagEnd = pos + 5;
        while (tagEnd < limit && data[tagEnd] != '>') ++tagEnd;
        // This also finds the charset inside content="text/html; charset=...", because there too
        // the word is directly followed by '='.
        const size_t at = findNoCase(data, pos + 5, tagEnd, "charset");
        if (at < tagEnd) {
            std::string name = readNameAfterEquals(data, at + 7, tagEnd);
            if (!name.empty()) return name;
        }
        pos = tagEnd;
    }
    return {};
}

struct NamedCodePage {
    const char* name;
    unsigned codePage;
};

// Common names; "cpNNN", "windows-NNN" and "iso-8859-N" are handled by pattern.
constexpr NamedCodePage kNamedCodePages[] = {
    {"utf-8", 65001},        {"utf8", 65001},    {"us-ascii", 20127}, {"ascii", 20127},  {"gbk", 936},
    {"gb2312", 936},         {"x-gbk", 936},     {"euc-cn", 936},     {"x-euc-cn", 936}, {"csgb2312", 936},
    {"gb_2312-80", 936},     {"ms936", 936},     {"gb18030", 54936},  {"big5", 950},     {"big5-hkscs", 950},
    {"x-x-big5", 950},       {"shift_jis", 932}, {"shift-jis", 932},  {"sjis", 932},     {"x-sjis", 932},
    {"windows-31j", 932},    {"ms_kanji", 932},  {"csshiftjis", 932}, {"euc-jp", 20932}, {"euc-kr", 949},
    {"ks_c_5601-1987", 949}, {"ksc5601", 949},   {"latin1", 28591},   {"l1", 28591},     {"koi8-r", 20866},
    {"koi8-u", 21866},       {"tis-620", 874},
};

// Accepts one to five digits, so the result stays far inside unsigned; an empty string or a
// non-digit fails. Example: "1252" gives 1252.
bool parseNumber(const std::string& digits, unsigned* value) {
    if (digits.empty() || digits.size() > 5) return false;
    unsigned result = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + static_cast<unsigned>(c - '0');
    }
    *value = result;
    return true;
}

// On a match, rest receives the text after the prefix, which parseNumber then reads.
bool startsWith(const std::string& text, const char* prefix, std::string* rest) {
    const size_t length = std::strlen(prefix);
    if (text.compare(0, length, prefix) != 0) return false;
    *rest = text.substr(length);
    return true;
}

}  // namespace

// The name is lowered first, so "GBK" matches "gbk". Exact names are tried before patterns.
// Example: "Windows-1252" becomes "windows-1252", leaving rest "1252" and giving 1252. A pattern
// number is returned as written; usableCodePage later drops any that Windows lacks.
unsigned codePageForEncodingName(const std::string& name) {
    std::string lower;
    for (char c : name) lower += asciiLower(c);
    for (const NamedCodePage& entry : kNamedCodePages) {
        if (lower == entry.name) return entry.codePage;
    }
    std::string rest;
    unsigned number = 0;
    if ((startsWith(lower, "windows-", &rest) || startsWith(lower, "x-cp", &rest) || startsWith(lower, "cp", &rest) ||
         startsWith(lower, "ibm", &rest)) &&
        parseNumber(rest, &number)) {
        return number;
    }
    if ((startsWith(lower, "iso-8859-", &rest) || startsWith(lower, "iso8859-", &rest) ||
         startsWith(lower, "iso_8859-", &rest)) &&
        parseNumber(rest, &number) && number >= 1 && number <= 16) {
        // ISO 8859 parts 1 to 16 map to 28591 through 28606; for example, "iso-8859-2" gives
        // 28592.
        return 28590 + number;
    }
    return 0;
}

// Lead bytes C2 to DF, E0 to EF and F0 to F4 start sequences of two, three and four bytes. C0, C1
// and F5 and above are refused, since they can only begin overlong or out-of-range forms.
bool isValidUtf8(const unsigned char* data, size_t size) {
    size_t i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        unsigned value;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            value = lead & 0x07;
        } else {
            return false;
        }
        // Fewer than extra bytes remain after the lead, so a sequence cut off at the end makes the
        // data invalid. Example: size 5, i 4, extra 1 gives 1 <= 1 and is refused.
        if (size - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((data[i + k] & 0xC0) != 0x80) return false;
            value = (value << 6) | (data[i + k] & 0x3F);
        }
        // Three-byte values below 0x800 and four-byte values below 0x10000 are overlong. Two-byte
        // overlong forms are already excluded by the C2 lower bound.
        if ((extra == 2 && value < 0x800) || (extra == 3 && value < 0x10000) || value > 0x10FFFF ||
            (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

XmlEncoding detectXmlEncoding(const unsigned char* data, size_t size) {
    XmlEncoding encoding;
    // A UTF-8 mark wins over any encoding named later in the document.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        encoding.codePage = kUtf8CodePage;
        encoding.bomSize = 3;
        return encoding;
    }
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        encoding.form = XmlByteForm::Utf16Le;
        encoding.bomSize = 2;
        return encoding;
    }
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF) {
        encoding.form = XmlByteForm::Utf16Be;
        encoding.bomSize = 2;
        return encoding;
    }
    // A document starts with '<' (after optional white space, which a UTF-16
    // writer without a byte order mark rarely emits): its NUL half tells the order.
    if (size >= 2 && data[0] == '<' && data[1] == 0) {
        encoding.form = XmlByteForm::Utf16Le;
        return encoding;
    }
    if (size >= 2 && data[0] == 0 && data[1] == '<') {
        encoding.form = XmlByteForm::Utf16Be;
        return encoding;
    }
    // The declaration or meta tag was readable byte by byte, so a UTF-16 name
    // there is wrong and gives no code page; detection then goes on.
    unsigned named = usableCodePage(codePageForEncodingName(declaredEncoding(data, size)));
    // The meta charset is consulted only when the declaration is missing, unknown or names a code
    // page Windows cannot use.
    if (named == 0) named = usableCodePage(codePageForEncodingName(metaCharset(data, size)));
    if (named != 0) {
        encoding.codePage = named;
        return encoding;
    }
    // Pure ASCII also passes the UTF-8 check, so it is read as UTF-8, which gives the same
    // characters.
    encoding.codePage = isValidUtf8(data, size) ? kUtf8CodePage : kAnsiCodePage;
    return encoding;
}

std::wstring decodeXmlText(const void* data, size_t size) {
    // Null, empty or oversized input yields an empty string, which the parser then reports as
    // NoRoot.
    if (data == nullptr || size == 0 || size > kXmlMaxBytes) return {};
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    const XmlEncoding encoding = detectXmlEncoding(bytes, size);
    bytes += encoding.bomSize;
    size -= encoding.bomSize;

    std::wstring text;
    if (encoding.form == XmlByteForm::CodePage) {
        // A file holding nothing but a byte order mark decodes to empty text.
        if (size == 0) return {};
        const int length = static_cast<int>(size);
        const char* chars = reinterpret_cast<const char*>(bytes);
        // The first call only measures the UTF-16 length, and the second fills a buffer of exactly
        // that size.
        const int needed = ::MultiByteToWideChar(encoding.codePage, 0, chars, length, nullptr, 0);
        if (needed <= 0) return {};
        text.resize(static_cast<size_t>(needed));
        const int written = ::MultiByteToWideChar(encoding.codePage, 0, chars, length, &text[0], needed);
        text.resize(written > 0 ? static_cast<size_t>(written) : 0);
    } else {
        const bool littleEndian = encoding.form == XmlByteForm::Utf16Le;
        text.resize(size / 2);  // an odd last byte is half a character: dropped
        for (size_t i = 0; i < text.size(); ++i) {
            const unsigned char first = bytes[2 * i];
            const unsigned char second = bytes[2 * i + 1];
            // Example: the bytes 3C 00 read little-endian give 0x003C, which is '<'.
            text[i] = static_cast<wchar_t>(littleEndian ? (first | (second << 8)) : ((first << 8) | second));
        }
    }
    // A U+FEFF that survived conversion is removed, since the parser would otherwise take it as
    // text before the root element and report Malformed.
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return text;
}

}  // namespace lumora
