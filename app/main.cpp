// Process entry: COM/OLE, the install log, the update switch, the main window
// and its message loop. The process always exits with 0; the outcome of an
// install is shown in the window only.
#include <windows.h>
#include <ole2.h>

#include <string>

#include "app/command_line.h"
#include "app/dll_search.h"
#include "support/install_log.h"
#include "ui/main_dialog.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
    lumora::restrictDllSearchToSystem32();
    ::CoInitialize(nullptr);
    ::OleInitialize(nullptr);

    const std::wstring commandLine = arguments ? arguments : L"";
    lumora::openInstallLog();
    const bool updateMode = lumora::hasUpdateSwitch(commandLine);

    auto* dialog = new lumora::CLumoInstallMainDailog(updateMode);
    if (dialog->Create(instance, L"\x5b89\x88c5\x7a0b\x5e8f")) {  // 安装程序
        dialog->ShowWindow();
        MSG message;
        while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    } else {
        // Without a window there is nothing to wait for: say so and leave.
        delete dialog;
        ::MessageBoxW(nullptr, L"\x5b89\x88c5\x7a0b\x5e8f\x7a97\x53e3\x65e0\x6cd5\x521b\x5efa\x3002",  // 安装程序窗口无法创建。
                      L"Lumora", MB_OK | MB_ICONERROR);
    }

    lumora::closeInstallLog();
    ::OleUninitialize();
    ::CoUninitialize();
    return 0;
}
