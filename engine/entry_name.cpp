/*
 * Turns archive entry names into paths under the install destination. mapEntryName cuts a name
 * down to what follows "install/data". isSafeEntryName rejects names that are absolute, contain a
 * colon, or have a parent-folder or device segment. entryPath joins the destination and the name
 * with backslashes and records where the name starts.
 */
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
    // A lone "." is not a parent; "..", "..." and ". ." all count, since dots and spaces are the
    // only characters allowed.
    return dots >= 2;
}
// A segment naming a device whatever folder it is in: CON, PRN, AUX, NUL,
// COM1-COM9 or LPT1-LPT9, in any case, alone or before an extension.
bool isDeviceSegment(std::wstring_view segment) {
    // The base ends at the first dot and loses its trailing spaces, so "nul .txt" and "Com3.log"
    // both count as devices.
    std::wstring_view base = segment.substr(0, segment.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"}) {
        if (equalsNoCase(base, device)) return true;
    }
    if (base.size() == 4 && base[3] >= L'1' && base[3] <= L'9') {
        std::wstring_view stem = base.substr(0, 3);
        return equalsNoCase(stem, L"COM") || equalsNoCase(stem, L"LPT");
    }
    return false;
}
}  // namespace

std::wstring_view mapEntryName(std::wstring_view name) {
    if (name.size() < kDataPrefix.size()) return name;
    size_t position = name.find(kDataPrefix);
    if (position == std::wstring_view::npos) return name;
    // The search above matches case exactly; only this whole-name test ignores case.
    if (equalsNoCase(name, kDataPrefix)) return {};
    // The unit after "install/data" (its separator) is skipped. A name that
    // ends right at "install/data" has nothing after it: the folder itself.
    size_t tail = position + kDataPrefix.size() + 1;
    // For "x/install/data/a.txt", position is 2 and tail is 2 + 12 + 1 = 15, which leaves "a.txt".
    return tail >= name.size() ? std::wstring_view() : name.substr(tail);
}

bool isSafeEntryName(std::wstring_view name) {
    if (!name.empty() && (name.front() == L'\\' || name.front() == L'/')) return false;
    if (name.find(L':') != std::wstring_view::npos) return false;
    size_t start = 0;
    // Using <= checks the segment after the last separator too; empty segments from doubled or
    // trailing separators pass.
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"\\/", start);
        if (end == std::wstring_view::npos) end = name.size();
        const std::wstring_view segment = name.substr(start, end - start);
        if (isParentSegment(segment) || isDeviceSegment(segment)) return false;
        start = end + 1;
    }
    return true;
}

EntryPath entryPath(std::wstring_view destination, std::wstring_view name) {
    EntryPath result;
    result.path.reserve(destination.size() + 1 + name.size());
    for (wchar_t c : destination) result.path.push_back(c == L'/' ? L'\\' : c);
    while (!result.path.empty() && result.path.back() == L'\\') result.path.pop_back();
    result.nameStart = result.path.size();
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(L"\\/", start);
        if (end == std::wstring_view::npos) end = name.size();
        const std::wstring_view segment = name.substr(start, end - start);
        if (!segment.empty() && segment != L".") {
            result.path.push_back(L'\\');
            result.path.append(segment);
        }
        start = end + 1;
    }
    // nameStart moves past the joining backslash: "C:\Out\" with "a/./b" gives "C:\Out\a\b" and
    // nameStart 7, the index of "a".
    if (result.path.size() > result.nameStart) ++result.nameStart;
    return result;
}

}  // namespace lumora
