/*
 * Resolves paths to their system full form and checks, by text alone, that a path lies below a
 * folder with only ordinary names in between.
 */
#include "system/file_checks.h"

#include "support/text.h"

namespace lumora {

namespace {

bool isPlainName(const std::wstring& name) {
    // A name of only spaces is rejected as well; a backslash is not in the list because callers
    // split at it first.
    if (name.find_first_not_of(L". ") == std::wstring::npos) return false;  // empty, "." or ".." in any spelling
    return name.find_first_of(L"/:*?\"<>|") == std::wstring::npos;
}

}  // namespace

std::wstring fullPathName(const std::wstring& path) {
    if (path.empty()) return {};
    std::wstring full(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The first try uses MAX_PATH units; when that is too small, the returned length includes
        // the terminator, so the second try fits unless the answer changed between the calls.
        const DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return {};
        // On success the returned length excludes the terminator, hence the strict comparison.
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.assign(length, L'\0');  // too small: `length` counts the terminator
    }
    return {};
}

bool isPlainPathBelow(const std::wstring& folder, const std::wstring& path) {
    if (!startsWithDriveRoot(folder)) return false;
    std::wstring base = folder;
    while (base.size() > 3 && base.back() == L'\\') base.pop_back();
    if (base.back() != L'\\') base += L'\\';
    // The path must be strictly longer, so the folder itself does not count as below it.
    if (path.size() <= base.size() || !equalsNoCase(path.substr(0, base.size()), base)) return false;
    size_t start = base.size();
    for (;;) {
        const size_t end = path.find(L'\\', start);
        // Each piece between backslashes must be plain; a doubled backslash yields an empty piece
        // and fails.
        if (!isPlainName(path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start)))
            return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

}  // namespace lumora
