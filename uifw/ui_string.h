// CDuiString: the framework's small UTF-16 string. A value type over
// std::wstring with the few operations the window code uses (formatting,
// comparison with and without case, raw access for Win32 calls).
#pragma once

#include <windows.h>

#include <string>

namespace uifw {

class CDuiString {
public:
    CDuiString() = default;
    CDuiString(const wchar_t* text) : text_(text ? text : L"") {}  // NOLINT: implicit by design
    CDuiString(const wchar_t* text, int length);
    CDuiString(const std::wstring& text) : text_(text) {}  // NOLINT
    CDuiString(wchar_t ch) : text_(1, ch) {}               // NOLINT

    // printf-style formatting (wide format, %s takes a wide string). The
    // result replaces the content; returns the new length.
    int Format(const wchar_t* format, ...);
    int SmallFormat(const wchar_t* format, ...);  // same, kept for callers used to it

    const wchar_t* GetData() const { return text_.c_str(); }
    operator const wchar_t*() const { return text_.c_str(); }  // NOLINT: passes straight to Win32
    const std::wstring& str() const { return text_; }

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    wchar_t GetAt(int index) const;  // 0 when out of range

    void Append(const wchar_t* text);
    void Assign(const wchar_t* text, int length = -1);

    // 0 when equal, <0 / >0 as wcscmp; NoCase ignores case.
    int Compare(const wchar_t* text) const;
    int CompareNoCase(const wchar_t* text) const;

    CDuiString Left(int count) const;
    CDuiString Mid(int start, int count = -1) const;
    CDuiString Right(int count) const;
    int Find(const wchar_t* sub, int start = 0) const;  // -1 when not found
    int Find(wchar_t ch, int start = 0) const;
    int Replace(const wchar_t* from, const wchar_t* to);  // returns the number of replacements
    void MakeUpper();
    void MakeLower();

    CDuiString& operator=(const wchar_t* text);
    CDuiString& operator+=(const wchar_t* text);
    CDuiString& operator+=(const CDuiString& text);
    CDuiString& operator+=(wchar_t ch);

    friend CDuiString operator+(const CDuiString& a, const CDuiString& b) { return CDuiString(a.text_ + b.text_); }
    friend CDuiString operator+(const CDuiString& a, const wchar_t* b) { return a + CDuiString(b); }
    friend bool operator==(const CDuiString& a, const CDuiString& b) { return a.text_ == b.text_; }
    friend bool operator==(const CDuiString& a, const wchar_t* b) { return a.Compare(b) == 0; }
    friend bool operator!=(const CDuiString& a, const CDuiString& b) { return !(a == b); }
    friend bool operator!=(const CDuiString& a, const wchar_t* b) { return !(a == b); }
    friend bool operator<(const CDuiString& a, const CDuiString& b) { return a.text_ < b.text_; }

private:
    std::wstring text_;
};

}  // namespace uifw
