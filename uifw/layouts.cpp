#include "uifw/layouts.h"

#include <string>

#include "uifw/attribute_values.h"
#include "uifw/canvas.h"
#include "uifw/paint_manager.h"

namespace uifw {

// --- CContainerUI ------------------------------------------------------------

CContainerUI::~CContainerUI() {
    for (CControlUI* child : children_) delete child;
}

bool CContainerUI::Add(CControlUI* child) {
    if (!child) return false;
    children_.push_back(child);
    child->SetManager(manager_, this);
    NeedUpdate();
    return true;
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    return index >= 0 && index < GetCount() ? children_[static_cast<size_t>(index)] : nullptr;
}

int CContainerUI::GetItemIndex(CControlUI* child) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (children_[static_cast<size_t>(i)] == child) return i;
    }
    return -1;
}

void CContainerUI::SetInset(RECT inset) {
    inset_ = inset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
    childPadding_ = padding;
    NeedUpdate();
}

void CContainerUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (!name || !value) return;
    const std::wstring n(name);
    if (n == L"inset") {
        SetInset(ParseRect(value));
    } else if (n == L"childpadding") {
        SetChildPadding(ParseInt(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
    CControlUI::SetManager(manager, parent);
    for (CControlUI* child : children_) child->SetManager(manager, this);
}

RECT CContainerUI::InnerRect() const {
    RECT rc = {pos_.left + inset_.left, pos_.top + inset_.top, pos_.right - inset_.right, pos_.bottom - inset_.bottom};
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

bool CContainerUI::ShowsChild(const CControlUI* child) const {
    for (int i = 0; i < GetCount(); ++i) {
        if (children_[static_cast<size_t>(i)] == child) return IsChildShown(i);
    }
    return false;
}

bool CContainerUI::IsChildShown(int index) const {
    const CControlUI* child = GetItemAt(index);
    return child && child->IsVisible();
}

void CContainerUI::SetPos(RECT rc) {
    CControlUI::SetPos(rc);
    ArrangeChildren();
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = children_[static_cast<size_t>(i)];
        if (child->IsFloat() && IsChildShown(i)) PlaceFloat(child);
    }
}

void CContainerUI::PlaceFloat(CControlUI* child) {
    const POINT at = child->GetFloatPos();
    const SIZE size = child->EstimateSize({pos_.right - pos_.left, pos_.bottom - pos_.top});
    const RECT rc = {pos_.left + at.x, pos_.top + at.y, pos_.left + at.x + size.cx, pos_.top + at.y + size.cy};
    child->SetPos(rc);
}

void CContainerUI::ArrangeChildren() {}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
    if (!visible_ || !::PtInRect(&pos_, pt)) return nullptr;
    // Later children are painted on top: look at them first.
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (!IsChildShown(i)) continue;
        if (CControlUI* found = children_[static_cast<size_t>(i)]->FindControlAt(pt)) return found;
    }
    return this;
}

CControlUI* CContainerUI::FindControlByName(const wchar_t* name) {
    if (CControlUI* self = CControlUI::FindControlByName(name)) return self;
    for (CControlUI* child : children_) {
        if (CControlUI* found = child->FindControlByName(name)) return found;
    }
    return nullptr;
}

void CContainerUI::DoPaint(Canvas& canvas, const RECT& clip) {
    RECT visible;
    if (!::IntersectRect(&visible, &pos_, &clip)) return;
    canvas.PushClip(pos_);
    PaintBkColor(canvas);
    PaintBkImage(canvas);
    PaintBorder(canvas);
    for (int i = 0; i < GetCount(); ++i) {
        if (IsChildShown(i)) children_[static_cast<size_t>(i)]->DoPaint(canvas, visible);
    }
    canvas.PopClip();
}

// --- CVerticalLayoutUI -------------------------------------------------------

namespace {

// One child of a vertical or horizontal flow, as the first pass measured it.
struct FlowItem {
    CControlUI* control;
    int fixed;  // size along the flow, 0 = share
};

}  // namespace

void CVerticalLayoutUI::ArrangeChildren() {
    const RECT inner = InnerRect();
    const LONG innerWidth = inner.right - inner.left;
    std::vector<FlowItem> items;
    LONG used = 0;
    int sharing = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = children_[static_cast<size_t>(i)];
        if (!IsChildShown(i) || child->IsFloat()) continue;
        const RECT pad = child->GetPadding();
        const SIZE want = child->EstimateSize({innerWidth - pad.left - pad.right, inner.bottom - inner.top});
        items.push_back({child, static_cast<int>(want.cy)});
        used += pad.top + pad.bottom + want.cy;
        if (want.cy == 0) ++sharing;
    }
    if (items.size() > 1) used += childPadding_ * static_cast<LONG>(items.size() - 1);
    LONG free = (inner.bottom - inner.top) - used;
    if (free < 0) free = 0;
    LONG y = inner.top;
    for (const FlowItem& item : items) {
        const RECT pad = item.control->GetPadding();
        LONG height = item.fixed;
        if (height == 0 && sharing > 0) {
            height = free / sharing;
            free -= height;
            --sharing;
        }
        y += pad.top;
        const LONG fixedWidth = item.control->GetFixedWidth();
        const LONG left = inner.left + pad.left;
        const LONG right = fixedWidth > 0 ? left + fixedWidth : inner.right - pad.right;
        item.control->SetPos({left, y, right, y + height});
        y += height + pad.bottom + childPadding_;
    }
}

// --- CHorizontalLayoutUI -----------------------------------------------------

void CHorizontalLayoutUI::ArrangeChildren() {
    const RECT inner = InnerRect();
    const LONG innerHeight = inner.bottom - inner.top;
    std::vector<FlowItem> items;
    LONG used = 0;
    int sharing = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = children_[static_cast<size_t>(i)];
        if (!IsChildShown(i) || child->IsFloat()) continue;
        const RECT pad = child->GetPadding();
        const SIZE want = child->EstimateSize({inner.right - inner.left, innerHeight - pad.top - pad.bottom});
        items.push_back({child, static_cast<int>(want.cx)});
        used += pad.left + pad.right + want.cx;
        if (want.cx == 0) ++sharing;
    }
    if (items.size() > 1) used += childPadding_ * static_cast<LONG>(items.size() - 1);
    LONG free = (inner.right - inner.left) - used;
    if (free < 0) free = 0;
    LONG x = inner.left;
    for (const FlowItem& item : items) {
        const RECT pad = item.control->GetPadding();
        LONG width = item.fixed;
        if (width == 0 && sharing > 0) {
            width = free / sharing;
            free -= width;
            --sharing;
        }
        x += pad.left;
        const LONG fixedHeight = item.control->GetFixedHeight();
        const LONG top = inner.top + pad.top;
        const LONG bottom = fixedHeight > 0 ? top + fixedHeight : inner.bottom - pad.bottom;
        item.control->SetPos({x, top, x + width, bottom});
        x += width + pad.right + childPadding_;
    }
}

// --- CTabLayoutUI ------------------------------------------------------------

bool CTabLayoutUI::SelectItem(int index) {
    if (index < 0 || index >= GetCount()) return false;
    if (index == current_) return true;
    current_ = index;
    NeedUpdate();
    Invalidate();
    return true;
}

void CTabLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (!name || !value) return;
    if (std::wstring(name) == L"selectedid") {
        current_ = ParseInt(value);
        NeedUpdate();
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

bool CTabLayoutUI::IsChildShown(int index) const {
    return index == current_ && CContainerUI::IsChildShown(index);
}

void CTabLayoutUI::ArrangeChildren() {
    const RECT inner = InnerRect();
    CControlUI* page = GetItemAt(current_);
    if (!page || page->IsFloat()) return;
    const RECT pad = page->GetPadding();
    page->SetPos({inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom});
}

}  // namespace uifw
