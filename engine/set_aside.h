// Moving things out of the way inside the install folder rather than acting
// through them.
//
// A rename moves a link, never what it points at, and works on a running
// program's image where a deletion does not. So what the installer must not
// act on (a work folder that is not its own) and what it cannot delete now
// (a kept copy held open) is renamed to a fresh name beside the work folder:
//
//   <install>\~LumoraSetup.<stem>-<run>[-<n>]
//
// setAside(root, path, stem, asideAs)
//     Renames `path` to the first such name not in use (MoveFileExW, no
//     replace). False when no rename worked; `asideAs` gets the new path.
//
// Leftovers
//     Files that cannot be deleted now. Each is moved into a folder of its
//     own, created on first use with the admin-only descriptor, under a
//     numbered name, and scheduled (with that folder) for deletion at the
//     next restart (MoveFileExW MOVEFILE_DELAY_UNTIL_REBOOT, which needs
//     administrator rights). take() is false when even the move failed; the
//     file then stays where it is, unscheduled (a later run may use the same
//     path again).
#pragma once

#include <string>

namespace lumora {

bool setAside(const std::wstring& root, const std::wstring& path, const wchar_t* stem, std::wstring* asideAs = nullptr);

class Leftovers {
public:
    explicit Leftovers(const std::wstring& root) : root_(root) {}
    ~Leftovers();
    Leftovers(const Leftovers&) = delete;
    Leftovers& operator=(const Leftovers&) = delete;

    bool take(const std::wstring& file);
    // How many files were offered.
    unsigned count() const { return count_; }

private:
    std::wstring root_;
    std::wstring folder_;
    unsigned count_ = 0;
};

}  // namespace lumora
