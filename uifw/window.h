// CWindowWnd: a top-level Win32 window bound to a C++ object. The window
// class (named by GetWindowClassName) is registered on first use; every
// message goes to the virtual HandleMessage on the thread that created the
// window. After WM_NCDESTROY the object is detached and OnFinalMessage is
// called (a heap object may delete itself there) — except when the window
// is destroyed inside Create (creation refused): Create then returns null and
// the caller still owns the object.
#pragma once

#include <windows.h>

namespace uifw {

// Styles for Create.
constexpr DWORD UI_WNDSTYLE_FRAME = WS_VISIBLE | WS_OVERLAPPEDWINDOW;
constexpr DWORD UI_WNDSTYLE_DIALOG =
    WS_VISIBLE | WS_POPUPWINDOW | WS_CAPTION | WS_DLGFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// A caption-less skinned window with a taskbar button. No WS_SYSMENU: Wine
// treats a popup with a system menu as managed by the window manager and,
// with none running (a bare X server), waits two seconds on every close.
constexpr DWORD UI_WNDSTYLE_SKIN = WS_POPUP | WS_MINIMIZEBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD UI_WNDSTYLE_EX_FRAME = WS_EX_WINDOWEDGE;
constexpr DWORD UI_WNDSTYLE_EX_DIALOG = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;

class CWindowWnd {
public:
    CWindowWnd() = default;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return hwnd_; }
    operator HWND() const { return hwnd_; }  // NOLINT: passes straight to Win32

    // Creates the window (size CW_USEDEFAULT where not given); null when the
    // class cannot be registered or the window refuses creation (for a
    // WindowImplBase: its skin or layout cannot be loaded).
    HWND Create(HWND hwndParent, const wchar_t* pstrName, DWORD dwStyle, DWORD dwExStyle, int x = CW_USEDEFAULT,
                int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT, HMENU hMenu = nullptr);
    HWND Create(HWND hwndParent, const wchar_t* pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                HMENU hMenu = nullptr);

    void ShowWindow(bool bShow = true, bool bTakeFocus = true);
    // Centres on the owner window, or on the work area of the window's monitor.
    void CenterWindow();
    // Posts WM_CLOSE with nRet as its WPARAM.
    void Close(UINT nRet = IDOK);
    // Sets the big and small icons from icon resource nRes of the instance.
    void SetIcon(UINT nRes);
    // Resizes the window to cx×cy (the skinned window is all client area),
    // keeping its position and z-order.
    void ResizeClient(int cx = -1, int cy = -1);

    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);

    // The virtual slots, in this order.
    virtual const wchar_t* GetWindowClassName() const = 0;
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);  // default: DefWindowProc
    virtual void OnFinalMessage(HWND /*hWnd*/) {}
    virtual ~CWindowWnd();

protected:
    HWND hwnd_ = nullptr;

private:
    bool creating_ = false;
    bool RegisterWindowClass();
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
};

}  // namespace uifw
