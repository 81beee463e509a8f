// The shell's folder browser as the install window uses it: no owner window
// (the installer window stays usable and its timers keep running), rooted at
// the desktop, file-system folders only.
#pragma once

#include <string>

namespace lumora {

// Shows the browser titled "从下面选文件夹目录:". Returns true and the chosen
// folder's file-system path (at most 260 characters) in `folder`; false when
// the user cancels or the choice has no file-system path.
bool browseForFolder(std::wstring& folder);

}  // namespace lumora
