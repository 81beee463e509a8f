/*
 * Runs a frameless window from the skin that m_pm loads. OnCreate strips the system frame, has
 * m_pm open the skin and layout, registers this object with m_pm for notifications and messages,
 * sizes the window and builds the shadow; returning -1 there refuses creation, so Create returns
 * null. HandleMessage answers the non-client messages itself so the whole window is client area,
 * keeps the rounded region and shadow in step with size, position and DPI, and passes the rest
 * along a chain ending in DefWindowProcW. windowInitSent_ lets windowinit fire once, on whichever
 * comes first of the posted message and the first WM_PAINT.
 */
#include "uifw/window_impl_base.h"

#include <windowsx.h>

#include "uifw/dpi.h"
#include "uifw/shadow_window.h"

namespace uifw {

namespace {

// Posted at the end of creation so "windowinit" comes from the message loop,
// after Create has returned and the window has been shown.
UINT windowInitMessage() {
    // A function-local static: the id is registered once, on first use, and the same name yields
    // the same id in every window.
    static const UINT message = ::RegisterWindowMessageW(L"uifw.windowinit");
    return message;
}

}  // namespace

WindowImplBase::WindowImplBase() = default;

WindowImplBase::~WindowImplBase() {
    // Deleted while its window still exists: detach first, so that messages
    // sent while the shadow goes away do not reach a half-destroyed object.
    if (hwnd_ && ::IsWindow(hwnd_)) ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    shadow_.reset();
}

// Leaving bHandled false sends the message on to m_pm.MessageHandler.
LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

void WindowImplBase::Notify(TNotifyUI& msg) {
    // Close posts WM_CLOSE, so the window closes after this notification returns.
    if (msg.sType == L"click" && msg.pSender && msg.pSender->GetName() == L"closebtn") Close();
}

LRESULT WindowImplBase::MessageHandler(UINT, WPARAM, LPARAM, bool& bHandled) {
    bHandled = false;
    return 0;
}

void WindowImplBase::RaiseWindowInit() {
    if (windowInitSent_ || !m_pm.GetRoot()) return;
    // Set before the notification, so messages handled during it cannot send windowinit a second
    // time.
    windowInitSent_ = true;
    m_pm.UpdateLayout();
    m_pm.SendNotify(m_pm.GetRoot(), L"windowinit");
}

LRESULT WindowImplBase::OnCreate() {
    // The whole window is client area: no system caption or frame.
    LONG_PTR style = ::GetWindowLongPtrW(hwnd_, GWL_STYLE);
    style &= ~(WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX);
    style |= WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    ::SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
    LONG_PTR exStyle = ::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
    exStyle &= ~(WS_EX_WINDOWEDGE | WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE);
    ::SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, exStyle);

    m_pm.Init(hwnd_);
    const CDuiString folder = GetSkinFolder();
    // Init comes first; a skin or layout that fails to load refuses creation.
    if (!m_pm.OpenSkin(GetResourceType(), folder.GetData(), GetResourceID())) return -1;
    const CDuiString file = GetSkinFile();
    if (!m_pm.LoadLayout(file.GetData(), this)) return -1;
    m_pm.AddNotifier(this);
    m_pm.AddMessageFilter(this);
    // The DPI is set before ScaleSize below uses it.
    m_pm.SetDpi(WindowDpi(hwnd_));

    const SIZE size = m_pm.ScaleSize(m_pm.GetInitSize());
    // A zero or negative initial size keeps the current size; both paths pass SWP_FRAMECHANGED so
    // the style changes above take effect.
    if (size.cx > 0 && size.cy > 0) {
        ::SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    } else {
        ::SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    // InitWindow runs after the shadow and region are set up for the final size.
    ResetShadow();
    OnSize();
    InitWindow();
    ::PostMessageW(hwnd_, windowInitMessage(), 0, 0);
    return 0;
}

LRESULT WindowImplBase::OnNcHitTest(LPARAM lParam) {
    // GET_X_LPARAM keeps the sign, which screen points left of or above the primary monitor need.
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(hwnd_, &pt);
    return m_pm.HitTest(pt);
}

void WindowImplBase::ResetShadow() {
    shadow_.reset();
    // Any old shadow goes first; a shadow size of 0 or less leaves none. Size, offset and corners
    // are scaled for the current DPI.
    if (m_pm.GetShadowSize() <= 0) return;
    const POINT offset = m_pm.GetShadowOffset();
    shadow_ = std::make_unique<ShadowWindow>(hwnd_, m_pm.ScaleValue(m_pm.GetShadowSize()),
                                             POINT{m_pm.ScaleValue(offset.x), m_pm.ScaleValue(offset.y)},
                                             m_pm.GetShadowColor(), m_pm.ScaleSize(m_pm.GetRoundCorner()));
}

void WindowImplBase::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
    const int dpi = LOWORD(wParam);  // the same along both axes
    // Zero or an unchanged DPI is ignored.
    if (dpi <= 0 || dpi == m_pm.GetDpi()) return;
    // The new DPI first: the size limits and the corners the move brings use it.
    m_pm.SetDpi(dpi);
    ResetShadow();
    if (const auto* suggested = reinterpret_cast<const RECT*>(lParam)) {
        ::SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    OnSize();
    if (shadow_) shadow_->Update();
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

void WindowImplBase::OnSize() {
    const SIZE corner = m_pm.ScaleSize(m_pm.GetRoundCorner());
    RECT window;
    ::GetWindowRect(hwnd_, &window);
    if (corner.cx > 0 || corner.cy > 0) {
        // A maximized window drops its region so it fills the screen; with no corners the region
        // is left alone.
        if (::IsZoomed(hwnd_)) {
            ::SetWindowRgn(hwnd_, nullptr, TRUE);
        } else {
            // The region runs to width + 1 and height + 1 because CreateRoundRectRgn leaves out
            // its right and bottom edges.
            HRGN region = ::CreateRoundRectRgn(0, 0, window.right - window.left + 1, window.bottom - window.top + 1,
                                               corner.cx, corner.cy);
            // On success the window owns the region.
            if (region && !::SetWindowRgn(hwnd_, region, TRUE)) ::DeleteObject(region);
        }
    }
    m_pm.NeedUpdate();
}

void WindowImplBase::OnGetMinMaxInfo(LPARAM lParam) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    const SIZE minSize = m_pm.ScaleSize(m_pm.GetMinInfo()), maxSize = m_pm.ScaleSize(m_pm.GetMaxInfo());
    // Only positive scaled limits replace the system's; 0 keeps its default.
    if (minSize.cx > 0) info->ptMinTrackSize.x = minSize.cx;
    if (minSize.cy > 0) info->ptMinTrackSize.y = minSize.cy;
    if (maxSize.cx > 0) info->ptMaxTrackSize.x = maxSize.cx;
    if (maxSize.cy > 0) info->ptMaxTrackSize.y = maxSize.cy;
}

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    switch (uMsg) {
        case WM_CREATE:
            return OnCreate();
        case WM_NCCALCSIZE:
            // No non-client area.
            return 0;
        case WM_NCACTIVATE:
            // TRUE without default drawing, except when minimized.
            return ::IsIconic(hwnd_) ? ::DefWindowProcW(hwnd_, uMsg, wParam, lParam) : TRUE;
        case WM_NCPAINT:
            return 0;
        case WM_NCHITTEST:
            return OnNcHitTest(lParam);
        case WM_GETMINMAXINFO:
            OnGetMinMaxInfo(lParam);
            return 0;
        case WM_DPICHANGED:
            OnDpiChanged(wParam, lParam);
            return 0;
        case WM_SIZE:
            OnSize();  // then the paint manager re-arranges too
            break;
        case WM_WINDOWPOSCHANGED:
            // The default handler runs first, then the shadow follows the new position.
            result = ::DefWindowProcW(hwnd_, uMsg, wParam, lParam);
            if (shadow_) shadow_->Update();
            return result;
        case WM_DESTROY:
            // The shadow goes while its owner still exists.
            shadow_.reset();
            break;
        case WM_PAINT:
            RaiseWindowInit();  // before the first paint, at the latest
            break;
        default:
            break;
    }
    // The registered id is only known at run time, so it cannot be a case label.
    if (uMsg == windowInitMessage()) {
        RaiseWindowInit();
        return 0;
    }
    // Then m_pm's pre-handler, the custom hook and m_pm's handler get the message in that order,
    // each able to stop it; DefWindowProcW gets the rest.
    if (m_pm.PreMessageHandler(uMsg, wParam, lParam, result)) return result;
    bool customHandled = false;
    result = HandleCustomMessage(uMsg, wParam, lParam, customHandled);
    if (customHandled) return result;
    if (m_pm.MessageHandler(uMsg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

}  // namespace uifw
