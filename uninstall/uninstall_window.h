// The uninstaller's interactive mode: asks, works, says how it ended.
// Returns the exit code (self_copy.h): kExitCancelled when the user declines.
#pragma once

#include <windows.h>

#include "uninstall/uninstall_run.h"

namespace lumora {

DWORD runUninstallWindow(HINSTANCE instance, const UninstallJob& job);

}  // namespace lumora
