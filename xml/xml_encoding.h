// How an XML document's bytes are encoded, as far as the reader can tell.
//
// detectXmlEncoding() looks at, in this order: a byte order mark (UTF-8,
// UTF-16 LE/BE), UTF-16 without a mark (the bytes of "<" and a NUL), the
// encoding named in the XML declaration, a charset named by an HTML <meta>
// tag, and finally whether the bytes are valid UTF-8; anything else is read
// in the ANSI code page. A named encoding that Windows cannot convert is
// ignored and detection goes on with the next step.
#pragma once

#include <cstddef>
#include <string>

namespace lumora {

enum class XmlByteForm { Utf16Le, Utf16Be, CodePage };

struct XmlEncoding {
    XmlByteForm form = XmlByteForm::CodePage;
    unsigned codePage = 0;  // for CodePage: a Windows code page (65001 for UTF-8, 0 for the ANSI code page)
    size_t bomSize = 0;     // bytes of byte order mark to skip
};

XmlEncoding detectXmlEncoding(const unsigned char* data, size_t size);

// Windows code page for an encoding name as written in documents ("utf-8",
// "GBK", "windows-1252", "cp936", ...), matched without case; 0 when unknown.
// UTF-16 names are not code pages and give 0 too. "gb18030" gives 54936;
// where that code page is missing, detection reads the document as GBK (936).
unsigned codePageForEncodingName(const std::string& name);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool isValidUtf8(const unsigned char* data, size_t size);

}  // namespace lumora
