// Shell shortcuts (.lnk files) made through the shell's link object.
#pragma once

#include <string>

namespace lumora {

// Longest full shortcut path made, in UTF-16 units without the terminator.
constexpr size_t kMaxShortcutPath = 259;

// Saves the shortcut folder + "\" + fileName pointing at `target` (no target
// is set when it is empty), with `description` and the normal-window show
// command; no arguments, working folder, icon location or hot key. An existing
// file of that name is overwritten. Initialises COM on the calling thread for
// the duration of the call.
// False when the full path would exceed kMaxShortcutPath units (nothing is
// made), when the link object cannot be created, or when the save fails.
bool createShellLink(const std::wstring& target, const std::wstring& folder, const std::wstring& fileName,
                     const std::wstring& description);

// The target path stored in the shortcut file `path` (the link's own path,
// not resolved); empty when it cannot be loaded or has none.
std::wstring shellLinkTarget(const std::wstring& path);

// True when `name` can stand as one file or folder name inside another folder:
// not empty, not "." or "..", and free of path separators, drive colons and
// the other characters file names cannot hold. Display names read from a
// site's configuration pass through this before they become shortcut paths,
// so a crafted name cannot place or delete files elsewhere.
bool isSingleFileName(const std::wstring& name);

}  // namespace lumora
