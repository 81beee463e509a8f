// The leaf controls: label, text, button, option, progress bar and a
// read-only edit field. See control.h for what every control shares.
#pragma once

#include "uifw/control.h"

namespace uifw {

// A text with alignment and inner text padding. Layout attributes: text,
// font, textcolor, disabledtextcolor, align (left|center|right), valign
// (top|center|bottom), textpadding "l,t,r,b", endellipsis, wordbreak.
class CLabelUI : public CControlUI {
public:
    const wchar_t* GetClass() const override { return L"Label"; }
    void SetTextStyle(UINT drawTextFlags);  // DT_* flags of DrawText
    UINT GetTextStyle() const { return textStyle_; }
    void SetTextPadding(RECT padding);
    RECT GetTextPadding() const { return textPadding_; }
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

protected:
    void PaintText(Canvas& canvas) override;
    virtual DWORD CurrentTextColor() const;

    UINT textStyle_ = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    RECT textPadding_ = {0, 0, 0, 0};
};

// A text the user may point at: unlike a label, presses on it stay client
// presses (they do not drag the window).
class CTextUI : public CLabelUI {
public:
    const wchar_t* GetClass() const override { return L"Text"; }
    bool WantsMouse(POINT) const override { return visible_; }
};

// A push button: normal/hot/pushed/disabled images (normalimage, hotimage,
// pushedimage, disabledimage), hottextcolor, pushedtextcolor. Raises "click"
// for a completed mouse press, and for Space or Enter while it has the focus.
class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    const wchar_t* GetClass() const override { return L"Button"; }
    void SetNormalImage(const wchar_t* image) {
        normalImage_ = image;
        Invalidate();
    }
    void SetHotImage(const wchar_t* image) {
        hotImage_ = image;
        Invalidate();
    }
    void SetPushedImage(const wchar_t* image) {
        pushedImage_ = image;
        Invalidate();
    }
    void SetDisabledImage(const wchar_t* image) {
        disabledImage_ = image;
        Invalidate();
    }
    void SetHotTextColor(DWORD argb) {
        hotTextColor_ = argb;
        Invalidate();
    }
    void SetPushedTextColor(DWORD argb) {
        pushedTextColor_ = argb;
        Invalidate();
    }
    void SetEnabled(bool enabled = true) override;
    void SetVisible(bool visible = true) override;
    // What a completed press does: raise "click".
    virtual void Activate();

    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    bool WantsMouse(POINT pt) const override;
    bool WantsFocus() const override { return true; }
    void DoEvent(TEventUI& event) override;

protected:
    void PaintStatusImage(Canvas& canvas) override;
    DWORD CurrentTextColor() const override;

    CDuiString normalImage_, hotImage_, pushedImage_, disabledImage_;
    DWORD hotTextColor_ = 0;
    DWORD pushedTextColor_ = 0;
    bool hot_ = false;
    bool pushed_ = false;  // pressed and the mouse is over it
    bool captured_ = false;
};

// A check box: the button images when unselected, selectedimage (and
// selectedhotimage) when selected; attribute selected="true|false".
// Clicking, or Space while it has the focus, toggles the selection (Enter is
// left to the window's default button).
class COptionUI : public CButtonUI {
public:
    const wchar_t* GetClass() const override { return L"Option"; }
    // Changes the selection; when it changed and notify is true, raises
    // "selectchanged" at once (synchronously).
    void Selected(bool selected, bool notify = true);
    bool IsSelected() const { return selected_; }
    void SetSelectedImage(const wchar_t* image) {
        selectedImage_ = image;
        Invalidate();
    }
    void Activate() override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void DoEvent(TEventUI& event) override;

protected:
    void PaintStatusImage(Canvas& canvas) override;

    CDuiString selectedImage_, selectedHotImage_;
    bool selected_ = false;
};

// A horizontal progress bar: the background (bkcolor/bkimage), then foreimage
// stretched over the filled part, then the text centred on top (in
// foretextcolor where it lies over the filled part, when set). Range
// min..max (default 0..100); value is clamped to it.
class CProgressUI : public CLabelUI {
public:
    CProgressUI();
    const wchar_t* GetClass() const override { return L"Progress"; }
    int GetValue() const { return value_; }
    void SetValue(int value);
    int GetMinValue() const { return min_; }
    void SetMinValue(int value);
    int GetMaxValue() const { return max_; }
    void SetMaxValue(int value);
    void SetForeImage(const wchar_t* image) {
        foreImage_ = image;
        Invalidate();
    }
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

protected:
    void PaintStatusImage(Canvas& canvas) override;
    void PaintText(Canvas& canvas) override;
    LONG FilledWidth() const;

    CDuiString foreImage_;
    DWORD foreTextColor_ = 0;
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
};

// A single-line field showing a text over its background image (edit.png).
// Read-only: the user cannot type into it; the window sets its text. It takes
// the focus, so that the keyboard (and a screen reader) can reach its text.
class CEditUI : public CLabelUI {
public:
    CEditUI();
    const wchar_t* GetClass() const override { return L"Edit"; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool IsReadOnly() const { return readOnly_; }
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    bool WantsMouse(POINT pt) const override;
    bool WantsFocus() const override { return true; }

private:
    bool readOnly_ = true;
};

}  // namespace uifw
