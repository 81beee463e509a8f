// Archive entry names as the extraction writes them.
//
// mapEntryName: an entry whose name holds "install/data" (with case) is
// unpacked from what follows it: "install/data/bin/a.dll" becomes "bin/a.dll",
// and a name that is "install/data" itself (any case) stands for the
// destination folder (empty result). Other names are returned unchanged.
//
// entryPath: where a (mapped, safe) name lands under a destination folder:
// the destination with '/' turned into '\' and trailing separators dropped,
// '\', then the name's segments joined by '\' (empty and "." segments are
// dropped, as the system would resolve them). `nameStart` is the index where
// the name begins; a name with no segments gives the destination itself and
// nameStart == path.size().
//
// isSafeEntryName: false for a (mapped) name that could leave the destination
// folder: one that starts with '\' or '/' (absolute or UNC), holds ':' (drive
// letter or stream name), has a ".." segment (also spelt with trailing dots
// or spaces, which the system drops, e.g. "..." or ".. "), or has a segment
// the system takes for a device ("NUL", "con.txt", "COM1", "LPT2.log", ...).
#pragma once

#include <string>
#include <string_view>

namespace lumora {

std::wstring_view mapEntryName(std::wstring_view name);

bool isSafeEntryName(std::wstring_view name);

struct EntryPath {
    std::wstring path;
    size_t nameStart = 0;
};
EntryPath entryPath(std::wstring_view destination, std::wstring_view name);

}  // namespace lumora
