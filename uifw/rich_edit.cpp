/*
 * CRichEditUI turns the label's text into wrapped lines and draws them shifted up by a pixel
 * scroll position, with a scroll bar built from skin images on the right. Rewrap caches lines_ and
 * lineHeight_, and only rebuilds them when the device-pixel width of the text area or the DPI has
 * changed. SetText forces a rebuild; SetScrollPos and the paint and click paths call Rewrap before
 * they use the lines, so the scroll range always follows the current wrapping. Keys, wheel, arrow
 * and track clicks, and thumb drags all end in SetScrollPos, which clamps the position and
 * repaints.
 */
#include "uifw/rich_edit.h"

#include <algorithm>

#include "uifw/attribute_values.h"
#include "uifw/canvas.h"
#include "uifw/paint_manager.h"

namespace uifw {

namespace {

// Height in pixels of each arrow button at the ends of the scroll bar.
constexpr int kArrowHeight = 10;
// The thumb is never drawn shorter than this, unless the track itself is shorter.
constexpr int kMinThumb = 16;
// Lines scrolled per wheel notch.
constexpr int kWheelLines = 3;

}  // namespace

CRichEditUI::CRichEditUI() {
    // Left padding 8, the other sides 6.
    textPadding_ = {8, 6, 6, 6};
    textStyle_ = DT_LEFT | DT_TOP | DT_NOPREFIX;
}

void CRichEditUI::SetText(const wchar_t* text) {
    CLabelUI::SetText(text);
    // Clearing the cached width makes Rewrap rebuild for the new text even at an unchanged width.
    // Clearing lines_ means no stale lines survive while there is no manager_. Assigning
    // scrollPos_ directly skips the clamp, since 0 is always in range.
    wrappedWidth_ = -1;
    lines_.clear();
    scrollPos_ = 0;
    Rewrap();
    Invalidate();
}

void CRichEditUI::SetPos(RECT rc) {
    CLabelUI::SetPos(rc);
    // SetScrollPos calls Rewrap, so a new width also rewraps the text here.
    SetScrollPos(scrollPos_);  // keeps the position inside a changed range
}

void CRichEditUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (!name || !value) return;
    const std::wstring n(name);
    if (n == L"vscrollbar") {
        showScrollBar_ = ParseBool(value);
    } else if (n == L"scrollbarwidth") {
        // Clamped to 4..40: for example "100" becomes 40 and "0" becomes 4.
        scrollBarWidth_ = std::max(4, std::min(ParseInt(value), 40));
    } else if (n == L"multiline" || n == L"readonly") {
        // Always both.
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

RECT CRichEditUI::TextRect() const {
    RECT rc = {pos_.left + textPadding_.left + borderSize_, pos_.top + textPadding_.top + borderSize_,
               pos_.right - textPadding_.right - borderSize_, pos_.bottom - textPadding_.bottom - borderSize_};
    // Space for the bar is reserved whenever it is enabled, even when the text fits.
    if (showScrollBar_) rc.right -= scrollBarWidth_;
    // Keeps the rectangle from turning inside out in a small control, so widths and view heights
    // are never negative.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

void CRichEditUI::Rewrap() {
    if (!manager_) return;
    // Lines are measured with the font of the current DPI, in device pixels.
    const RECT area = TextRect();
    // Measured in device pixels because GetTextExtentExPointW measures with the DPI-specific font
    // selected into the DC.
    const int width = manager_->ScaleValue(area.right - area.left);
    if (width == wrappedWidth_ && wrappedDpi_ == manager_->GetDpi()) return;
    wrappedWidth_ = width;
    wrappedDpi_ = manager_->GetDpi();
    lines_.clear();
    // The screen DC is used only for measuring; the previous font is restored before it is
    // released.
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, manager_->GetFont(font_));
    // Four pixels of spacing are added to each line. PaintText divides by this value.
    lineHeight_ = manager_->GetFontHeight(font_) + 4;
    const std::wstring& text = text_.str();
    const int length = static_cast<int>(text.size());
    int start = 0;
    // The <= gives text that ends in '\n', and empty text, one final empty line. For "a\n" (length
    // 2): the first pass makes line "a"; start becomes 2, which yields an empty line; start
    // becomes 3 and the loop ends.
    while (start <= length) {
        // One paragraph: up to the next line break.
        int end = start;
        while (end < length && text[static_cast<size_t>(end)] != L'\n') ++end;
        int paragraphEnd = end;
        // Drops the '\r' of a CRLF pair so it is neither measured nor drawn.
        if (paragraphEnd > start && text[static_cast<size_t>(paragraphEnd - 1)] == L'\r') --paragraphEnd;
        int lineStart = start;
        // A blank paragraph still gets a zero-length line, so it takes up vertical space.
        if (lineStart == paragraphEnd) lines_.push_back({lineStart, 0});
        while (lineStart < paragraphEnd) {
            int fit = 0;
            SIZE extent;
            ::GetTextExtentExPointW(dc, text.c_str() + lineStart, paragraphEnd - lineStart, std::max(width, 1), &fit,
                                    nullptr, &extent);
            // Without this, a character wider than the whole line would stop lineStart from
            // advancing, and the loop would never end.
            if (fit <= 0) fit = 1;  // at least one character a line
            int lineEnd = lineStart + fit;
            if (lineEnd < paragraphEnd) {
                // Prefer to break after a space in Latin text; CJK breaks anywhere.
                int space = lineEnd;
                while (space > lineStart && text[static_cast<size_t>(space - 1)] != L' ') --space;
                // Backs up to the last space only when that drops fewer than 20 characters. With
                // fit ending at 50 and a space at index 41, the line ends at 42 and the space
                // stays on it. With a space at 24, 25 characters would move, so the line breaks
                // mid-word at 50.
                if (space > lineStart && lineEnd - space < 20) lineEnd = space;
            }
            lines_.push_back({lineStart, lineEnd - lineStart});
            lineStart = lineEnd;
        }
        // Skips the '\n' itself.
        start = end + 1;
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
}

int CRichEditUI::GetLineCount() {
    // Rewraps first, so the count matches the current width and DPI.
    Rewrap();
    return static_cast<int>(lines_.size());
}

int CRichEditUI::GetScrollRange() const {
    const RECT area = TextRect();
    const int content = static_cast<int>(lines_.size()) * lineHeight_;
    // For example, 30 lines of 20 pixels in a 200-pixel view give a range of 600 - 200 = 400.
    return std::max(0, content - static_cast<int>(area.bottom - area.top));
}

void CRichEditUI::SetScrollPos(int pos) {
    // Rewraps before clamping, so the range reflects the current wrapping.
    Rewrap();
    pos = std::max(0, std::min(pos, GetScrollRange()));
    // An unchanged position does not trigger a repaint.
    if (pos == scrollPos_) return;
    scrollPos_ = pos;
    Invalidate();
}

void CRichEditUI::PageUp() {
    const RECT area = TextRect();
    // A page is the view height less one line, so one line stays in view; it is at least one line.
    // With a 200-pixel view and 20-pixel lines, a page is 180.
    SetScrollPos(scrollPos_ - std::max(lineHeight_, static_cast<int>(area.bottom - area.top) - lineHeight_));
}

void CRichEditUI::PageDown() {
    const RECT area = TextRect();
    SetScrollPos(scrollPos_ + std::max(lineHeight_, static_cast<int>(area.bottom - area.top) - lineHeight_));
}

bool CRichEditUI::HasScrollBar() const {
    return showScrollBar_;
}

RECT CRichEditUI::UpArrowRect() const {
    // The bar's column sits at the right edge, 2 pixels inside the border, and does not depend on
    // the text padding.
    const LONG right = pos_.right - borderSize_ - 2;
    const LONG top = pos_.top + borderSize_ + 2;
    return {right - scrollBarWidth_, top, right, top + kArrowHeight};
}

RECT CRichEditUI::DownArrowRect() const {
    const LONG right = pos_.right - borderSize_ - 2;
    const LONG bottom = pos_.bottom - borderSize_ - 2;
    return {right - scrollBarWidth_, bottom - kArrowHeight, right, bottom};
}

RECT CRichEditUI::TrackRect() const {
    const RECT up = UpArrowRect(), down = DownArrowRect();
    // The track runs between the two arrows; the max keeps its height non-negative when the arrows
    // overlap.
    return {up.left, up.bottom, up.right, std::max(up.bottom, down.top)};
}

RECT CRichEditUI::ThumbRect() const {
    const RECT track = TrackRect();
    const int trackHeight = track.bottom - track.top;
    const int range = GetScrollRange();
    const RECT area = TextRect();
    const int view = area.bottom - area.top;
    // With nothing to scroll, the thumb is the whole track.
    if (range <= 0 || trackHeight <= 0) return track;
    // The thumb's share of the track equals the view's share of all the content. The 64-bit
    // product avoids overflow. Example: track 180, view 200, range 400 gives 180*200/600 = 60.
    int thumb = static_cast<int>(static_cast<int64_t>(trackHeight) * view / (view + range));
    thumb = std::max(std::min(kMinThumb, trackHeight), std::min(thumb, trackHeight));
    // The thumb moves linearly over the remaining travel. With scrollPos_ 200 of 400, its top is
    // (180 - 60) * 200 / 400 = 60 below the track top.
    const int top = track.top + static_cast<int>(static_cast<int64_t>(trackHeight - thumb) * scrollPos_ / range);
    return {track.left, top, track.right, top + thumb};
}

void CRichEditUI::DoEvent(TEventUI& event) {
    switch (event.type) {
        case UiEventType::KeyDown:
            // The default case clears this again, so only the listed keys count as handled.
            event.handled = true;
            switch (event.key) {
                case VK_UP:
                    LineUp();
                    break;
                case VK_DOWN:
                    LineDown();
                    break;
                case VK_PRIOR:
                    PageUp();
                    break;
                case VK_NEXT:
                    PageDown();
                    break;
                case VK_HOME:
                    SetScrollPos(0);
                    break;
                case VK_END:
                    SetScrollPos(GetScrollRange());
                    break;
                default:
                    event.handled = false;
                    break;
            }
            break;
        case UiEventType::ScrollWheel: {
            // WHEEL_DELTA is one notch. A partial delta gives 0 steps and then counts as one notch
            // in the delta's direction. A positive delta scrolls up: 240 gives 2 * 3 * 20 = 120
            // pixels with 20-pixel lines.
            const int steps = event.wheelDelta / WHEEL_DELTA;
            SetScrollPos(scrollPos_ -
                         (steps != 0 ? steps : (event.wheelDelta > 0 ? 1 : -1)) * kWheelLines * lineHeight_);
            break;
        }
        case UiEventType::ButtonDown:
        case UiEventType::DoubleClick: {
            if (!HasScrollBar()) break;
            // Rewraps so the hit rectangles below, above all the thumb, match the current content.
            Rewrap();
            const POINT pt = event.ptMouse;
            const RECT up = UpArrowRect(), down = DownArrowRect(), thumb = ThumbRect(), track = TrackRect();
            if (::PtInRect(&up, pt)) {
                LineUp();
            } else if (::PtInRect(&down, pt)) {
                LineDown();
            } else if (GetScrollRange() > 0 && ::PtInRect(&thumb, pt)) {
                draggingThumb_ = true;
                // Keeps the grabbed point of the thumb under the cursor during the drag.
                dragOffset_ = pt.y - thumb.top;
                // Mouse capture keeps move and release events coming when the cursor leaves the
                // control.
                if (manager_) manager_->SetCapture(this);
            } else if (::PtInRect(&track, pt)) {
                // Clicking the track above the thumb pages up; clicking below it pages down.
                if (pt.y < thumb.top)
                    PageUp();
                else
                    PageDown();
            }
            break;
        }
        case UiEventType::MouseMove:
            if (draggingThumb_) {
                const RECT track = TrackRect(), thumb = ThumbRect();
                // This reverses ThumbRect's mapping: travel 120, thumb top 60 below the track and
                // range 400 give position 200. Tops above the track come out negative and are
                // clamped by SetScrollPos.
                const int travel = (track.bottom - track.top) - (thumb.bottom - thumb.top);
                if (travel > 0) {
                    const int top = event.ptMouse.y - dragOffset_ - track.top;
                    SetScrollPos(static_cast<int>(static_cast<int64_t>(top) * GetScrollRange() / travel));
                }
            }
            break;
        case UiEventType::ButtonUp:
            if (draggingThumb_) {
                // The drag ends only here, when the button is released.
                draggingThumb_ = false;
                if (manager_) manager_->SetCapture(nullptr);
            }
            break;
        default:
            break;
    }
}

void CRichEditUI::PaintText(Canvas& canvas) {
    if (!manager_) return;
    Rewrap();
    const RECT area = TextRect();
    if (!text_.IsEmpty()) {
        // The clip keeps partial lines out of the padding and the scroll bar.
        canvas.PushClip(area);
        HFONT font = manager_->GetFont(font_);
        const DWORD color = CurrentTextColor();
        const int first = scrollPos_ / lineHeight_;
        for (int i = first; i < static_cast<int>(lines_.size()); ++i) {
            const LONG top = area.top + i * lineHeight_ - scrollPos_;
            // Stops at the first line that starts below the view.
            if (top >= area.bottom) break;
            const Line& line = lines_[static_cast<size_t>(i)];
            const RECT rc = {area.left, top, area.right, top + lineHeight_};
            canvas.DrawText(text_.GetData() + line.start, line.length, rc, font, color,
                            DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        canvas.PopClip();
    }
    if (!HasScrollBar()) return;
    // The scroll bar: track, arrows, and the thumb when there is something to scroll.
    const RECT track = TrackRect();
    // A missing skin image is simply not drawn.
    auto draw = [&](const wchar_t* file, const RECT& rc, const RECT& corner) {
        const ImageData* image = manager_->GetImage(file);
        if (image) canvas.DrawImage(*image, {0, 0, 0, 0}, rc, corner);
    };
    // The track image is drawn behind both arrows, from the top of the up arrow to the bottom of
    // the down arrow. It and the thumb pass corner {0, 4, 0, 4} to DrawImage; the arrows pass
    // none.
    draw(L"scrollbk.png", {track.left, UpArrowRect().top, track.right, DownArrowRect().bottom}, {0, 4, 0, 4});
    draw(L"scrolltop.png", UpArrowRect(), {0, 0, 0, 0});
    draw(L"scrollbottom.png", DownArrowRect(), {0, 0, 0, 0});
    // The thumb is only drawn when there is something to scroll, matching the drag check in
    // DoEvent.
    if (GetScrollRange() > 0) draw(L"scrollthum.png", ThumbRect(), {0, 4, 0, 4});
}

}  // namespace uifw
