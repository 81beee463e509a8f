#include "uninstall/uninstall_window.h"

#include "uninstall/self_copy.h"

namespace lumora {

DWORD runUninstallWindow(HINSTANCE, const UninstallJob& job) {
    if (::MessageBoxW(nullptr,
                      L"\x786e\x5b9a\x8981\x5378\x8f7d"
                      L"Lumora\x5417?",
                      L"Lumora",  // 确定要卸载Lumora吗?
                      MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
        logUninstall(L"cancelled by the user");
        return kExitCancelled;
    }
    const UninstallOutcome outcome = runUninstall(job);
    std::wstring text = L"\x5378\x8f7d\x5b8c\x6210";  // 卸载完成
    if (outcome.exitCode == kExitRestartNeeded)
        text += L"\n\x91cd\x542f\x8ba1\x7b97\x673a\x540e\x5b8c\x6210\x5378\x8f7d\x3002";  // 重启计算机后完成卸载。
    if (!outcome.keptFolder.empty())
        text += L"\n\x4ee5\x4e0b\x6587\x4ef6\x5939\x4e2d\x4ecd\x6709\x6587\x4ef6:\n" +
                outcome.keptFolder;  // 以下文件夹中仍有文件:
    ::MessageBoxW(nullptr, text.c_str(), L"Lumora",
                  MB_OK | (outcome.exitCode == kExitFailed ? MB_ICONERROR : MB_ICONINFORMATION));
    return outcome.exitCode;
}

}  // namespace lumora
