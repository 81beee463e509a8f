/*
 * Converts between UTF-16 and byte encodings in two system calls: the first measures the needed
 * length, the second converts into a buffer of exactly that size. The public converters only
 * choose the code page, ANSI or UTF-8. The file also compares wide strings ordinally without case
 * and formats printf-style into a wide string, growing its buffer until the output fits.
 */
#include "support/text.h"

#include <windows.h>

#include <cstdarg>
#include <cwchar>
#include <vector>

namespace lumora {
namespace {

std::wstring toWide(UINT codePage, const std::string& text) {
    // Empty input gives empty output without calling the system, which rejects a zero length.
    if (text.empty()) return {};
    int length = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed measurement also yields an empty string, so callers cannot tell failure from empty
    // input.
    if (length <= 0) return {};
    std::wstring result(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
    return result;
}

std::string fromWide(UINT codePage, const std::wstring& text) {
    if (text.empty()) return {};
    int length =
        ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string result(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(), length, nullptr,
                          nullptr);
    return result;
}

}  // namespace

std::wstring ansiToWide(const std::string& text) {
    return toWide(CP_ACP, text);
}
std::string wideToAnsi(const std::wstring& text) {
    return fromWide(CP_ACP, text);
}
std::wstring utf8ToWide(const std::string& text) {
    return toWide(CP_UTF8, text);
}
std::string wideToUtf8(const std::wstring& text) {
    return fromWide(CP_UTF8, text);
}

bool equalsNoCase(const std::wstring& a, const std::wstring& b) {
    // Explicit lengths make embedded nulls take part and keep strings of different length unequal;
    // TRUE asks for case to be ignored.
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring formatWide(const wchar_t* format, ...) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        va_list args;
        // The argument list is restarted on each attempt because a va_list consumed by one
        // vswprintf call cannot be reused.
        va_start(args, format);
        int written = std::vswprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        // vswprintf returns a negative value when the output does not fit, so only a non-negative
        // count below the buffer size is accepted.
        if (written >= 0 && static_cast<size_t>(written) < buffer.size()) return std::wstring(buffer.data(), written);
        // Starting at 256, doubling reaches 1<<20 (1,048,576), which is not above the limit, so
        // one last try runs at 2,097,152 units before empty is returned; a format error that
        // always fails ends here too.
        if (buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace lumora
