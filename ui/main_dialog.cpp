#include "ui/main_dialog.h"

#include "ui/install_folder.h"

namespace lumora {
namespace {
constexpr wchar_t kWindowClass[] = L"LumoraInstall";
constexpr int kWidth = 600;
constexpr int kHeight = 380;
}  // namespace

CLumoInstallMainDailog::CLumoInstallMainDailog(bool updateMode) : context_(updateMode) {}

CLumoInstallMainDailog::~CLumoInstallMainDailog() {
    ::PostQuitMessage(0);
}

HWND CLumoInstallMainDailog::Create(HINSTANCE instance, const wchar_t* title) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &CLumoInstallMainDailog::windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(107));
    windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassExW(&windowClass);

    int x = (::GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
    int y = (::GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
    return ::CreateWindowExW(WS_EX_APPWINDOW, kWindowClass, title, WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, kWidth,
                             kHeight, nullptr, nullptr, instance, this);
}

void CLumoInstallMainDailog::ShowWindow() {
    ::ShowWindow(window_, SW_SHOWNORMAL);
    ::SetFocus(window_);
}

void CLumoInstallMainDailog::onCreate() {
    context_.window = window_;
    context_.installDir = initialInstallDir();
    folderField_ = ::CreateWindowExW(0, L"EDIT", context_.installDir.c_str(),
                                     WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 38, 300, 500, 24,
                                     window_, nullptr, nullptr, nullptr);
}

LRESULT CALLBACK CLumoInstallMainDailog::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CLumoInstallMainDailog*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_NCCREATE:
            self = static_cast<CLumoInstallMainDailog*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            self->window_ = window;
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
            break;
        case WM_CREATE:
            self->onCreate();
            return 0;
        case WM_NCDESTROY: {
            LRESULT result = ::DefWindowProcW(window, message, wParam, lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            delete self;  // the window object owns itself once created
            return result;
        }
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace lumora
