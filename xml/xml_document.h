// XmlDocument: a small read-only XML reader.
//
// load*() reads a whole document, detects its encoding (UTF-8 / UTF-16 byte
// order marks, the encoding named in the XML declaration or in an HTML meta
// charset, UTF-8 detection, else the ANSI code page), converts it to UTF-16 and
// builds an element tree. A document is refused when it cannot be read or is
// not well formed: no root element, a second root element, an end tag without
// its start tag, or a start tag that is never ended.
//
// Attribute values are stored decoded: decimal and hexadecimal character
// references (above 0xFFFF as surrogate pairs) and named entities (the five XML
// ones and the HTML 4 set, names matched without case). A reference whose name
// is unknown, that has no ';' within nine characters, or that holds a
// character outside ASCII stays as written.
//
// Navigation in the style the installer reads site configuration with:
// findChildElement(name) moves to the next child element called `name` (with
// case) of the current element; the first call, with no current element,
// first makes the root element current. childAttribute(name) reads an
// attribute (with case) of the child found last; a missing one reads as "".
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace lumora {

struct XmlElement {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;  // document order, values decoded
    std::vector<XmlElement> children;                               // child elements in document order

    // Value of the attribute `name` (with case); "" when missing.
    std::wstring attribute(const std::wstring& name) const;
    bool hasAttribute(const std::wstring& name) const;
};

enum class XmlError {
    None,
    Unreadable,        // the file could not be read
    NoRoot,            // no root element
    SecondRoot,        // more than one root element
    UnmatchedEndTag,   // an end tag without its start tag
    UnendedStartTag,   // a start tag that is never ended
    Malformed,         // any other syntax the reader cannot follow
};

class XmlDocument {
public:
    // From a file, read whole. False (and error()) on failure; the document is then empty.
    bool load(const std::wstring& path);
    // From bytes in memory (for example a file held in a zip).
    bool loadBytes(const void* data, size_t size);

    XmlError error() const { return error_; }
    const XmlElement* root() const { return loaded_ ? &root_ : nullptr; }

    bool findChildElement(const std::wstring& name);
    std::wstring childAttribute(const std::wstring& name) const;

private:
    bool parse(const std::wstring& text);

    XmlElement root_;
    bool loaded_ = false;
    XmlError error_ = XmlError::None;
    bool positioned_ = false;               // root made current by the first findChildElement
    size_t nextChild_ = 0;                  // where the next search starts among root_.children
    const XmlElement* currentChild_ = nullptr;
};

// Encoding detection and conversion to UTF-16 (exposed for tests).
std::wstring decodeXmlText(const void* data, size_t size);

// Decodes character references and named entities as described above.
std::wstring decodeXmlReferences(const std::wstring& raw);

}  // namespace lumora
