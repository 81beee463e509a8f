#include "engine/work_folder.h"

#include <windows.h>

#include <vector>

namespace lumora {

namespace {

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Absolute, without a trailing separator, in "\\?\" form.
std::wstring extendedAbsolute(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;
    std::wstring full = path;
    DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed) {
        std::vector<wchar_t> buffer(needed + 1);
        DWORD length = ::GetFullPathNameW(path.c_str(), needed + 1, buffer.data(), nullptr);
        if (length && length <= needed) full.assign(buffer.data(), length);
    }
    while (full.size() > 3 && isSeparator(full.back())) full.pop_back();
    if (full.size() == 3 && full[1] == L':') full.pop_back();  // "C:\" -> "C:"
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace

WorkFolder::WorkFolder(const std::wstring& installDir)
    : given_(installDir),
      root_(extendedAbsolute(installDir)),
      work_(root_ + L"\\" + kWorkFolderName),
      journal_(work_ + L"\\journal"),
      kept_(work_ + L"\\old"),
      partial_(work_ + L"\\partial") {
    for (wchar_t& c : given_)
        if (c == L'/') c = L'\\';
    while (!given_.empty() && given_.back() == L'\\') given_.pop_back();
}

std::wstring WorkFolder::target(const std::wstring& relative) const {
    return relative.empty() ? root_ : root_ + L"\\" + relative;
}

std::wstring WorkFolder::kept(const std::wstring& relative) const {
    return kept_ + L"\\" + relative;
}

bool WorkFolder::relativeOf(const std::wstring& path, std::wstring& relative) const {
    if (path.size() <= given_.size() + 1 || !isSeparator(path[given_.size()])) return false;
    std::wstring start = path.substr(0, given_.size());
    for (wchar_t& c : start)
        if (c == L'/') c = L'\\';
    if (::CompareStringOrdinal(start.data(), static_cast<int>(start.size()), given_.data(),
                               static_cast<int>(given_.size()), TRUE) != CSTR_EQUAL)
        return false;
    relative.clear();
    // One '\' between levels, none at either end (the extraction's paths are
    // already so; other callers' need not be).
    for (size_t i = given_.size() + 1; i < path.size(); ++i) {
        const wchar_t c = isSeparator(path[i]) ? L'\\' : path[i];
        if (c == L'\\' && (relative.empty() || relative.back() == L'\\')) continue;
        relative.push_back(c);
    }
    while (!relative.empty() && relative.back() == L'\\') relative.pop_back();
    return !relative.empty();
}

std::wstring parentOf(const std::wstring& relative) {
    const size_t cut = relative.rfind(L'\\');
    return cut == std::wstring::npos ? std::wstring() : relative.substr(0, cut);
}

}  // namespace lumora
