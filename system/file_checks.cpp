#include "system/file_checks.h"

#include "support/text.h"

namespace lumora {

namespace {

bool isPlainName(const std::wstring& name) {
    if (name.find_first_not_of(L". ") == std::wstring::npos) return false;  // empty, "." or ".." in any spelling
    return name.find_first_of(L"/:*?\"<>|") == std::wstring::npos;
}

}  // namespace

bool isPlainPathBelow(const std::wstring& folder, const std::wstring& path) {
    if (!startsWithDriveRoot(folder)) return false;
    std::wstring base = folder;
    while (base.size() > 3 && base.back() == L'\\') base.pop_back();
    if (base.back() != L'\\') base += L'\\';
    if (path.size() <= base.size() || !equalsNoCase(path.substr(0, base.size()), base)) return false;
    size_t start = base.size();
    for (;;) {
        const size_t end = path.find(L'\\', start);
        if (!isPlainName(path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start)))
            return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

}  // namespace lumora
