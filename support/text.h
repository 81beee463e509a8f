// Text conversions between UTF-16 (our native text), the system ANSI code page
// (GBK on the target systems) and UTF-8, plus case-insensitive comparison.
#pragma once

#include <string>

namespace lumora {

std::wstring ansiToWide(const std::string& text);
std::string wideToAnsi(const std::wstring& text);
std::wstring utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::wstring& text);

// Equal without regard to case (the system's case mapping).
bool equalsNoCase(const std::wstring& a, const std::wstring& b);

// printf-style formatting into a wide string.
std::wstring formatWide(const wchar_t* format, ...);

}  // namespace lumora
