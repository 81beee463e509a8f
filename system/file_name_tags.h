// The two promotion tags carried by the installer's file name:
// <site folder>_<tuipartner>_<intronum>.exe
#pragma once

#include <string>

namespace lumora {

struct FileNameTags {
    std::wstring tuipartner;  // partner tag: the second "_" piece, as it is
    std::wstring intronum;    // referral tag: the third piece, cut as below
};

// Splits `fileName` (a bare file name, no folder) at every "_". A trailing "_"
// makes no empty last piece. tuipartner is the second piece unchanged (so
// "X_1001.exe" gives "1001.exe"). intronum is the third piece cut before its
// first "(", else before its last "." when that is not its first character,
// else the whole piece. Later pieces are ignored; missing pieces give empty tags.
FileNameTags cutFileNameTags(const std::wstring& fileName);

// The tags of the running program's own file name (ownModuleFileName in
// engine/site_folder.h: read in UTF-16, whole).
FileNameTags installerFileNameTags();

}  // namespace lumora
