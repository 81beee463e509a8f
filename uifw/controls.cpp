/*
 * Implements the leaf controls on top of CControlUI. A label draws its text into its padded
 * rectangle with DrawText flags. A button tracks hot, pushed and captured state from DoEvent,
 * picks its image and text colour from that state, and raises "click" in Activate. An option
 * toggles its selection in Activate before the click. A progress bar clamps its value and splits
 * both the fore image and a two-colour text at the filled width by clipping. An edit field only
 * sets defaults and a read-only flag.
 */
#include "uifw/controls.h"

#include <string>

#include "uifw/attribute_values.h"
#include "uifw/canvas.h"
#include "uifw/paint_manager.h"

namespace uifw {

// --- CLabelUI ----------------------------------------------------------------

void CLabelUI::SetTextStyle(UINT drawTextFlags) {
    // Replaces every flag at once, unlike the attributes, which change only their own bits.
    textStyle_ = drawTextFlags;
    Invalidate();
}

void CLabelUI::SetTextPadding(RECT padding) {
    textPadding_ = padding;
    Invalidate();
}

void CLabelUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (!name || !value) return;
    const std::wstring n(name), v(value);
    if (n == L"align") {
        // All three horizontal bits are cleared before one is set. Any value other than center or
        // right gives DT_LEFT, and any valign other than top or bottom gives DT_VCENTER.
        textStyle_ &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
        textStyle_ |= v == L"center" ? DT_CENTER : (v == L"right" ? DT_RIGHT : DT_LEFT);
    } else if (n == L"valign") {
        textStyle_ &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
        textStyle_ |= v == L"top" ? DT_TOP : (v == L"bottom" ? DT_BOTTOM : DT_VCENTER);
    } else if (n == L"textpadding") {
        SetTextPadding(ParseRect(value));
    } else if (n == L"endellipsis") {
        // Only the ellipsis bit changes; the other flags are kept.
        if (ParseBool(value))
            textStyle_ |= DT_END_ELLIPSIS;
        else
            textStyle_ &= ~DT_END_ELLIPSIS;
    } else if (n == L"wordbreak") {
        // The two flags are switched together, so exactly one of DT_WORDBREAK and DT_SINGLELINE
        // stays set.
        if (ParseBool(value)) {
            textStyle_ |= DT_WORDBREAK;
            textStyle_ &= ~DT_SINGLELINE;
        } else {
            textStyle_ &= ~DT_WORDBREAK;
            textStyle_ |= DT_SINGLELINE;
        }
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

DWORD CLabelUI::CurrentTextColor() const {
    // The disabled colour applies only when the control is disabled and that colour's alpha is
    // nonzero. Otherwise textColor_ is used, or 0xFF333333 when it is unset.
    if (!enabled_ && (disabledTextColor_ >> 24)) return disabledTextColor_;
    return (textColor_ >> 24) ? textColor_ : 0xFF333333;
}

void CLabelUI::PaintText(Canvas& canvas) {
    if (text_.IsEmpty() || !manager_) return;
    // pos_ {0,0,100,30} with textPadding_ {6,0,6,0} gives {6,0,94,30}.
    const RECT rc = {pos_.left + textPadding_.left, pos_.top + textPadding_.top, pos_.right - textPadding_.right,
                     pos_.bottom - textPadding_.bottom};
    canvas.DrawText(text_.GetData(), text_.GetLength(), rc, manager_->GetFont(font_), CurrentTextColor(), textStyle_);
}

// --- CButtonUI ---------------------------------------------------------------

CButtonUI::CButtonUI() {
    textStyle_ = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

void CButtonUI::SetEnabled(bool enabled) {
    // A hidden or disabled button drops its hot and pushed state, so it is not drawn highlighted
    // when it comes back.
    if (!enabled) hot_ = pushed_ = false;
    CLabelUI::SetEnabled(enabled);
}

void CButtonUI::SetVisible(bool visible) {
    if (!visible) hot_ = pushed_ = false;
    CLabelUI::SetVisible(visible);
}

void CButtonUI::Activate() {
    if (manager_) manager_->SendNotify(this, L"click");
}

void CButtonUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (!name || !value) return;
    const std::wstring n(name);
    if (n == L"normalimage") {
        SetNormalImage(value);
    } else if (n == L"hotimage") {
        SetHotImage(value);
    } else if (n == L"pushedimage") {
        SetPushedImage(value);
    } else if (n == L"disabledimage") {
        SetDisabledImage(value);
    } else if (n == L"hottextcolor") {
        SetHotTextColor(ParseColor(value));
    } else if (n == L"pushedtextcolor") {
        SetPushedTextColor(ParseColor(value));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

bool CButtonUI::WantsMouse(POINT) const {
    return visible_;
}

void CButtonUI::DoEvent(TEventUI& event) {
    switch (event.type) {
        case UiEventType::KeyDown:
            // handled is set before Activate, because after Activate this object may no longer
            // exist.
            if (enabled_ && (event.key == VK_SPACE || event.key == VK_RETURN)) {
                event.handled = true;
                Activate();  // may change or delete the window: last
            }
            break;
        case UiEventType::MouseEnter:
            // A disabled button is not highlighted on enter, but MouseLeave clears hot_ in every
            // state.
            if (enabled_) {
                hot_ = true;
                Invalidate();
            }
            break;
        case UiEventType::MouseLeave:
            hot_ = false;
            Invalidate();
            break;
        case UiEventType::ButtonDown:
        case UiEventType::DoubleClick:
            if (enabled_) {
                // The capture makes the following moves and the release come to this button, even
                // outside its rectangle.
                captured_ = pushed_ = true;
                if (manager_) manager_->SetCapture(this);
                Invalidate();
            }
            break;
        case UiEventType::MouseMove:
            if (captured_) {
                // While captured, pushed_ follows the pointer: leaving un-presses, coming back
                // presses again. A repaint happens only on a change.
                const bool over = ::PtInRect(&pos_, event.ptMouse) != FALSE;
                if (over != pushed_) {
                    pushed_ = over;
                    Invalidate();
                }
            }
            break;
        case UiEventType::ButtonUp:
            if (captured_) {
                captured_ = false;
                // Activation needs a release inside, while still pushed and enabled. State is
                // reset and the capture released before Activate.
                const bool activate = pushed_ && enabled_ && ::PtInRect(&pos_, event.ptMouse);
                pushed_ = false;
                if (manager_) manager_->SetCapture(nullptr);
                Invalidate();
                if (activate) Activate();  // may change or delete the window: last
            }
            break;
        default:
            break;
    }
}

void CButtonUI::PaintStatusImage(Canvas& canvas) {
    // Fallbacks: disabled goes to disabledImage_; pushed tries pushedImage_, then hotImage_; hot
    // tries hotImage_. Every case ends at normalImage_ when nothing was drawn.
    if (!enabled_) {
        if (DrawImage(canvas, disabledImage_)) return;
    } else if (pushed_) {
        if (DrawImage(canvas, pushedImage_)) return;
        if (DrawImage(canvas, hotImage_)) return;
    } else if (hot_) {
        if (DrawImage(canvas, hotImage_)) return;
    }
    DrawImage(canvas, normalImage_);
}

DWORD CButtonUI::CurrentTextColor() const {
    // The pushed colour wins. Next comes the hot colour, which also covers a pushed button without
    // a pushed colour; then the label's colour.
    if (enabled_ && pushed_ && (pushedTextColor_ >> 24)) return pushedTextColor_;
    if (enabled_ && (hot_ || pushed_) && (hotTextColor_ >> 24)) return hotTextColor_;
    return CLabelUI::CurrentTextColor();
}

// --- COptionUI ---------------------------------------------------------------

void COptionUI::Selected(bool selected, bool notify) {
    if (selected_ == selected) return;
    // The notification comes last, after the state, the repaint and the accessibility event are
    // done.
    selected_ = selected;
    Invalidate();
    if (manager_) manager_->AccessibleEvent(this, EVENT_OBJECT_STATECHANGE);
    if (notify && manager_) manager_->SendNotify(this, L"selectchanged");
}

void COptionUI::DoEvent(TEventUI& event) {
    // Returns without setting handled, so Enter reaches the default button.
    if (event.type == UiEventType::KeyDown && event.key == VK_RETURN) return;  // the default button's
    CButtonUI::DoEvent(event);
}

void COptionUI::Activate() {
    // The selection toggles first, so "selectchanged" and then "click" are raised, both seeing the
    // new state.
    Selected(!selected_);
    CButtonUI::Activate();
}

void COptionUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (!name || !value) return;
    const std::wstring n(name);
    if (n == L"selected") {
        // The layout sets the initial selection without raising "selectchanged".
        Selected(ParseBool(value), false);
    } else if (n == L"selectedimage") {
        SetSelectedImage(value);
    } else if (n == L"selectedhotimage") {
        // Stored without Invalidate, unlike the other image setters.
        selectedHotImage_ = value;
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

void COptionUI::PaintStatusImage(Canvas& canvas) {
    if (selected_) {
        // The selected-hot image is used only while hot or pushed and enabled. Otherwise
        // selectedImage_ is drawn; when neither draws, the button images are used.
        if ((hot_ || pushed_) && enabled_ && DrawImage(canvas, selectedHotImage_)) return;
        if (DrawImage(canvas, selectedImage_)) return;
    }
    CButtonUI::PaintStatusImage(canvas);
}

// --- CProgressUI -------------------------------------------------------------

CProgressUI::CProgressUI() {
    textStyle_ = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

void CProgressUI::SetValue(int value) {
    // With range 0..100, SetValue(150) stores 100 and SetValue(-5) stores 0.
    if (value < min_) value = min_;
    if (value > max_) value = max_;
    if (value == value_) return;
    value_ = value;
    Invalidate();
    if (manager_) manager_->AccessibleEvent(this, EVENT_OBJECT_VALUECHANGE);
}

void CProgressUI::SetMinValue(int value) {
    // A new min above max drags max up with it: with 0..100 and value 50, SetMinValue(120) gives
    // 120..120 and value 120. The extra Invalidate repaints when SetValue returned early.
    min_ = value;
    if (max_ < min_) max_ = min_;
    SetValue(value_);
    Invalidate();
}

void CProgressUI::SetMaxValue(int value) {
    max_ = value;
    if (min_ > max_) min_ = max_;
    SetValue(value_);
    Invalidate();
}

void CProgressUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (!name || !value) return;
    const std::wstring n(name);
    if (n == L"foreimage") {
        SetForeImage(value);
    } else if (n == L"min") {
        SetMinValue(ParseInt(value));
    } else if (n == L"max") {
        SetMaxValue(ParseInt(value));
    } else if (n == L"value") {
        SetValue(ParseInt(value));
    } else if (n == L"foretextcolor") {
        foreTextColor_ = ParseColor(value);
        Invalidate();
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

LONG CProgressUI::FilledWidth() const {
    // An empty range, or a value at min, gives 0. The product is taken in 64 bits: width 200,
    // range 0..100 and value 25 give 200*25/100 = 50.
    if (max_ <= min_ || value_ <= min_) return 0;
    const LONG width = pos_.right - pos_.left;
    return static_cast<LONG>(static_cast<int64_t>(width) * (value_ - min_) / (max_ - min_));
}

void CProgressUI::PaintStatusImage(Canvas& canvas) {
    const LONG filled = FilledWidth();
    if (foreImage_.IsEmpty() || filled <= 0 || !manager_) return;
    // Draw the fore image over the filled part only, stretched to it.
    const RECT saved = pos_;
    // pos_ is shrunk for the DrawImage call so the image stretches into the filled part only, and
    // the clip crops it. pos_ is restored before PopClip.
    canvas.PushClip({pos_.left, pos_.top, pos_.left + filled, pos_.bottom});
    pos_.right = pos_.left + filled;
    DrawImage(canvas, foreImage_);
    pos_ = saved;
    canvas.PopClip();
}

void CProgressUI::PaintText(Canvas& canvas) {
    const LONG split = pos_.left + FilledWidth();
    // A single pass is made when no fore text colour is set or nothing is filled.
    if (!(foreTextColor_ >> 24) || split <= pos_.left) {
        CLabelUI::PaintText(canvas);
        return;
    }
    // Two passes: the text over the filled part in its own colour.
    canvas.PushClip({split, pos_.top, pos_.right, pos_.bottom});
    CLabelUI::PaintText(canvas);
    canvas.PopClip();
    const DWORD normal = textColor_;
    textColor_ = foreTextColor_;
    canvas.PushClip({pos_.left, pos_.top, split, pos_.bottom});
    CLabelUI::PaintText(canvas);
    canvas.PopClip();
    textColor_ = normal;
}

// --- CEditUI -----------------------------------------------------------------

CEditUI::CEditUI() {
    // The edit field gets 6 layout units of text padding left and right, and an ellipsis for long
    // text.
    textPadding_ = {6, 0, 6, 0};
    textStyle_ = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
}

void CEditUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (!name || !value) return;
    // Only readonly is handled here; the rest go to the label.
    if (std::wstring(name) == L"readonly") {
        SetReadOnly(ParseBool(value));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

bool CEditUI::WantsMouse(POINT) const {
    // While visible, presses on the field stay client presses and do not drag the window.
    return visible_;
}

}  // namespace uifw
