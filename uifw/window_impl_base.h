// WindowImplBase: a skinned window. On creation it reads its skin (where
// GetResourceType says), builds the control tree from GetSkinFile(), sizes
// itself from the layout's window attributes, drops the system caption and
// frame (the whole window is client area; the layout's caption area drags
// it), rounds its corners, adds its shadow, calls InitWindow, and raises
// "windowinit" once before the first paint. When the skin or the layout
// cannot be loaded, creation fails (Create returns null).
//
// Display scale: the window takes the DPI of its display at creation
// (WindowDpi) and scales the layout's size, minimum and maximum size, round
// corners and shadow by it, as the paint manager scales the controls and
// fonts. Moved to a display of another DPI (WM_DPICHANGED, for a per-monitor
// aware process: see EnableDpiAwareness), it takes the new DPI and the
// rectangle the system suggests, and arranges and paints itself anew.
//
// Message order: HandleMessage (the derived class sees every message first
// when it overrides it and calls this one for the rest) → the framework's
// window handling (creation, hit test, sizing, min/max size, closing) →
// HandleCustomMessage for everything else (WM_TIMER, posted WM_USER/WM_APP
// messages, …) → when not handled there, the paint manager (paint, mouse) →
// DefWindowProc.
//
// The derived class registers nothing itself: the window base is the
// paint manager's notifier and message filter. Override Notify to receive
// notifications (the default closes the window on a "click" from a control
// named "closebtn").
#pragma once

#include <memory>

#include "uifw/notify.h"
#include "uifw/paint_manager.h"
#include "uifw/window.h"

namespace uifw {

class ShadowWindow;

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    WindowImplBase();
    ~WindowImplBase() override;

    // The virtual slots added here, in this order (after those of CWindowWnd).
    virtual void InitWindow() {}
    virtual CDuiString GetSkinFolder() { return CDuiString(); }
    virtual CDuiString GetSkinFile() = 0;
    virtual UILIB_RESOURCETYPE GetResourceType() const { return UILIB_FILE; }
    virtual UINT GetResourceID() const { return 0; }
    // Messages the framework does not handle itself; set bHandled to stop
    // them there. Default: not handled.
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    void Notify(TNotifyUI& msg) override;

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    CControlUI* CreateControl(const wchar_t* /*pstrClass*/) override { return nullptr; }

    CPaintManagerUI& GetPaintManager() { return m_pm; }

protected:
    CPaintManagerUI m_pm;

private:
    LRESULT OnCreate();
    LRESULT OnNcHitTest(LPARAM lParam);
    void OnDpiChanged(WPARAM wParam, LPARAM lParam);
    void ResetShadow();
    void OnSize();
    void OnGetMinMaxInfo(LPARAM lParam);
    void RaiseWindowInit();

    std::unique_ptr<ShadowWindow> shadow_;
    bool windowInitSent_ = false;
};

}  // namespace uifw
