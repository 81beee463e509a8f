// Notifications from controls to the window, and the small interfaces the
// window base brings along.
//
// Notification types raised by the framework (TNotifyUI::sType):
//   "windowinit"    once, after the window is created and its layout is
//                   arranged, before the first paint; pSender is the root.
//   "click"         a button or option was pressed and released over itself
//                   while enabled; pSender is the control (its name says which).
//   "selectchanged" an option's selection changed (by the user or by
//                   COptionUI::Selected); raised before that click's "click".
// Notifications are delivered synchronously on the UI thread, in the order
// raised, to every notifier registered with the window's CPaintManagerUI.
#pragma once

#include <windows.h>

#include "uifw/ui_string.h"

namespace uifw {

class CControlUI;

struct TNotifyUI {
    CDuiString sType;
    CDuiString sVirtualWnd;  // always empty: no virtual windows here
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse = {0, 0};  // client coordinates of the mouse when raised
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual void Notify(TNotifyUI& msg) = 0;

protected:
    ~INotifyUI() = default;
};

// Sees every window message before the framework's own handling; set bHandled
// to stop it there (the returned value is then the message's result).
class IMessageFilterUI {
public:
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;

protected:
    ~IMessageFilterUI() = default;
};

// Asked by the layout loader for an element name it does not know; return a
// new control (the tree takes ownership) or null to skip the element.
class IDialogBuilderCallback {
public:
    virtual CControlUI* CreateControl(const wchar_t* pstrClass) = 0;

protected:
    ~IDialogBuilderCallback() = default;
};

// Base for classes that receive notifications; carries no state of its own.
class CNotifyPump {
public:
    virtual ~CNotifyPump() = default;
};

}  // namespace uifw
