// CRichEditUI: a read-only, multi-line text view with word wrapping and a
// vertical scroll bar drawn from the skin images scrolltop.png (up arrow),
// scrollbottom.png (down arrow), scrollbk.png (track) and scrollthum.png
// (thumb). The view scrolls with the mouse wheel, by dragging the thumb,
// by clicking the arrows (one line) and the track (one page), and with the
// keys while it has the focus (Up/Down a line, Page Up/Down a page, Home/End).
// Layout attributes: those of a label plus vscrollbar="true|false" and
// scrollbarwidth (default 10); multiline and readonly are accepted (the view
// is always both).
#pragma once

#include <string>
#include <vector>

#include "uifw/controls.h"

namespace uifw {

class CRichEditUI : public CLabelUI {
public:
    CRichEditUI();
    const wchar_t* GetClass() const override { return L"RichEdit"; }

    void SetText(const wchar_t* text) override;  // also scrolls back to the top
    void SetPos(RECT rc) override;

    // Scrolling, in pixels from the top of the text.
    int GetScrollPos() const { return scrollPos_; }
    int GetScrollRange() const;  // 0 when everything fits
    void SetScrollPos(int pos);  // clamped to 0..range
    void LineUp() { SetScrollPos(scrollPos_ - lineHeight_); }
    void LineDown() { SetScrollPos(scrollPos_ + lineHeight_); }
    void PageUp();
    void PageDown();
    int GetLineCount();  // wrapped lines for the current width

    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    bool WantsMouse(POINT) const override { return true; }
    bool WantsFocus() const override { return true; }
    void DoEvent(TEventUI& event) override;

protected:
    void PaintText(Canvas& canvas) override;

private:
    struct Line {
        int start;
        int length;
    };
    RECT TextRect() const;  // the text area, left of the scroll bar
    bool HasScrollBar() const;
    RECT UpArrowRect() const;
    RECT DownArrowRect() const;
    RECT TrackRect() const;
    RECT ThumbRect() const;
    void Rewrap();  // breaks text_ into lines_ for the text area's width

    std::vector<Line> lines_;
    int wrappedWidth_ = -1;  // device pixels, at wrappedDpi_
    int wrappedDpi_ = 0;
    int lineHeight_ = 16;
    int scrollPos_ = 0;
    int scrollBarWidth_ = 10;
    bool showScrollBar_ = true;
    bool draggingThumb_ = false;
    int dragOffset_ = 0;  // mouse y minus thumb top when the drag started
};

}  // namespace uifw
