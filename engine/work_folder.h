// Where an install transaction keeps its state, inside the install folder
// itself (so every rename stays on one volume):
//
//   <install>\~LumoraSetup.work\             hidden work folder
//   <install>\~LumoraSetup.work\journal      the journal (install_journal.h)
//   <install>\~LumoraSetup.work\old\<path>   a file the install replaced, kept
//                                            under its own relative path
//   <install>\~LumoraSetup.work\partial      the file being written, renamed to
//                                            its own name once complete
//
// The partial file is written in the work folder rather than beside its
// target: the rename is just as atomic on the one volume, nothing partial is
// ever left among the user's files, and where names are looked up by reading
// the folder (Wine, without case-folding in the file system) a new name in a
// small folder costs less than one in a large one.
//
// Paths handed out are extended-length ("\\?\" form) built from the install
// folder made absolute, so the deeper work paths are not cut at MAX_PATH.
// Relative paths use '\' and name no "." or ".." levels (the extraction
// refuses such entry names).
#pragma once

#include <string>

namespace lumora {

inline constexpr wchar_t kWorkFolderName[] = L"~LumoraSetup.work";

class WorkFolder {
public:
    // `installDir` as the caller names it (relative forms are made absolute
    // the way the file system would resolve them now).
    explicit WorkFolder(const std::wstring& installDir);

    const std::wstring& root() const { return root_; }
    const std::wstring& folder() const { return work_; }
    const std::wstring& journal() const { return journal_; }
    const std::wstring& keptRoot() const { return kept_; }
    const std::wstring& partial() const { return partial_; }

    std::wstring target(const std::wstring& relative) const;
    std::wstring kept(const std::wstring& relative) const;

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
    std::wstring partial_;
};

// The folder part of a relative path ("" for a file at the top).
std::wstring parentOf(const std::wstring& relative);

}  // namespace lumora
