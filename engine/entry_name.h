// Archive entry names as the extraction writes them.
//
// mapEntryName: an entry whose name holds "install/data" (with case) is
// unpacked from what follows it: "install/data/bin/a.dll" becomes "bin/a.dll",
// and a name that is "install/data" itself (any case) stands for the
// destination folder (empty result). Other names are returned unchanged.
//
// isSafeEntryName: false for a (mapped) name that could leave the destination
// folder: one that starts with '\' or '/' (absolute or UNC), holds ':' (drive
// letter or stream name), has a ".." segment (also spelt with trailing dots
// or spaces, which the system drops, e.g. "..." or ".. "), or has a segment
// the system takes for a device ("NUL", "con.txt", "COM1", "LPT2.log", ...).
#pragma once

#include <string_view>

namespace lumora {

std::wstring_view mapEntryName(std::wstring_view name);

bool isSafeEntryName(std::wstring_view name);

}  // namespace lumora
