// The installer's main window. It owns the install context shared with the
// install worker.
//
// Interim window: a plain top-level window of class "LumoraInstall" until the
// skinned framework carries the real layout.
#pragma once

#include <windows.h>

#include "engine/install_context.h"

namespace lumora {

class CLumoInstallMainDailog {
public:
    explicit CLumoInstallMainDailog(bool updateMode);
    ~CLumoInstallMainDailog();

    // Creates the window; null when it could not be created.
    HWND Create(HINSTANCE instance, const wchar_t* title);
    void ShowWindow();
    HWND GetHWND() const { return window_; }
    InstallContext& context() { return context_; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void onCreate();

    HWND window_ = nullptr;
    HWND folderField_ = nullptr;
    InstallContext context_;
};

}  // namespace lumora
