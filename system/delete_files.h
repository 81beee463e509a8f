// Deleting every copy of a file below a folder.
#pragma once

#include <string>

namespace lumora {

// Deletes every file named `fileName` (compared without regard to case) in
// `folder` and, recursively, its subfolders. Entries whose name begins with
// "." are skipped. Directory links (reparse points: junctions, symbolic links)
// are not entered, so a link cycle cannot make the walk endless and a link
// cannot lead it out of `folder`. Failures are ignored.
void deleteFilesNamed(const std::wstring& folder, const std::wstring& fileName);

}  // namespace lumora
