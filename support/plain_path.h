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
//
// isPlainRelativePath: `relative` names a place strictly below a folder:
// plain names joined by single '\' (no leading, trailing or doubled
// separator, no "/"), none of them "." or "..", none ending in a dot or a
// space (the system would strip those and reach another name), no ':'
// (drives, streams), no characters a file name cannot hold, and no device
// name (CON, NUL, COM1, LPT1... with or without an extension).
//
// openPlainFile: opens an existing file for reading (others may read it too)
// without following a link, and keeps it only when the handle is a plain
// file (no reparse point, no folder); `facts` then holds what it shows.
//
// queryHandleFacts: attributes, name count and size of what `handle` is open
// on. GetFileInformationByHandle would give the same, but it also reads the
// volume's serial number, which under Wine is a round trip through the mount
// manager on every call: over thousands of files, seconds.
//
// isLinkFree: `path` is not a reparse point, neither by its attributes nor by
// a handle opened on the thing itself (FILE_FLAG_OPEN_REPARSE_POINT), or it
// does not exist (`exists` says which). Wine shows a folder link only through
// the path; the handle is what holds on Windows against a swap after the
// first look.
#pragma once

#include <cstdint>
#include <string>

#include "support/unique_resource.h"

namespace lumora {

// ERROR_STOPPED_ON_SYMLINK, which MinGW's headers lack: the error given when
// a link is found where a plain folder or file must be.
inline constexpr unsigned long kErrorStoppedOnLink = 681;

UniqueHandle holdPlainFolder(const std::wstring& path);

UniqueHandle createPlainFile(const std::wstring& path);

struct HandleFacts {
    DWORD attributes = 0;
    DWORD links = 0;
    uint64_t size = 0;
};
bool queryHandleFacts(HANDLE handle, HandleFacts& facts);

UniqueHandle openPlainFile(const std::wstring& path, HandleFacts* facts = nullptr);

bool isPlainRelativePath(const std::wstring& relative);

bool isLinkFree(const std::wstring& path, bool* exists = nullptr);

}  // namespace lumora
