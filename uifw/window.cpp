/*
 * Binds each CWindowWnd object to its Win32 window. Create registers the class if needed and
 * passes this to CreateWindowExW; the static WindowProc stores the pointer in GWLP_USERDATA on
 * WM_NCCREATE and routes later messages to the virtual HandleMessage. creating_, set only around
 * CreateWindowExW, tells WindowProc that a WM_NCDESTROY belongs to a refused Create, so
 * OnFinalMessage is skipped. The show, centre, close, icon and resize helpers return early when
 * hwnd_ no longer names a window.
 */
#include "uifw/window.h"

#include "uifw/paint_manager.h"

namespace uifw {

// From then on WindowProc finds no object for the window and passes its messages to
// DefWindowProcW; the window itself is left alive.
CWindowWnd::~CWindowWnd() {
    // The object goes first: the window must not call back into it.
    if (hwnd_ && ::IsWindow(hwnd_)) {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    }
}

bool CWindowWnd::RegisterWindowClass() {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    HINSTANCE instance = CPaintManagerUI::GetInstance();
    // The class is looked up by name in the instance, so objects sharing a class register it once;
    // an existing class also counts as success below.
    if (::GetClassInfoExW(instance, GetWindowClassName(), &existing)) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &CWindowWnd::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // No background brush, so default erasing paints nothing.
    wc.hbrBackground = nullptr;
    wc.lpszClassName = GetWindowClassName();
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CWindowWnd::Create(HWND hwndParent, const wchar_t* pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx,
                        int cy, HMENU hMenu) {
    // An object that already has a window gets null.
    if (hwnd_ || !RegisterWindowClass()) return nullptr;
    // Stays set while CreateWindowExW sends WM_NCCREATE, WM_CREATE and, if creation is refused,
    // WM_NCDESTROY.
    creating_ = true;
    HWND created = ::CreateWindowExW(dwExStyle, GetWindowClassName(), pstrName, dwStyle, x, y, cx, cy, hwndParent,
                                     hMenu, CPaintManagerUI::GetInstance(), this);
    creating_ = false;
    if (!created) hwnd_ = nullptr;
    return created;
}

HWND CWindowWnd::Create(HWND hwndParent, const wchar_t* pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT& rc,
                        HMENU hMenu) {
    // {10, 20, 110, 220} becomes x 10, y 20, cx 100, cy 200.
    return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                  hMenu);
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
    if (!::IsWindow(hwnd_)) return;
    ::ShowWindow(hwnd_, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

void CWindowWnd::CenterWindow() {
    if (!::IsWindow(hwnd_)) return;
    RECT window;
    ::GetWindowRect(hwnd_, &window);
    const LONG width = window.right - window.left, height = window.bottom - window.top;

    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT area = monitor.rcWork;
    HWND owner = ::GetWindow(hwnd_, GW_OWNER);
    RECT center = area;
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &center);

    // Example: a work area 1920 wide, a window 800 wide and an owner centred at x 1800 give left
    // 1400, then 1920 − 800 = 1120 after the clamp.
    LONG left = (center.left + center.right) / 2 - width / 2;
    LONG top = (center.top + center.bottom) / 2 - height / 2;
    // Keep it on the work area.
    if (left + width > area.right) left = area.right - width;
    // The left and top clamps come last, so a window larger than the work area lines up with its
    // left or top edge.
    if (left < area.left) left = area.left;
    if (top + height > area.bottom) top = area.bottom - height;
    if (top < area.top) top = area.top;
    ::SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::Close(UINT nRet) {
    // Posted, so Close returns before WM_CLOSE is handled.
    if (::IsWindow(hwnd_)) ::PostMessageW(hwnd_, WM_CLOSE, nRet, 0);
}

void CWindowWnd::SetIcon(UINT nRes) {
    if (!::IsWindow(hwnd_)) return;
    HINSTANCE instance = CPaintManagerUI::GetInstance();
    // Shared icons: the system keeps them, nothing to free.
    HICON big =
        static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(nRes), IMAGE_ICON, ::GetSystemMetrics(SM_CXICON),
                                        ::GetSystemMetrics(SM_CYICON), LR_SHARED));
    HICON small =
        static_cast<HICON>(::LoadImageW(instance, MAKEINTRESOURCEW(nRes), IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                        ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    if (big) ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (small) ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    if (!::IsWindow(hwnd_)) return;
    RECT client;
    ::GetClientRect(hwnd_, &client);
    // A negative size keeps the current client width or height.
    if (cx < 0) cx = client.right;
    if (cy < 0) cy = client.bottom;
    // Grow the window by its frame, if it has one.
    RECT window = {0, 0, cx, cy};
    RECT current;
    ::GetWindowRect(hwnd_, &current);
    // Example: an 816×639 window with an 800×600 client has a 16×39 frame, so ResizeClient(1024,
    // 768) sets 1040×807.
    const LONG frameX = (current.right - current.left) - client.right;
    const LONG frameY = (current.bottom - current.top) - client.bottom;
    window.right += frameX;
    window.bottom += frameY;
    ::SetWindowPos(hwnd_, nullptr, 0, 0, window.right, window.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(hwnd_, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(hwnd_, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(hwnd_, uMsg, wParam, lParam);
}

LRESULT CALLBACK CWindowWnd::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* self = nullptr;
    // Messages that arrive before WM_NCCREATE find no pointer yet and go to DefWindowProcW below.
    if (uMsg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<CWindowWnd*>(create->lpCreateParams);
        // Set before any handler runs, so WM_NCCREATE and WM_CREATE handlers already see the
        // window.
        self->hwnd_ = hWnd;
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CWindowWnd*>(::GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    }
    if (!self) return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    if (uMsg == WM_NCDESTROY) {
        // Handled while still attached; then detached so nothing reaches the object again, and
        // OnFinalMessage runs last since it may delete self.
        const LRESULT result = self->HandleMessage(uMsg, wParam, lParam);
        ::SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        // A window that failed during Create is not final: the caller, told
        // by the null result, still owns the object.
        if (!self->creating_) self->OnFinalMessage(hWnd);  // may delete the object
        return result;
    }
    return self->HandleMessage(uMsg, wParam, lParam);
}

}  // namespace uifw
