/*
 * Implements CDuiString on its std::wstring member text_: null pointer arguments count as empty
 * text, and out-of-range indexes give an empty string, L'\0' or -1 rather than throwing. Format
 * and SmallFormat share formatArgs, which runs the C runtime's wide formatter and retries with
 * larger buffers until the output fits.
 */
#include "uifw/ui_string.h"

#include <cstdarg>
#include <cwchar>
#include <cstdio>
#include <vector>

namespace uifw {

namespace {

// Buffers of 256, 1024, 4096 and so on up to 1048576 elements are tried; past that bound, or with
// a null format, the result is empty.
std::wstring formatArgs(const wchar_t* format, va_list args) {
    if (!format) return std::wstring();
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // Each attempt needs its own copy, since a va_list walked by one call cannot be reused;
        // args itself is closed by the caller's va_end.
        va_list copy;
        va_copy(copy, args);
        // The C runtime's own formatter: %s takes a wide string in a wide format.
        const int n = _vsnwprintf(buffer.data(), buffer.size() - 1, format, copy);
        va_end(copy);
        // n equal to the count is treated as too small too, so output that exactly fills the space
        // is retried in a larger buffer.
        if (n >= 0 && static_cast<size_t>(n) < buffer.size() - 1) {
            return std::wstring(buffer.data(), static_cast<size_t>(n));
        }
        // -1 when the buffer is too small (a bad format too): grow to a bound.
        if (buffer.size() >= (1u << 20)) return std::wstring();
        buffer.resize(buffer.size() * 4);
    }
}

}  // namespace

CDuiString::CDuiString(const wchar_t* text, int length) {
    Assign(text, length);
}

int CDuiString::Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    text_ = formatArgs(format, args);
    va_end(args);
    return GetLength();
}

int CDuiString::SmallFormat(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    text_ = formatArgs(format, args);
    va_end(args);
    return GetLength();
}

wchar_t CDuiString::GetAt(int index) const {
    return index >= 0 && index < GetLength() ? text_[static_cast<size_t>(index)] : L'\0';
}

void CDuiString::Append(const wchar_t* text) {
    if (text) text_ += text;
}

// A negative length copies up to the terminator; otherwise copying stops at length or at an
// earlier null: ("abcdef", 3) gives "abc", ("ab", 5) gives "ab".
void CDuiString::Assign(const wchar_t* text, int length) {
    if (!text) {
        text_.clear();
    } else if (length < 0) {
        text_ = text;
    } else {
        size_t n = 0;
        while (n < static_cast<size_t>(length) && text[n]) ++n;
        text_.assign(text, n);
    }
}

int CDuiString::Compare(const wchar_t* text) const {
    return std::wcscmp(text_.c_str(), text ? text : L"");
}

int CDuiString::CompareNoCase(const wchar_t* text) const {
    return ::lstrcmpiW(text_.c_str(), text ? text : L"");
}

// substr clamps an oversized count, so Left(50) of "WindowInit" is the whole string.
CDuiString CDuiString::Left(int count) const {
    if (count < 0) count = 0;
    return CDuiString(text_.substr(0, static_cast<size_t>(count)));
}

CDuiString CDuiString::Mid(int start, int count) const {
    if (start < 0) start = 0;
    // Checked before substr, which would throw for a start past the end: Mid(50) gives an empty
    // string.
    if (start >= GetLength()) return CDuiString();
    return CDuiString(
        text_.substr(static_cast<size_t>(start), count < 0 ? std::wstring::npos : static_cast<size_t>(count)));
}

CDuiString CDuiString::Right(int count) const {
    if (count <= 0) return CDuiString();
    if (count >= GetLength()) return *this;
    // Right(4) of the 10 characters in "WindowInit" takes substr(6), "Init".
    return CDuiString(text_.substr(text_.size() - static_cast<size_t>(count)));
}

int CDuiString::Find(const wchar_t* sub, int start) const {
    // start may equal the length, where only an empty sub matches.
    if (!sub || start < 0 || start > GetLength()) return -1;
    const size_t found = text_.find(sub, static_cast<size_t>(start));
    return found == std::wstring::npos ? -1 : static_cast<int>(found);
}

int CDuiString::Find(wchar_t ch, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    const size_t found = text_.find(ch, static_cast<size_t>(start));
    return found == std::wstring::npos ? -1 : static_cast<int>(found);
}

int CDuiString::Replace(const wchar_t* from, const wchar_t* to) {
    if (!from || !*from) return 0;
    const std::wstring f(from), t(to ? to : L"");
    int count = 0;
    // The search resumes after the inserted text, so a replacement containing from is not
    // rescanned: "a" to "aa" in "aa" gives "aaaa" and returns 2.
    for (size_t pos = text_.find(f); pos != std::wstring::npos; pos = text_.find(f, pos + t.size())) {
        text_.replace(pos, f.size(), t);
        ++count;
    }
    return count;
}

void CDuiString::MakeUpper() {
    if (!text_.empty()) ::CharUpperBuffW(&text_[0], static_cast<DWORD>(text_.size()));
}

void CDuiString::MakeLower() {
    if (!text_.empty()) ::CharLowerBuffW(&text_[0], static_cast<DWORD>(text_.size()));
}

CDuiString& CDuiString::operator=(const wchar_t* text) {
    text_ = text ? text : L"";
    return *this;
}

CDuiString& CDuiString::operator+=(const wchar_t* text) {
    Append(text);
    return *this;
}

CDuiString& CDuiString::operator+=(const CDuiString& text) {
    text_ += text.text_;
    return *this;
}

CDuiString& CDuiString::operator+=(wchar_t ch) {
    text_ += ch;
    return *this;
}

}  // namespace uifw
