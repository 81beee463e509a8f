/*
 * Builds an XmlElement tree from UTF-16 text in one forward pass. TreeParser first normalizes line
 * ends. run then calls markup at each '<' and characterData elsewhere, and each call advances
 * pos_. open_ holds the chain of elements whose start tags are open: startTag pushes, endTag pops,
 * and text, CDATA and new children go to its last entry. The first error ends the pass and is what
 * parseXmlTree returns, possibly with root already partly filled.
 */
#include "xml/xml_parser.h"

#include <algorithm>
#include <cwchar>
#include <set>
#include <vector>

namespace lumora {
namespace {

bool isSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r';
}

// What editors and transfers leave after the last line of a file: NUL bytes
// of a padded block, an MS-DOS end-of-file mark (Ctrl-Z), white space
// including form feed and vertical tab. Read as nothing after the root element.
bool isTrailingPadding(wchar_t c) {
    return isSpace(c) || c == L'\0' || c == 0x1A || c == L'\f' || c == L'\v';
}

bool isNameStart(wchar_t c) {
    // Any character from 0x80 up counts as a name character, so non-ASCII names are accepted
    // without further checks.
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L':' || c >= 0x80;
}

bool isNameChar(wchar_t c) {
    return isNameStart(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.';
}

// XML reads "\r\n" and a lone "\r" as "\n".
std::wstring normalizeLineEnds(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            out += L'\n';
            // Example: "a\r\nb\rc" becomes "a\nb\nc". The '\n' of a pair is skipped so the line
            // end is not doubled.
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Tabs and line ends written literally in an attribute value read as spaces
// (as in any XML reader); written as references they stay.
std::wstring attributeValue(std::wstring raw) {
    // Runs on normalized text, so a literal '\r' has already become '\n' and now becomes a space.
    // References are decoded after this replacement, so "&#10;" still yields a line end.
    for (wchar_t& c : raw) {
        if (c == L'\t' || c == L'\n') c = L' ';
    }
    return decodeXmlReferences(raw);
}

class TreeParser {
public:
    // text_ is a normalized copy, and every position used in the pass refers to it, not to the
    // caller's text.
    TreeParser(const std::wstring& text, XmlElement& root) : text_(normalizeLineEnds(text)), root_(root) {}

    XmlError run() {
        while (pos_ < text_.size()) {
            const XmlError error = text_[pos_] == L'<' ? markup() : characterData();
            if (error != XmlError::None) return error;
        }
        // When the text runs out with an element still open, that is UnendedStartTag. With no
        // element at all, including empty input, the result is NoRoot.
        if (!open_.empty()) return XmlError::UnendedStartTag;
        return rootSeen_ ? XmlError::None : XmlError::NoRoot;
    }

private:
    // Near the end the compared span is shorter than the prefix, so it does not match.
    bool startsWith(const wchar_t* prefix) const { return text_.compare(pos_, wcslen(prefix), prefix) == 0; }
    bool atEnd() const { return pos_ >= text_.size(); }

    void skipSpace() {
        while (!atEnd() && isSpace(text_[pos_])) ++pos_;
    }

    std::wstring readName() {
        const size_t start = pos_;
        if (atEnd() || !isNameStart(text_[pos_])) return {};
        while (!atEnd() && isNameChar(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Moves past `terminator` searched from `from`; false when it never comes.
    bool skipPast(const wchar_t* terminator, size_t from) {
        const size_t found = text_.find(terminator, from);
        if (found == std::wstring::npos) return false;
        pos_ = found + wcslen(terminator);
        return true;
    }

    XmlError characterData() {
        // find gives npos when no '<' follows; min turns that into the text's end, so the rest is
        // taken as character data.
        const size_t end = std::min(text_.find(L'<', pos_), text_.size());
        const std::wstring raw = text_.substr(pos_, end - pos_);
        pos_ = end;
        if (open_.empty()) {
            for (wchar_t c : raw) {
                // Before the root only XML white space may appear; after it, the wider padding set
                // is accepted too.
                const bool ignored = rootSeen_ ? isTrailingPadding(c) : isSpace(c);
                if (!ignored) return XmlError::Malformed;  // text outside the root element
            }
            return XmlError::None;
        }
        // Runs of text split by child elements, comments or CDATA are appended to the same
        // element's text.
        open_.back()->text += decodeXmlReferences(raw);
        return XmlError::None;
    }

    XmlError markup() {
        // Processing instructions, including the XML declaration, and comments are skipped without
        // any check of their content.
        if (startsWith(L"<?")) return skipPast(L"?>", pos_ + 2) ? XmlError::None : XmlError::Malformed;
        if (startsWith(L"<!--")) return skipPast(L"-->", pos_ + 4) ? XmlError::None : XmlError::Malformed;
        if (startsWith(L"<![CDATA[")) return cdata();
        if (startsWith(L"<!DOCTYPE")) return doctype();
        if (startsWith(L"<!")) return XmlError::Malformed;
        if (startsWith(L"</")) return endTag();
        return startTag();
    }

    XmlError cdata() {
        // CDATA outside any element is refused. Inside one, its content is appended raw, with no
        // reference decoding; 9 is the length of "<![CDATA[".
        if (open_.empty()) return XmlError::Malformed;
        const size_t start = pos_ + 9;
        const size_t end = text_.find(L"]]>", start);
        if (end == std::wstring::npos) return XmlError::Malformed;
        open_.back()->text += text_.substr(start, end - start);
        pos_ = end + 3;
        return XmlError::None;
    }

    // Skipped whole, internal subset included; only before the root element.
    XmlError doctype() {
        if (rootSeen_) return XmlError::Malformed;
        int depth = 0;
        // Quoted strings and comments are jumped over, so a '>' inside them does not end the
        // declaration, and '[' ']' track the internal subset. Example: <!DOCTYPE a [<!ENTITY x
        // "y">]> is skipped past its final '>'.
        for (pos_ += 9; !atEnd(); ++pos_) {
            const wchar_t c = text_[pos_];
            if (c == L'"' || c == L'\'') {
                const size_t close = text_.find(c, pos_ + 1);
                if (close == std::wstring::npos) return XmlError::Malformed;
                pos_ = close;
            } else if (c == L'<' && startsWith(L"<!--")) {
                const size_t close = text_.find(L"-->", pos_ + 4);
                if (close == std::wstring::npos) return XmlError::Malformed;
                pos_ = close + 2;
            } else if (c == L'[') {
                ++depth;
            } else if (c == L']') {
                --depth;
            } else if (c == L'>' && depth <= 0) {
                ++pos_;
                return XmlError::None;
            }
        }
        return XmlError::Malformed;
    }

    XmlError endTag() {
        pos_ += 2;
        const std::wstring name = readName();
        if (name.empty()) return XmlError::Malformed;
        skipSpace();
        // At the end of the text with nothing open, the tag can match nothing; otherwise the
        // element still open is reported as never ended.
        if (atEnd()) return open_.empty() ? XmlError::UnmatchedEndTag : XmlError::UnendedStartTag;
        if (text_[pos_] != L'>') return XmlError::Malformed;
        ++pos_;
        if (open_.empty()) return XmlError::UnmatchedEndTag;
        // Only the innermost open element may be closed.
        if (open_.back()->name == name) {
            open_.pop_back();
            return XmlError::None;
        }
        // "<a><b></a>": b is the element left open; "<a></b>": b was never started.
        for (const XmlElement* element : open_) {
            if (element->name == name) return XmlError::UnendedStartTag;
        }
        return XmlError::UnmatchedEndTag;
    }

    XmlError startTag() {
        ++pos_;
        const std::wstring name = readName();
        if (name.empty()) return XmlError::Malformed;
        // A start tag after the root element has closed is a second root.
        if (rootSeen_ && open_.empty()) return XmlError::SecondRoot;
        // Depth is checked before anything is added, so no more than kXmlMaxDepth elements are
        // ever open.
        if (open_.size() >= kXmlMaxDepth) return XmlError::TooDeep;

        // The first element fills the caller's root; every later one becomes the last child of the
        // innermost open element.
        XmlElement* element = &root_;
        if (open_.empty()) {
            rootSeen_ = true;
        } else {
            open_.back()->children.emplace_back();
            element = &open_.back()->children.back();
        }
        element->name = name;

        std::set<std::wstring> seen;  // duplicate attribute names are refused
        for (;;) {
            // Example: <a x="1"y="2"> leaves pos_ at beforeSpace before y, so the tag is refused.
            const size_t beforeSpace = pos_;
            skipSpace();
            if (atEnd()) return XmlError::UnendedStartTag;
            if (text_[pos_] == L'>') {
                ++pos_;
                open_.push_back(element);
                return XmlError::None;
            }
            // A self-closing element is never pushed on open_, so it keeps no text or children.
            if (text_[pos_] == L'/') {
                if (pos_ + 1 >= text_.size()) return XmlError::UnendedStartTag;
                if (text_[pos_ + 1] != L'>') return XmlError::Malformed;
                pos_ += 2;
                return XmlError::None;
            }
            if (pos_ == beforeSpace) return XmlError::Malformed;  // attributes are separated by white space
            const XmlError error = attribute(*element, seen);
            if (error != XmlError::None) return error;
        }
    }

    XmlError attribute(XmlElement& element, std::set<std::wstring>& seen) {
        const std::wstring name = readName();
        if (name.empty()) return XmlError::Malformed;
        skipSpace();
        if (atEnd()) return XmlError::UnendedStartTag;
        if (text_[pos_] != L'=') return XmlError::Malformed;
        ++pos_;
        skipSpace();
        if (atEnd()) return XmlError::UnendedStartTag;
        const wchar_t quote = text_[pos_];
        if (quote != L'"' && quote != L'\'') return XmlError::Malformed;
        // The value runs to the next matching quote, so the other quote kind may appear inside it.
        const size_t close = text_.find(quote, pos_ + 1);
        if (close == std::wstring::npos) return XmlError::UnendedStartTag;
        // The duplicate check comes after the closing quote is found, so an unterminated value
        // reports UnendedStartTag even when its name is repeated.
        if (!seen.insert(name).second) return XmlError::Malformed;
        element.attributes.emplace_back(name, attributeValue(text_.substr(pos_ + 1, close - pos_ - 1)));
        pos_ = close + 1;
        return XmlError::None;
    }

    const std::wstring text_;
    XmlElement& root_;
    size_t pos_ = 0;
    bool rootSeen_ = false;
    // The elements whose start tags are open, outermost first. Only the last
    // one's children grow, so pointers to the others stay valid.
    std::vector<XmlElement*> open_;
};

}  // namespace

// A fresh TreeParser per call means no state carries over between documents. root is filled in
// place without being reset here; XmlDocument clears it before each load.
XmlError parseXmlTree(const std::wstring& text, XmlElement& root) {
    return TreeParser(text, root).run();
}

}  // namespace lumora
