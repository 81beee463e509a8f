// XmlDocument: a small read-only XML reader.
//
// load*() reads a whole document, detects its encoding (UTF-8 / UTF-16 byte
// order marks, the encoding named in the XML declaration or in an HTML meta
// charset, UTF-8 detection, else the ANSI code page), converts it to UTF-16 and
// builds an element tree. A document is refused when it cannot be read or is
// not well formed: no root element, a second root element, an end tag without
// its start tag, or a start tag that is never ended. error() then says which.
//
// Attribute values and element text are stored decoded: decimal and
// hexadecimal character references (above 0xFFFF as surrogate pairs) and
// named entities (the five XML ones and the HTML 4 set; a name matches with
// its exact case first, else without case, "EACUTE" reading as "eacute"). A
// reference whose name is unknown, that has no ';' within nine
// characters, or that holds a character outside ASCII stays as written.
//
// Navigation in the style the installer reads site configuration with:
// findChildElement(name) moves to the next child element called `name` (with
// case) of the current element; the first call, with no current element,
// first makes the root element current. childAttribute(name) reads an
// attribute (with case) of the child found last; a missing one reads as "".
//
// For walking the whole tree instead, root() gives the element tree: each
// element's attributes and children in document order.
//
// XmlDocument's operations never throw (running out of memory reads as
// TooLarge); a document is self-contained, so copying one is safe. One thread
// at a time per document.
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
    // The element's own character data (CDATA included), decoded, line ends as "\n";
    // text inside child elements is not part of it.
    std::wstring text;

    // Value of the attribute `name` (with case); "" when missing.
    std::wstring attribute(const std::wstring& name) const;
    bool hasAttribute(const std::wstring& name) const;
};

enum class XmlError {
    None,
    Unreadable,       // the file could not be read
    NoRoot,           // no root element
    SecondRoot,       // more than one root element
    UnmatchedEndTag,  // an end tag without its start tag
    UnendedStartTag,  // a start tag that is never ended
    Malformed,        // any other syntax the reader cannot follow
    TooDeep,          // elements nested deeper than kXmlMaxDepth
    TooLarge,         // more than kXmlMaxBytes, or memory ran out
};

// Limits that keep a hostile or broken file from exhausting the stack or the
// 32-bit address space.
constexpr size_t kXmlMaxDepth = 256;
constexpr size_t kXmlMaxBytes = 16 * 1024 * 1024;

// Short English description of an error, for logs and test output.
const wchar_t* xmlErrorText(XmlError error);

class XmlDocument {
public:
    // From a file, read whole. False (and error()) on failure; the document is then empty.
    bool load(const std::wstring& path);
    // From bytes in memory (for example a file held in a zip). The bytes are not kept.
    bool loadBytes(const void* data, size_t size);

    XmlError error() const { return error_; }
    const XmlElement* root() const { return loaded_ ? &root_ : nullptr; }

    // Moves to the next child of the root called `name` (with case; "" matches
    // any name) after the one found last. False when there is none; the child
    // found last then stays current.
    bool findChildElement(const std::wstring& name);
    // Attribute `name` (with case) of the child found last; "" when missing or
    // when no child has been found.
    std::wstring childAttribute(const std::wstring& name) const;
    // Starts the child search again from the first child.
    void resetChildPosition();

private:
    bool parse(const std::wstring& text);
    void clear();

    XmlElement root_;
    bool loaded_ = false;
    XmlError error_ = XmlError::None;
    size_t nextChild_ = 0;     // where the next search starts among root_.children
    size_t currentChild_ = 0;  // index of the child found last; valid when hasChild_
    bool hasChild_ = false;
};

// Encoding detection and conversion to UTF-16 (exposed for tests). A leading
// byte order mark is not part of the result.
std::wstring decodeXmlText(const void* data, size_t size);

// Decodes character references and named entities as described above.
std::wstring decodeXmlReferences(const std::wstring& raw);

}  // namespace lumora
