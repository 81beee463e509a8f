// UnInstall.exe: removes what the installer put into the install folder it
// sits in (bin\ for the client, a site folder for that site).
//
// The program as installed only makes a working copy of itself in a fresh
// admin-only folder (self_copy.h), runs it and waits for it, and returns its
// exit code; the copy does the work (uninstall_run.h), so the installed file
// and its folder can be removed. The exit code is the Windows Installer's:
// 0 removed, 3010 removed once the system restarts, 1602 cancelled, 1603
// failed or refused.
#include <windows.h>
#include <ole2.h>

#include "app/dll_search.h"
#include "support/install_log.h"
#include "uifw/uifw.h"
#include "uninstall/self_copy.h"
#include "uninstall/uninstall_arguments.h"
#include "uninstall/uninstall_run.h"
#include "uninstall/uninstall_window.h"

namespace {

std::wstring ownPath() {
    std::wstring path(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    path.resize(length < path.size() ? length : 0);
    return path;
}

// The installed program: runs the working copy and passes its exit code on.
DWORD runAsInstalled(const lumora::UninstallArguments& arguments) {
    const std::wstring self = ownPath();
    lumora::WorkingCopy copy;
    if (self.empty() || !lumora::makeWorkingCopy(self, copy)) {
        lumora::openInstallLog(L"uninstall_log");
        lumora::logUninstall(L"no working copy could be made: nothing removed");
        lumora::closeInstallLog();
        return lumora::kExitFailed;
    }
    const DWORD code = lumora::runWorkingCopy(copy, lumora::workingCopyArguments(arguments, self));
    lumora::removeWorkingCopy(copy);
    return code;
}

DWORD runAsWorkingCopy(HINSTANCE instance, const lumora::UninstallArguments& arguments) {
    lumora::openInstallLog(L"uninstall_log");
    lumora::UninstallJob job;
    job.uninstallerPath = arguments.from;
    const std::wstring self = ownPath();
    job.asideFolder = self.substr(0, self.rfind(L'\\'));
    DWORD code = lumora::kExitFailed;
    if (arguments.silent) {
        lumora::logUninstall(L"silent");
        code = lumora::runUninstall(job).exitCode;
    } else {
        code = lumora::runUninstallWindow(instance, job);
    }
    lumora::closeInstallLog();
    return code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    lumora::restrictDllSearchToSystem32();
    const lumora::UninstallArguments arguments = lumora::parseUninstallArguments(commandLine ? commandLine : L"");
    if (arguments.from.empty()) return static_cast<int>(runAsInstalled(arguments));

    uifw::EnableDpiAwareness();  // before any window
    ::CoInitialize(nullptr);
    ::OleInitialize(nullptr);
    const DWORD code = runAsWorkingCopy(instance, arguments);
    ::OleUninitialize();
    ::CoUninitialize();
    return static_cast<int>(code);
}
