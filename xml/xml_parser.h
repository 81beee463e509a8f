// Builds the element tree of a document already converted to UTF-16.
//
// parseXmlTree() fills `root` (which must be empty) and returns
// XmlError::None, or returns the first fault found; `root` then holds a
// partial tree the caller should discard. Line ends are read as "\n"; the XML
// declaration, processing instructions, comments and the DOCTYPE are skipped.
// Parsing is iterative, so nesting costs no stack beyond kXmlMaxDepth tree
// levels (deeper documents are refused with TooDeep).
#pragma once

#include "xml/xml_document.h"

#include <string>

namespace lumora {

XmlError parseXmlTree(const std::wstring& text, XmlElement& root);

}  // namespace lumora
