// Folders and files opened without following links.
//
// The elevated installer writes below folders that the same user, unelevated,
// controls (<LocalAppData>). A folder there replaced by a junction or symbolic
// link would redirect the installer's deletes and writes to wherever the link
// points, with administrator rights. These helpers refuse any reparse point.
//
// holdPlainFolder: `path` must be an existing folder that is not a reparse
// point, both by its attributes and by the handle opened on the folder itself
// (FILE_FLAG_OPEN_REPARSE_POINT). The handle is returned; while the caller
// keeps it, the folder cannot be renamed, deleted or swapped for a link (it is
// opened for listing without FILE_SHARE_DELETE). An invalid handle means "not
// a plain folder", "missing" or "cannot be opened".
//
// createPlainFile: creates a new file (CREATE_NEW: an existing name, link or
// not, fails) for reading and writing, sharing reading, without following a
// link, and keeps it only when the opened handle is a plain file with one name
// (no reparse point, no folder, no hard link elsewhere). Otherwise nothing is
// returned; a file that was created but refused is left as it is.
#pragma once

#include <string>

#include "support/unique_resource.h"

namespace lumora {

UniqueHandle holdPlainFolder(const std::wstring& path);

UniqueHandle createPlainFile(const std::wstring& path);

}  // namespace lumora
