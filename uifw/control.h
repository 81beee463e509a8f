// CControlUI: the base of every control in a window's layout tree.
//
// A control has a name (from the layout), a text, visibility, enabled state,
// a position rectangle in client coordinates of its window, a background
// (colour and/or image) and a border. Its wished geometry (fixed width and
// height, outer padding, or a float position inside its parent) is read by
// the layout of its parent container, which sets its position.
//
// Image strings: either a bare file name of the skin ("edit.png") or
// "file='setup.webp' source='l,t,r,b' dest='l,t,r,b' corner='l,t,r,b'":
// source is the part of the image to draw, dest the part of the control to
// draw it into (default the whole control), corner the fixed borders kept
// unscaled when the image is stretched. A missing or undecodable image draws
// nothing.
//
// Colours are 0xAARRGGBB ("#FFEE0000" in the layout); alpha 0 means unset.
//
// Sizes, positions, paddings, source and corner rectangles are in layout
// units (96-DPI pixels); the window paints them at its DPI (dpi.h).
//
// Controls belong to their parent; the root belongs to the CPaintManagerUI.
// All calls must be made on the window's UI thread.
#pragma once

#include <windows.h>

#include "uifw/ui_string.h"

namespace uifw {

class CPaintManagerUI;
class Canvas;

// Mouse and keyboard input delivered to a control by its window.
enum class UiEventType { MouseEnter, MouseLeave, ButtonDown, ButtonUp, MouseMove, DoubleClick, ScrollWheel, KeyDown };

struct TEventUI {
    UiEventType type = UiEventType::MouseMove;
    POINT ptMouse = {0, 0};  // client coordinates (layout units)
    int wheelDelta = 0;      // ScrollWheel: positive away from the user
    UINT key = 0;            // KeyDown: the virtual key, to the focused control
    bool handled = false;    // KeyDown: set by a control that used the key
};

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // The element name of this kind in the layout ("Control", "Label", ...).
    virtual const wchar_t* GetClass() const { return L"Control"; }

    const CDuiString& GetName() const { return name_; }
    void SetName(const wchar_t* name) { name_ = name; }

    virtual CDuiString GetText() const { return text_; }
    virtual void SetText(const wchar_t* text);

    bool IsVisible() const { return visible_; }
    virtual void SetVisible(bool visible = true);
    // Visible and on screen: every parent visible too, and showing it (a tab
    // layout shows only its selected page).
    bool IsShown() const;
    bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled = true);

    // What screen readers call a control without a text (attribute tooltip);
    // for an edit field, the name of the field. Not shown on screen.
    const CDuiString& GetToolTip() const { return toolTip_; }
    void SetToolTip(const wchar_t* text) { toolTip_ = text; }

    // Position in client coordinates, in layout units (dpi.h), valid once the
    // window has arranged its layout (after "windowinit" at the latest).
    // SetPos moves the control; a
    // float control keeps the new place (relative to its parent) and size
    // across later layout passes, other controls until the next pass.
    const RECT& GetPos() const { return pos_; }
    virtual void SetPos(RECT rc);

    void SetBkImage(const wchar_t* image);
    const CDuiString& GetBkImage() const { return bkImage_; }
    void SetBkColor(DWORD argb);
    DWORD GetBkColor() const { return bkColor_; }
    void SetBorderColor(DWORD argb);
    void SetBorderSize(int size);
    void SetTextColor(DWORD argb);
    DWORD GetTextColor() const { return textColor_; }
    void SetDisabledTextColor(DWORD argb);
    void SetFont(int index);  // index into the layout's fonts; -1 = default font
    int GetFont() const { return font_; }

    // Wished geometry, read by the parent's layout.
    int GetFixedWidth() const { return fixedWidth_; }  // 0 = share the free space
    void SetFixedWidth(int width);
    int GetFixedHeight() const { return fixedHeight_; }
    void SetFixedHeight(int height);
    RECT GetPadding() const { return padding_; }  // outer margin in the parent's flow
    void SetPadding(RECT padding);
    bool IsFloat() const { return float_; }
    POINT GetFloatPos() const { return floatPos_; }  // relative to the parent's top-left
    void SetFloatPos(POINT pt);                      // makes the control float

    // Applies one layout attribute; unknown names are ignored.
    virtual void SetAttribute(const wchar_t* name, const wchar_t* value);

    CControlUI* GetParent() const { return parent_; }
    CPaintManagerUI* GetManager() const { return manager_; }

    void Invalidate();  // repaint this control's rectangle
    void NeedUpdate();  // re-arrange the window's layout before the next paint

    // --- used by the framework and by control implementations -------------
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent);
    // Deepest visible control under the point, or null.
    virtual CControlUI* FindControlAt(POINT pt);
    // First control of the subtree with that name (with case), or null.
    virtual CControlUI* FindControlByName(const wchar_t* name);
    // Height the control wants for the given width (layouts use it for
    // controls without a fixed height; 0 = share the free space).
    virtual SIZE EstimateSize(SIZE available);
    // Presses on it stay client presses (not a window drag).
    virtual bool WantsMouse(POINT pt) const;
    // Takes the keyboard focus (when shown and enabled).
    virtual bool WantsFocus() const { return false; }
    // Whether this (container) shows that child of its own; true for others.
    virtual bool ShowsChild(const CControlUI* /*child*/) const { return true; }
    virtual void DoEvent(TEventUI& event);
    virtual void DoPaint(Canvas& canvas, const RECT& clip);

protected:
    virtual void PaintBkColor(Canvas& canvas);
    virtual void PaintBkImage(Canvas& canvas);
    virtual void PaintStatusImage(Canvas&) {}
    virtual void PaintText(Canvas&) {}
    virtual void PaintBorder(Canvas& canvas);
    // Draws an image string into the control; false when nothing was drawn.
    bool DrawImage(Canvas& canvas, const CDuiString& image);

    CPaintManagerUI* manager_ = nullptr;
    CControlUI* parent_ = nullptr;
    CDuiString name_;
    CDuiString text_;
    CDuiString bkImage_;
    CDuiString toolTip_;
    RECT pos_ = {0, 0, 0, 0};
    RECT padding_ = {0, 0, 0, 0};
    POINT floatPos_ = {0, 0};
    int fixedWidth_ = 0;
    int fixedHeight_ = 0;
    int font_ = -1;
    int borderSize_ = 0;
    DWORD bkColor_ = 0;
    DWORD borderColor_ = 0;
    DWORD textColor_ = 0;
    DWORD disabledTextColor_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool float_ = false;
};

}  // namespace uifw
