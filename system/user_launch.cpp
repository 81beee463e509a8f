#include "system/user_launch.h"

#include <windows.h>
#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "support/unique_resource.h"

namespace lumora {

namespace {

bool isElevated() {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    return ::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated;
}

// Hands the request to the desktop shell's own ShellExecute, reached through
// documented interfaces: the shell windows object finds the desktop window,
// whose browser gives its active view, whose background automation object
// gives the shell application object.
//
// On Windows the desktop shell (Explorer) runs with the user's unelevated
// token, so what it starts has that token too: medium integrity, the
// Administrators group for deny only, none of the installer's privileges.
// Wine has no UAC: there the route works (Wine's explorer.exe answers and is
// the started program's parent), but both tokens are the same.
bool startThroughDesktopShell(const std::wstring& file, const std::wstring& parameters) {
    ComApartment apartment;
    ComPtr<IShellWindows> windows;
    if (FAILED(
            ::CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.putVoid())))
        return false;
    UniqueVariant desktopLocation = UniqueVariant::integer(CSIDL_DESKTOP);
    UniqueVariant noRoot;
    long window = 0;
    ComPtr<IDispatch> desktop;
    if (windows->FindWindowSW(desktopLocation.pointer(), noRoot.pointer(), SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                              desktop.put()) != S_OK ||
        !desktop)
        return false;
    ComPtr<IServiceProvider> services;
    ComPtr<IShellBrowser> browser;
    ComPtr<IShellView> view;
    ComPtr<IDispatch> background;
    ComPtr<IShellFolderViewDual> folderView;
    ComPtr<IDispatch> application;
    ComPtr<IShellDispatch2> shell;
    if (FAILED(desktop->QueryInterface(IID_IServiceProvider, services.putVoid())) ||
        FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.putVoid())) ||
        FAILED(browser->QueryActiveShellView(view.put())) || !view ||
        FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.putVoid())) ||
        FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.putVoid())) ||
        FAILED(folderView->get_Application(application.put())) || !application ||
        FAILED(application->QueryInterface(IID_IShellDispatch2, shell.putVoid())))
        return false;

    UniqueBstr target(::SysAllocString(file.c_str()));
    if (!target) return false;
    UniqueVariant arguments = UniqueVariant::text(parameters.empty() ? nullptr : parameters.c_str());
    UniqueVariant noFolder;
    UniqueVariant verb = UniqueVariant::text(L"open");
    UniqueVariant show = UniqueVariant::integer(SW_SHOW);
    // S_OK only: Wine answers S_FALSE for a file it could not start.
    return shell->ShellExecute(target.get(), arguments.get(), noFolder.get(), verb.get(), show.get()) == S_OK;
}

}  // namespace

bool startForUser(const std::wstring& file, const std::wstring& parameters) {
    if (file.empty()) return false;
    if (isElevated() && startThroughDesktopShell(file, parameters)) return true;
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, L"open", file.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOW));
    return result > 32;
}

}  // namespace lumora
