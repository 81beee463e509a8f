// A small reader for the layout markup: XML elements with attributes, read
// into a tree. Text content is ignored; comments, processing instructions
// and a DOCTYPE are skipped. Input is UTF-8 (with or without a byte-order
// mark) or UTF-16LE with its mark. Attribute values resolve the five XML
// entities and decimal/hexadecimal character references.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace uifw {

struct MarkupNode {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;  // in document order
    std::vector<MarkupNode> children;

    // The attribute's value, or null when absent (names compared with case).
    const std::wstring* Attribute(const wchar_t* attributeName) const;
};

// Parses a whole document into its root element. False, with a short reason
// in error, for malformed markup (unclosed or mismatched tags, bad
// attributes, no root, nesting deeper than 64).
bool ParseMarkup(const unsigned char* data, size_t size, MarkupNode& root, std::string* error = nullptr);

}  // namespace uifw
