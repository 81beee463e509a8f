/*
 * Reads layout markup into a MarkupNode tree. toWide turns the bytes into one UTF-16 string, and a
 * recursive-descent Parser walks that string with a single cursor, pos_. SkipMisc drops whatever
 * may surround the root. ReadElement reads a tag and its attributes (resolved by decode), then its
 * child elements recursively, skipping any text. The first failure stops the parse and leaves its
 * reason in error_, and ParseMarkup then hands back an empty root.
 */
#include "uifw/markup.h"

#include <windows.h>

#include <cwchar>

namespace uifw {

namespace {

// The deepest level allowed, counting the root as depth 0; it bounds the recursion of ReadElement,
// so deeply nested input cannot use up the stack.
constexpr int kMaxDepth = 64;

std::wstring toWide(const unsigned char* data, size_t size) {
    // UTF-16LE with its byte-order mark: each unit is the low byte followed by the high byte, and
    // the halving drops an odd trailing byte.
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        std::wstring text((size - 2) / 2, L'\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = static_cast<wchar_t>(data[2 + 2 * i] | (data[3 + 2 * i] << 8));
        return text;
    }
    // The UTF-8 mark is removed so it does not become a character before the root.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        size -= 3;
    }
    // MultiByteToWideChar takes an int length, hence the upper bound; empty input gives an empty
    // string, which Parse then rejects because no element is found.
    if (size == 0 || size > 0x7FFFFFFF) return std::wstring();
    // The first call measures the result and the second fills the string sized from it.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), nullptr, 0);
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<const char*>(data), static_cast<int>(size), &text[0],
                              length);
    }
    return text;
}

bool isNameChar(wchar_t c) {
    // Any character above 0x7F counts as a name character, so non-ASCII names are accepted without
    // further checks.
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'-' ||
           c == L'.' || c == L':' || c > 0x7F;
}

bool isSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

class Parser {
public:
    explicit Parser(std::wstring text) : text_(std::move(text)) {}

    bool Parse(MarkupNode& root) {
        if (!SkipMisc()) return false;
        if (!ReadElement(root, 0)) return false;
        if (!SkipMisc()) return false;
        // Only spaces, comments, declarations and instructions may follow the root, so a second
        // root element fails here.
        if (pos_ != text_.size()) return Fail("content after the root element");
        return true;
    }
    const std::string& error() const { return error_; }

private:
    bool Fail(const char* why) {
        // Keeps the first reason, so the caller sees the innermost failure and not the messages of
        // the frames that return false after it.
        if (error_.empty()) error_ = why;
        return false;
    }
    bool StartsWith(const wchar_t* s) const { return text_.compare(pos_, std::wcslen(s), s) == 0; }
    void SkipSpace() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    }
    // Moves past the terminator; when there is none, the whole parse fails.
    bool SkipPast(const wchar_t* end) {
        const size_t found = text_.find(end, pos_);
        if (found == std::wstring::npos) return Fail("unterminated comment or declaration");
        pos_ = found + std::wcslen(end);
        return true;
    }
    // Skips spaces, comments, declarations and processing instructions.
    bool SkipMisc() {
        for (;;) {
            SkipSpace();
            // The comment opener is tested before the plain '<!' so that a comment containing '>'
            // runs to its '-->' and not to its first '>'.
            if (StartsWith(L"<!--")) {
                if (!SkipPast(L"-->")) return false;
            } else if (StartsWith(L"<?")) {
                if (!SkipPast(L"?>")) return false;
            } else if (StartsWith(L"<!")) {
                // Any other '<!' declaration, such as a DOCTYPE, ends at its first '>'.
                if (!SkipPast(L">")) return false;
            } else {
                return true;
            }
        }
    }
    bool ReadName(std::wstring& name) {
        const size_t start = pos_;
        while (pos_ < text_.size() && isNameChar(text_[pos_])) ++pos_;
        // An empty name, for example '<' followed by a space, is an error.
        if (pos_ == start) return Fail("name expected");
        name.assign(text_, start, pos_ - start);
        return true;
    }
    static void appendCodePoint(std::wstring& out, unsigned long cp) {
        // Code points beyond the first plane become a surrogate pair: U+1F600 gives 0xF600 after
        // the subtraction, then 0xD800 + 0x3D and 0xDC00 + 0x200.
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
    }
    // Resolves references in a raw attribute value; unknown ones stay as written.
    static std::wstring decode(const std::wstring& raw) {
        std::wstring out;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != L'&') {
                out += raw[i];
                continue;
            }
            const size_t end = raw.find(L';', i);
            // A reference must close within ten characters of its '&'; otherwise the '&' is copied
            // and the rest follows as plain text.
            if (end == std::wstring::npos || end - i > 10) {
                out += raw[i];
                continue;
            }
            const std::wstring ref = raw.substr(i + 1, end - i - 1);
            static const struct {
                const wchar_t* name;
                wchar_t ch;
            } named[] = {{L"lt", L'<'}, {L"gt", L'>'}, {L"amp", L'&'}, {L"quot", L'"'}, {L"apos", L'\''}};
            bool done = false;
            for (const auto& n : named) {
                if (ref == n.name) {
                    out += n.ch;
                    done = true;
                }
            }
            // Numeric form: '&#65;' and '&#x41;' both give 'A'.
            if (!done && ref.size() >= 2 && ref[0] == L'#') {
                const bool hex = ref[1] == L'x' || ref[1] == L'X';
                const std::wstring digits = ref.substr(hex ? 2 : 1);
                unsigned long cp = 0;
                bool ok = !digits.empty();
                for (wchar_t c : digits) {
                    int v = -1;
                    if (c >= L'0' && c <= L'9')
                        v = c - L'0';
                    else if (hex && c >= L'a' && c <= L'f')
                        v = c - L'a' + 10;
                    else if (hex && c >= L'A' && c <= L'F')
                        v = c - L'A' + 10;
                    if (v < 0)
                        ok = false;
                    else
                        cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
                    // Checked after every digit, so a long run of digits stops before cp can
                    // overflow.
                    if (cp > 0x10FFFF) ok = false;
                    if (!ok) break;
                }
                // A zero code point is left unresolved, like any malformed reference.
                if (ok && cp != 0) {
                    appendCodePoint(out, cp);
                    done = true;
                }
            }
            if (done) {
                // Jumps to the ';', and the loop's ++i then moves past it.
                i = end;
            } else {
                // When unresolved, only the '&' is emitted here; the name and ';' are copied by
                // later iterations, so '&nbsp;' stays as written.
                out += raw[i];
            }
        }
        return out;
    }
    bool ReadElement(MarkupNode& node, int depth) {
        if (depth > kMaxDepth) return Fail("nesting too deep");
        if (pos_ >= text_.size() || text_[pos_] != L'<') return Fail("element expected");
        ++pos_;
        if (!ReadName(node.name)) return false;
        for (;;) {
            const size_t before = pos_;
            SkipSpace();
            // The input ended inside the tag.
            if (pos_ >= text_.size()) return Fail("unterminated tag");
            if (StartsWith(L"/>")) {
                pos_ += 2;
                return true;
            }
            if (text_[pos_] == L'>') {
                ++pos_;
                break;
            }
            // No whitespace was consumed since the last name or value, so '<a b="1"c="2">' fails
            // here at c.
            if (pos_ == before) return Fail("space expected between attributes");
            std::wstring name;
            if (!ReadName(name)) return false;
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_] != L'=') return Fail("'=' expected");
            ++pos_;
            SkipSpace();
            // Single or double quotes; the value runs to the next quote of the same kind.
            if (pos_ >= text_.size() || (text_[pos_] != L'"' && text_[pos_] != L'\'')) return Fail("quote expected");
            const wchar_t quote = text_[pos_++];
            const size_t end = text_.find(quote, pos_);
            if (end == std::wstring::npos) return Fail("unterminated attribute value");
            const std::wstring raw = text_.substr(pos_, end - pos_);
            // A raw '<' inside a value is rejected, so it must be written as '&lt;'.
            if (raw.find(L'<') != std::wstring::npos) return Fail("'<' in attribute value");
            pos_ = end + 1;
            // A linear search over this element's attributes, with names compared exactly.
            for (const auto& existing : node.attributes) {
                if (existing.first == name) return Fail("duplicate attribute");
            }
            // Stored decoded, in document order.
            node.attributes.emplace_back(std::move(name), decode(raw));
        }
        // Content: child elements; text, comments and the like are skipped.
        for (;;) {
            // Text between elements is skipped by jumping to the next '<'.
            const size_t lt = text_.find(L'<', pos_);
            if (lt == std::wstring::npos) return Fail("unclosed element");
            pos_ = lt;
            if (StartsWith(L"</")) {
                pos_ += 2;
                std::wstring name;
                if (!ReadName(name)) return false;
                // The closing name is compared exactly, case included.
                if (name != node.name) return Fail("mismatched closing tag");
                SkipSpace();
                if (pos_ >= text_.size() || text_[pos_] != L'>') return Fail("'>' expected");
                ++pos_;
                return true;
            }
            // Comments, CDATA sections and instructions inside content are skipped together with
            // their text.
            if (StartsWith(L"<!--")) {
                if (!SkipPast(L"-->")) return false;
            } else if (StartsWith(L"<![CDATA[")) {
                if (!SkipPast(L"]]>")) return false;
            } else if (StartsWith(L"<?")) {
                if (!SkipPast(L"?>")) return false;
            } else {
                // The child's slot is added before it is read, so a failure leaves a partial child
                // behind; ParseMarkup then discards the whole tree.
                node.children.emplace_back();
                if (!ReadElement(node.children.back(), depth + 1)) return false;
            }
        }
    }

    std::wstring text_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

// Returns the first attribute whose name matches exactly; since the parser rejects duplicates, a
// parsed node has at most one.
const std::wstring* MarkupNode::Attribute(const wchar_t* attributeName) const {
    for (const auto& attribute : attributes) {
        if (attribute.first == attributeName) return &attribute.second;
    }
    return nullptr;
}

bool ParseMarkup(const unsigned char* data, size_t size, MarkupNode& root, std::string* error) {
    // Reset first, so no part of a previous tree mixes into the new one.
    root = MarkupNode();
    Parser parser(toWide(data, size));
    if (!parser.Parse(root)) {
        // error is written only on failure and may be null.
        if (error) *error = parser.error();
        // A failed parse leaves no partial tree behind.
        root = MarkupNode();
        return false;
    }
    return true;
}

}  // namespace uifw
