#include "system/user_launch.h"

#include <windows.h>
#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <vector>

#include "support/text.h"
#include "support/unique_resource.h"
#include "system/browser_command.h"
#include "system/file_checks.h"

namespace lumora {

namespace {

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

// The URL's scheme in lower case, when it is "http" or "https"; else empty.
std::wstring webScheme(const std::wstring& url) {
    const size_t colon = url.find(L"://");
    if (colon == std::wstring::npos) return {};
    const std::wstring scheme = url.substr(0, colon);
    if (equalsNoCase(scheme, L"http")) return L"http";
    if (equalsNoCase(scheme, L"https")) return L"https";
    return {};
}

// The default value of HKEY_LOCAL_MACHINE\<path> as text, when it is a
// REG_SZ or REG_EXPAND_SZ (left as stored).
std::wstring machineString(const std::wstring& path) {
    UniqueKey key;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) return {};
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    if (::RegQueryValueExW(key.get(), nullptr, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || bytes > 64 * 1024)
        return {};
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key.get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
        ERROR_SUCCESS)
        return {};
    return buffer.data();
}

}  // namespace

bool processIsElevated() {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    return ::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated;
}

bool startProgramDirectly(const std::wstring& program, const std::wstring& parameters) {
    if (!startsWithDriveRoot(program) || program.find(L'"') != std::wstring::npos || !fileExists(program)) return false;
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!parameters.empty()) commandLine += L" " + parameters;
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    const std::wstring folder = program.substr(0, program.find_last_of(L'\\') + 1);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process = {};
    // The application name is given: the command line's first item is never
    // searched for.
    if (!::CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                          &startup, &process))
        return false;
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle threadHandle(process.hThread);
    return true;
}

bool openPageWithMachineBrowser(const std::wstring& url) {
    const std::wstring scheme = webScheme(url);
    if (scheme.empty()) return false;
    BrowserCommand command;
    if (!browserCommand(machineString(L"Software\\Classes\\" + scheme + L"\\shell\\open\\command"), url, command))
        return false;
    return startProgramDirectly(command.program, command.arguments);
}

bool startForUser(const std::wstring& program, const std::wstring& parameters) {
    if (program.empty()) return false;
    if (processIsElevated())
        return startThroughDesktopShell(program, parameters) || startProgramDirectly(program, parameters);
    const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteW(
        nullptr, L"open", program.c_str(), parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOW));
    return result > 32;
}

bool openPageForUser(const std::wstring& url) {
    if (url.empty()) return false;
    if (processIsElevated()) return startThroughDesktopShell(url, {}) || openPageWithMachineBrowser(url);
    return reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOW)) > 32;
}

}  // namespace lumora
