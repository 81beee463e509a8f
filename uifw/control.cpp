/*
 * Implements the base control. Setters store a value, then either repaint the control's own
 * rectangle (Invalidate) or ask the manager to re-arrange the layout (NeedUpdate); text and
 * enabled changes also raise accessibility events. DoPaint clips to the control and calls the
 * paint hooks in a fixed order, which subclasses override. SetAttribute maps layout attribute
 * names onto the setters, and DrawImage turns an image string into a Canvas::DrawImage call.
 * Without a manager, changes are only stored.
 */
#include "uifw/control.h"

#include <cwchar>

#include "uifw/attribute_values.h"
#include "uifw/canvas.h"
#include "uifw/image_decoder.h"
#include "uifw/paint_manager.h"

namespace uifw {

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    // A control never attached to a manager skips reporting its removal.
    if (manager_) manager_->RemovedControl(this);
}

void CControlUI::SetText(const wchar_t* text) {
    // Comparing first means setting the same text raises no repaint and no name-change event.
    const CDuiString next(text);
    if (next == text_) return;
    text_ = next;
    Invalidate();
    if (manager_) manager_->AccessibleEvent(this, EVENT_OBJECT_NAMECHANGE);
}

void CControlUI::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    NeedUpdate();
}

bool CControlUI::IsShown() const {
    // Walks up the parent chain. A button on an unselected tab page is not shown: the page is
    // visible, but the tab layout's ShowsChild(page) is false.
    for (const CControlUI* control = this; control; control = control->parent_) {
        if (!control->visible_) return false;
        if (control->parent_ && !control->parent_->ShowsChild(control)) return false;
    }
    return true;
}

void CControlUI::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Invalidate();
    if (manager_) manager_->AccessibleEvent(this, EVENT_OBJECT_STATECHANGE);
}

void CControlUI::SetPos(RECT rc) {
    // An inverted rectangle is collapsed to zero width or height: {10,0,5,20} becomes
    // {10,0,10,20}.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    const RECT old = pos_;
    // With a parent at left 100 and rc.left 130, floatPos_.x becomes 30. The size becomes the
    // fixed size, so the next layout pass puts the control back here. A control without a parent
    // only changes pos_.
    if (float_ && parent_) {
        // Keep the new place across later layout passes.
        const RECT& parentPos = parent_->GetPos();
        floatPos_ = {rc.left - parentPos.left, rc.top - parentPos.top};
        fixedWidth_ = rc.right - rc.left;
        fixedHeight_ = rc.bottom - rc.top;
    }
    pos_ = rc;
    // Both the vacated and the new area are repainted; an unchanged rectangle repaints nothing.
    if (manager_ && !::EqualRect(&old, &rc)) {
        manager_->Invalidate(old);
        manager_->Invalidate(rc);
    }
}

void CControlUI::SetBkImage(const wchar_t* image) {
    bkImage_ = image;
    Invalidate();
}

void CControlUI::SetBkColor(DWORD argb) {
    bkColor_ = argb;
    Invalidate();
}

void CControlUI::SetBorderColor(DWORD argb) {
    borderColor_ = argb;
    Invalidate();
}

void CControlUI::SetBorderSize(int size) {
    // A negative size is clamped to 0, which PaintBorder treats as no border.
    borderSize_ = size < 0 ? 0 : size;
    Invalidate();
}

void CControlUI::SetTextColor(DWORD argb) {
    textColor_ = argb;
    Invalidate();
}

void CControlUI::SetDisabledTextColor(DWORD argb) {
    disabledTextColor_ = argb;
    Invalidate();
}

void CControlUI::SetFont(int index) {
    font_ = index;
    Invalidate();
}

void CControlUI::SetFixedWidth(int width) {
    fixedWidth_ = width < 0 ? 0 : width;
    NeedUpdate();
}

void CControlUI::SetFixedHeight(int height) {
    fixedHeight_ = height < 0 ? 0 : height;
    NeedUpdate();
}

void CControlUI::SetPadding(RECT padding) {
    padding_ = padding;
    NeedUpdate();
}

void CControlUI::SetFloatPos(POINT pt) {
    float_ = true;
    floatPos_ = pt;
    NeedUpdate();
}

void CControlUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    // A null name or value does nothing. Subclasses check their own names first and pass the rest
    // here.
    if (!name || !value) return;
    const std::wstring n(name);
    if (n == L"name") {
        SetName(value);
    } else if (n == L"text") {
        SetText(value);
    } else if (n == L"width") {
        SetFixedWidth(ParseInt(value));
    } else if (n == L"height") {
        SetFixedHeight(ParseInt(value));
    } else if (n == L"padding") {
        SetPadding(ParseRect(value));
    } else if (n == L"float") {
        SetFloatPos(ParsePoint(value));
    } else if (n == L"bkcolor") {
        SetBkColor(ParseColor(value));
    } else if (n == L"bkimage") {
        SetBkImage(value);
    } else if (n == L"bordercolor") {
        SetBorderColor(ParseColor(value));
    } else if (n == L"bordersize") {
        SetBorderSize(ParseInt(value));
    } else if (n == L"textcolor") {
        SetTextColor(ParseColor(value));
    } else if (n == L"disabledtextcolor") {
        SetDisabledTextColor(ParseColor(value));
    } else if (n == L"font") {
        SetFont(ParseInt(value));
    } else if (n == L"visible") {
        SetVisible(ParseBool(value));
    } else if (n == L"enabled") {
        SetEnabled(ParseBool(value));
    } else if (n == L"tooltip") {
        SetToolTip(value);
    }
}

void CControlUI::Invalidate() {
    // Only this control's own visible flag is checked, not its parents'.
    if (manager_ && visible_) manager_->Invalidate(pos_);
}

void CControlUI::NeedUpdate() {
    if (manager_) manager_->NeedUpdate();
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
    // Only stores the pointers; nothing is repainted or laid out.
    manager_ = manager;
    parent_ = parent;
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
    // The base control has no children, so the result is itself or null. PtInRect excludes the
    // right and bottom edges.
    return visible_ && ::PtInRect(&pos_, pt) ? this : nullptr;
}

CControlUI* CControlUI::FindControlByName(const wchar_t* name) {
    return name && name_ == name ? this : nullptr;
}

SIZE CControlUI::EstimateSize(SIZE) {
    // The available size is ignored; a 0 in either field asks for a share of the free space.
    return {fixedWidth_, fixedHeight_};
}

bool CControlUI::WantsMouse(POINT) const {
    return false;
}

void CControlUI::DoEvent(TEventUI&) {}

void CControlUI::DoPaint(Canvas& canvas, const RECT& clip) {
    RECT visible;
    // The control's own clip keeps every hook inside pos_. Text is painted over the images and the
    // border last; each PushClip needs its PopClip.
    if (!::IntersectRect(&visible, &pos_, &clip)) return;
    canvas.PushClip(pos_);
    PaintBkColor(canvas);
    PaintBkImage(canvas);
    PaintStatusImage(canvas);
    PaintText(canvas);
    PaintBorder(canvas);
    canvas.PopClip();
}

void CControlUI::PaintBkColor(Canvas& canvas) {
    // Alpha 0 means unset, so no fill is made.
    if (bkColor_ >> 24) canvas.FillRect(pos_, bkColor_);
}

void CControlUI::PaintBkImage(Canvas& canvas) {
    if (!bkImage_.IsEmpty()) DrawImage(canvas, bkImage_);
}

void CControlUI::PaintBorder(Canvas& canvas) {
    if (borderSize_ > 0 && (borderColor_ >> 24)) canvas.FrameRect(pos_, borderColor_, borderSize_);
}

bool CControlUI::DrawImage(Canvas& canvas, const CDuiString& image) {
    // A false result (empty string, no manager, or an image the manager cannot give) lets callers
    // such as the button fall back to another image.
    if (!manager_ || image.IsEmpty()) return false;
    const ImageSpec spec = ParseImageSpec(image.GetData());
    const ImageData* data = manager_->GetImage(spec.file.c_str());
    if (!data) return false;
    RECT dest = pos_;
    // dest is relative to the control's top-left: pos_ {100,50,...} and dest '2,2,18,18' give
    // {102,52,118,68}.
    if (spec.hasDest) {
        dest = {pos_.left + spec.dest.left, pos_.top + spec.dest.top, pos_.left + spec.dest.right,
                pos_.top + spec.dest.bottom};
    }
    canvas.DrawImage(*data, spec.source, dest, spec.corner, spec.fade);
    return true;
}

}  // namespace uifw
