// The uninstaller's window, "UnInstallDailog.xml" of the skin (ZIPRES 141),
// three pages of "uninstalllayout":
//   confirm   "确定要卸载Lumora吗?" and 卸载 (uninstallbtn); the close button
//             cancels (kExitCancelled)
//   progress  the bar and "正在卸载"; the work runs on a worker thread
//             (runUninstall), which posts its progress and its end; the
//             close button does nothing meanwhile
//   finish    "卸载完成", a line saying what is left (a restart completes the
//             removal; a folder still holds files), and 关闭 (finishbtn)
// runUninstallWindow shows it, runs its message loop and returns the exit
// code: the outcome's, or kExitCancelled. Keyboard, display scale and
// accessibility come from the window framework, as for the installer.
#pragma once

#include <windows.h>

#include "uninstall/uninstall_run.h"

namespace lumora {

DWORD runUninstallWindow(HINSTANCE instance, const UninstallJob& job);

}  // namespace lumora
