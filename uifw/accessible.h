// Screen readers (Microsoft Active Accessibility) for a skinned window.
//
// The controls are drawn, not windows, so the window's client area answers
// WM_GETOBJECT (OBJID_CLIENT) with one IAccessible whose children are the
// controls, as simple elements with child ids 1..N: every label, text,
// button, option, progress bar, edit field and text view of the layout, in
// the layout's order (layouts and plain controls are left out). Hidden ones
// are included with STATE_SYSTEM_INVISIBLE, so a control keeps its id for the
// window's life. Questions about the client area itself go to the system's
// standard object for it (oleacc's CreateStdAccessibleObject).
//
//   role    option: check box; button: push button; progress bar; edit field
//           and text view: editable text; label: static text (a graphic when
//           it has only an image)
//   name    the text; the tooltip attribute for controls without one (and for
//           edit fields and text views, whose text is their value)
//   value   progress bar: "45%"; edit field and text view: the text
//   state   focused, focusable, checked, unavailable (disabled), invisible,
//           read-only, default (the window's default button)
//   action  buttons press, options toggle (carried out after the call returns)
//
// Changes are announced with NotifyWinEvent: focus, state (enabled, checked),
// name (text) and value (progress).
//
// oleacc.dll is loaded from System32 at run time, on the first request; a
// system without it answers nothing (the window then gets the default).
// Everything runs on the window's UI thread (its single-threaded apartment:
// calls from other processes arrive through its message loop).
#pragma once

#include <windows.h>

#include <vector>

namespace uifw {

class CControlUI;
class CPaintManagerUI;

class WindowAccessibility {
public:
    explicit WindowAccessibility(CPaintManagerUI& manager);
    // Cuts off clients still holding the window's object.
    ~WindowAccessibility();
    WindowAccessibility(const WindowAccessibility&) = delete;
    WindowAccessibility& operator=(const WindowAccessibility&) = delete;

    // The result for WM_GETOBJECT(OBJID_CLIENT) with this wParam; 0 when it
    // cannot be given (let DefWindowProc answer).
    LRESULT Answer(WPARAM wParam);

private:
    class ClientObject;
    ClientObject* object_ = nullptr;
};

// The controls screen readers see below root, in layout order: the child id
// of controls[i] is i + 1.
std::vector<CControlUI*> AccessibleControls(CControlUI* root);
// The MSAA role of a control (ROLE_SYSTEM_*); 0 for controls left out.
DWORD AccessibleRole(const CControlUI* control);

// Raises the WinEvent (EVENT_OBJECT_*) for a control of the window; nothing
// for a control screen readers do not see.
void NotifyAccessibleEvent(HWND window, CControlUI* root, CControlUI* control, DWORD event);

// The message an accessible default action is posted as (WPARAM: child id),
// and its handling: presses that control when it is still shown and enabled.
UINT AccessibleActionMessage();
void CarryOutAccessibleAction(CControlUI* root, WPARAM childId);

}  // namespace uifw
