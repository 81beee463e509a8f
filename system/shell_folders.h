// Shell folders the installer puts shortcuts into (and removes them from).
#pragma once

#include <string>

namespace lumora {

// The file-system path of the shell folder `csidl` (CSIDL_DESKTOPDIRECTORY,
// CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAMS, ...), without a trailing backslash,
// or the empty string when the shell cannot resolve it. The folder is not
// created. Every operation that needs a folder does nothing for an empty path.
std::wstring specialFolderPath(int csidl);

}  // namespace lumora
