// Where an install transaction keeps its state, inside the install folder
// itself (so every rename stays on one volume):
//
//   <install>\~LumoraSetup.work\             hidden work folder
//   <install>\~LumoraSetup.work\journal      the journal (install_journal.h)
//   <install>\~LumoraSetup.work\old\<path>   a file the install replaced, kept
//                                            under its own relative path
//   <folder>\~lumora.part                    a file being written, renamed to
//                                            its own name once complete
//
// Paths handed out are extended-length ("\\?\" form) built from the install
// folder made absolute, so the deeper work paths are not cut at MAX_PATH.
// Relative paths use '\' and name no "." or ".." levels (the extraction
// refuses such entry names).
#pragma once

#include <string>

namespace lumora {

inline constexpr wchar_t kWorkFolderName[] = L"~LumoraSetup.work";
inline constexpr wchar_t kPartialFileName[] = L"~lumora.part";

class WorkFolder {
public:
    // `installDir` as the caller names it (relative forms are made absolute
    // the way the file system would resolve them now).
    explicit WorkFolder(const std::wstring& installDir);

    const std::wstring& root() const { return root_; }
    const std::wstring& folder() const { return work_; }
    const std::wstring& journal() const { return journal_; }
    const std::wstring& keptRoot() const { return kept_; }

    std::wstring target(const std::wstring& relative) const;
    std::wstring kept(const std::wstring& relative) const;
    // The partial file in the folder that will hold `relative`.
    std::wstring partialFor(const std::wstring& relative) const;

    // `path` as the extraction names it (the install folder as given to the
    // constructor, '\' or '/', then the entry): its part below the install
    // folder, '\' separated. False when `path` is not below it.
    bool relativeOf(const std::wstring& path, std::wstring& relative) const;

private:
    std::wstring given_;
    std::wstring root_;
    std::wstring work_;
    std::wstring journal_;
    std::wstring kept_;
};

// The folder part of a relative path ("" for a file at the top).
std::wstring parentOf(const std::wstring& relative);

}  // namespace lumora
