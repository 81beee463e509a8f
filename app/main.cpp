// Process entry: COM/OLE, the skinned framework's instance and resource path,
// the install log, the update switch, the main window and its message loop.
// The process always exits with 0; the outcome of an install is shown in the
// window only.
#include <windows.h>
#include <ole2.h>

#include "app/command_line.h"
#include "app/dll_search.h"
#include "support/install_log.h"
#include "ui/main_dialog.h"
#include "uifw/uifw.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
    lumora::restrictDllSearchToSystem32();
    uifw::EnableDpiAwareness();  // before any window
    ::CoInitialize(nullptr);
    ::OleInitialize(nullptr);

    uifw::CPaintManagerUI::SetInstance(instance);
    uifw::CPaintManagerUI::SetResourcePath(uifw::CPaintManagerUI::GetInstancePath() + L"..");

    const uifw::CDuiString commandLine(arguments ? arguments : L"");
    lumora::openInstallLog();
    const bool updateMode = lumora::hasUpdateSwitch(commandLine.str());

    auto* dialog = new lumora::CLumoInstallMainDailog(updateMode);
    if (dialog->Create(nullptr, L"安装程序", 0x80B, 0x60000, 0, 0, 0, 0)) {
        dialog->ShowWindow(true, true);
        uifw::CPaintManagerUI::MessageLoop();
    } else {
        // Without a window the loop would wait for ever: say so and leave.
        // The final handler does not run for a window that fails inside
        // Create, so the object is still ours and has posted nothing; it is
        // left to the process exit (its destructor would post the quit
        // message). A quit message already queued would end the message box
        // at once, so any is taken off the queue first.
        MSG quit;
        while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        ::MessageBoxW(nullptr, L"安装程序窗口无法创建,安装无法继续。", L"Lumora", MB_OK | MB_ICONERROR);
    }

    lumora::closeInstallLog();
    ::OleUninitialize();
    ::CoUninitialize();
    return 0;
}
