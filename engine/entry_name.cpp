#include "engine/entry_name.h"

#include <windows.h>

namespace lumora {

namespace {
constexpr std::wstring_view kDataPrefix = L"install/data";

bool equalsNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                          static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// A segment the system would resolve to the parent folder.
bool isParentSegment(std::wstring_view segment) {
    size_t dots = 0;
    for (wchar_t c : segment) {
        if (c == L'.')
            ++dots;
        else if (c != L' ')
            return false;
    }
    return dots >= 2;
}
}  // namespace

std::wstring_view mapEntryName(std::wstring_view name) {
    if (name.size() < kDataPrefix.size()) return name;
    size_t position = name.find(kDataPrefix);
    if (position == std::wstring_view::npos) return name;
    if (equalsNoCase(name, kDataPrefix)) return {};
    // The unit after "install/data" (its separator) is skipped. A name that
    // ends right at "install/data" has nothing after it: the folder itself.
    size_t tail = position + kDataPrefix.size() + 1;
    return tail >= name.size() ? std::wstring_view() : name.substr(tail);
}

bool isSafeEntryName(std::wstring_view name) {
    if (!name.empty() && (name.front() == L'\\' || name.front() == L'/')) return false;
    if (name.find(L':') != std::wstring_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"\\/", start);
        if (end == std::wstring_view::npos) end = name.size();
        if (isParentSegment(name.substr(start, end - start))) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace lumora
