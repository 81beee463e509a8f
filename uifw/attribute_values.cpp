/*
 * Turns layout attribute strings into clamped numbers, rectangles, sizes, points, colours and
 * image specs, reading missing or malformed input as zeros or defaults. The rectangle, size and
 * point parsers share parseList, which reads up to eight decimal numbers separated by spaces or
 * commas. ParseImageSpec splits key=value pairs and passes rectangle and number values back to
 * ParseRect and ParseInt.
 */
#include "uifw/attribute_values.h"

#include <cwchar>
#include <vector>

namespace uifw {

namespace {

// Layout numbers are pixel sizes and offsets: keep them where sums of a few
// cannot overflow.
constexpr long kLimit = 1000000;
int clampCoordinate(long n) {
    // Example: 5000000 becomes 1000000 and -2000000 becomes -1000000.
    return static_cast<int>(n < -kLimit ? -kLimit : (n > kLimit ? kLimit : n));
}

std::vector<int> parseList(const wchar_t* value) {
    std::vector<int> numbers;
    if (!value) return numbers;
    const wchar_t* p = value;
    // At most eight numbers are read. A token that is not a number stops the parse and keeps the
    // numbers read before it, so "1,2,x,4" gives {1,2}.
    while (*p && numbers.size() < 8) {
        while (*p == L' ' || *p == L',') ++p;
        if (!*p) break;
        wchar_t* end = nullptr;
        const long n = std::wcstol(p, &end, 10);
        if (end == p) break;
        numbers.push_back(clampCoordinate(n));
        p = end;
    }
    return numbers;
}

int at(const std::vector<int>& v, size_t i) {
    // Missing entries read as 0, so "10,20" parsed as a rectangle gives {10,20,0,0}.
    return i < v.size() ? v[i] : 0;
}

}  // namespace

int ParseInt(const wchar_t* value) {
    if (!value) return 0;
    // wcstol stops at the first character that is not a digit, so "12px" gives 12 and "px" gives
    // 0.
    return clampCoordinate(std::wcstol(value, nullptr, 10));
}

bool ParseBool(const wchar_t* value) {
    // Null reads as false; "TRUE" and "1" read as true, but "yes" and "2" read as false.
    return value && (::lstrcmpiW(value, L"true") == 0 || std::wcscmp(value, L"1") == 0);
}

RECT ParseRect(const wchar_t* value) {
    const std::vector<int> v = parseList(value);
    return {at(v, 0), at(v, 1), at(v, 2), at(v, 3)};
}

SIZE ParseSize(const wchar_t* value) {
    const std::vector<int> v = parseList(value);
    return {at(v, 0), at(v, 1)};
}

POINT ParsePoint(const wchar_t* value) {
    const std::vector<int> v = parseList(value);
    return {at(v, 0), at(v, 1)};
}

uint32_t ParseColor(const wchar_t* value) {
    if (!value) return 0;
    const wchar_t* p = value;
    while (*p == L' ') ++p;
    // "#" and "0x" prefixes are both optional.
    if (*p == L'#') {
        ++p;
    } else if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) {
        p += 2;
    }
    wchar_t* end = nullptr;
    // wcstoul stops at the first character that is not a hex digit, so end - p is the number of
    // digits. Example: "#FF0000" has six digits and becomes 0xFFFF0000, while "#80FF0000" has
    // eight and keeps its alpha of 0x80.
    const unsigned long n = std::wcstoul(p, &end, 16);
    if (end == p) return 0;
    // Six digits: an opaque colour.
    return (end - p) <= 6 ? static_cast<uint32_t>(n) | 0xFF000000u : static_cast<uint32_t>(n);
}

ImageSpec ParseImageSpec(const wchar_t* value) {
    ImageSpec spec;
    if (!value) return spec;
    const std::wstring text(value);
    // With no '=' at all, the whole string is the file name, spaces included.
    if (text.find(L'=') == std::wstring::npos) {
        spec.file = text;
        return spec;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && (text[pos] == L' ' || text[pos] == L',')) ++pos;
        const size_t eq = text.find(L'=', pos);
        // Trailing text with no '=' ends the parse; the keys read so far are kept.
        if (eq == std::wstring::npos) break;
        std::wstring key = text.substr(pos, eq - pos);
        while (!key.empty() && key.back() == L' ') key.pop_back();
        pos = eq + 1;
        while (pos < text.size() && text[pos] == L' ') ++pos;
        std::wstring val;
        // Quoted values may contain spaces. An unclosed quote stops the parse and keeps the keys
        // read before it.
        if (pos < text.size() && (text[pos] == L'\'' || text[pos] == L'"')) {
            const wchar_t quote = text[pos++];
            const size_t close = text.find(quote, pos);
            if (close == std::wstring::npos) break;
            val = text.substr(pos, close - pos);
            pos = close + 1;
        } else {
            // An unquoted value runs to the next space, so commas stay inside it and
            // dest=0,0,10,10 reads as one value.
            const size_t space = text.find(L' ', pos);
            val = text.substr(pos, space == std::wstring::npos ? std::wstring::npos : space - pos);
            pos = space == std::wstring::npos ? text.size() : space;
        }
        // Unknown keys are skipped. hasDest is set whenever a dest key appears, even if its
        // rectangle is empty.
        if (key == L"file") {
            spec.file = val;
        } else if (key == L"source") {
            spec.source = ParseRect(val.c_str());
        } else if (key == L"dest") {
            spec.dest = ParseRect(val.c_str());
            spec.hasDest = true;
        } else if (key == L"corner") {
            spec.corner = ParseRect(val.c_str());
        } else if (key == L"fade") {
            const int fade = ParseInt(val.c_str());
            // Clamped to 0..255 before narrowing, so 300 becomes 255 and -5 becomes 0.
            spec.fade = static_cast<uint8_t>(fade < 0 ? 0 : (fade > 255 ? 255 : fade));
        }
    }
    return spec;
}

}  // namespace uifw
