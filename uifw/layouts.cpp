/*
 * Implements the containers. CContainerUI owns its children, passes its manager down to them,
 * finds controls by point or by name, and paints its background, border and shown children clipped
 * to its rectangle. SetPos first stores the container's own rectangle, then calls the virtual
 * ArrangeChildren, then places float children. The vertical and horizontal layouts share
 * ArrangeFlow, which measures each shown, non-float child along one axis and shares out the
 * leftover space. The tab layout shows a single page by overriding IsChildShown, which hit
 * testing, painting, the flow and float placement all consult.
 */
#include "uifw/layouts.h"

#include <string>

#include "uifw/attribute_values.h"
#include "uifw/canvas.h"
#include "uifw/paint_manager.h"

namespace uifw {

// --- CContainerUI ------------------------------------------------------------

CContainerUI::~CContainerUI() {
    // The container owns its children, so they are deleted with it.
    for (CControlUI* child : children_) delete child;
}

bool CContainerUI::Add(CControlUI* child) {
    if (!child) return false;
    children_.push_back(child);
    // The child gets this container as its parent and the container's current manager, which may
    // still be null; attaching the tree later passes the manager down again through SetManager.
    child->SetManager(manager_, this);
    NeedUpdate();
    return true;
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    // Both ends are checked, so -1 or GetCount() gives null instead of reading outside the vector.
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
        // Any other name goes to CControlUI, so the container's attributes only add to those of a
        // plain control.
        CControlUI::SetAttribute(name, value);
    }
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
    CControlUI::SetManager(manager, parent);
    // The whole subtree follows, and each child gets this container as its parent.
    for (CControlUI* child : children_) child->SetManager(manager, this);
}

RECT CContainerUI::InnerRect() const {
    RECT rc = {pos_.left + inset_.left, pos_.top + inset_.top, pos_.right - inset_.right, pos_.bottom - inset_.bottom};
    // Clamped so that an inset larger than the rectangle gives an empty inner rect, never an
    // inverted one: a width of 10 with insets of 8 and 8 gives right = left.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

bool CContainerUI::ShowsChild(const CControlUI* child) const {
    for (int i = 0; i < GetCount(); ++i) {
        // Goes through the virtual IsChildShown, so a tab layout reports only its current page as
        // shown.
        if (children_[static_cast<size_t>(i)] == child) return IsChildShown(i);
    }
    return false;
}

bool CContainerUI::IsChildShown(int index) const {
    const CControlUI* child = GetItemAt(index);
    return child && child->IsVisible();
}

void CContainerUI::SetPos(RECT rc) {
    // The container's own rectangle is stored first because ArrangeChildren reads pos_ through
    // InnerRect; floats are placed afterwards and take no part in the flow.
    CControlUI::SetPos(rc);
    ArrangeChildren();
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = children_[static_cast<size_t>(i)];
        if (child->IsFloat() && IsChildShown(i)) PlaceFloat(child);
    }
}

void CContainerUI::PlaceFloat(CControlUI* child) {
    const POINT at = child->GetFloatPos();
    // A float is measured against the container's whole size, not the inner rect, and positioned
    // from the container's top-left corner, so inset does not move it.
    const SIZE size = child->EstimateSize({pos_.right - pos_.left, pos_.bottom - pos_.top});
    const RECT rc = {pos_.left + at.x, pos_.top + at.y, pos_.left + at.x + size.cx, pos_.top + at.y + size.cy};
    child->SetPos(rc);
}

// The base container has no flow, so a plain container only places its float children.
void CContainerUI::ArrangeChildren() {}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
    if (!visible_ || !::PtInRect(&pos_, pt)) return nullptr;
    // Later children are painted on top: look at them first.
    for (int i = GetCount() - 1; i >= 0; --i) {
        // Hidden children, and tab pages other than the current one, cannot be hit.
        if (!IsChildShown(i)) continue;
        if (CControlUI* found = children_[static_cast<size_t>(i)]->FindControlAt(pt)) return found;
    }
    // When no shown child contains the point, the container itself is the hit.
    return this;
}

CControlUI* CContainerUI::FindControlByName(const wchar_t* name) {
    // Depth first in child order, with the control itself checked first; hidden children are
    // searched too, because this walks children_ directly.
    if (CControlUI* self = CControlUI::FindControlByName(name)) return self;
    for (CControlUI* child : children_) {
        if (CControlUI* found = child->FindControlByName(name)) return found;
    }
    return nullptr;
}

void CContainerUI::DoPaint(Canvas& canvas, const RECT& clip) {
    RECT visible;
    // Nothing is painted when the container lies wholly outside the clip.
    if (!::IntersectRect(&visible, &pos_, &clip)) return;
    canvas.PushClip(pos_);
    PaintBkColor(canvas);
    PaintBkImage(canvas);
    PaintBorder(canvas);
    for (int i = 0; i < GetCount(); ++i) {
        // Children receive the intersection as their clip, so each of them can skip itself when it
        // lies outside the damaged area.
        if (IsChildShown(i)) children_[static_cast<size_t>(i)]->DoPaint(canvas, visible);
    }
    // Balances the PushClip above.
    canvas.PopClip();
}

// --- CVerticalLayoutUI and CHorizontalLayoutUI -------------------------------

namespace {

// The axis a flow stacks its children along, and the one across it, as the
// members of RECT and SIZE that hold them.
struct FlowAxis {
    LONG RECT::*start;        // top (vertical flow) or left
    LONG RECT::*end;          // bottom or right
    LONG RECT::*acrossStart;  // left or top
    LONG RECT::*acrossEnd;    // right or bottom
    LONG SIZE::*length;       // cy or cx
    LONG SIZE::*breadth;      // cx or cy
    // Fixed size across the flow: the width for a vertical flow and the height for a horizontal
    // one; a value of 0 or less means the child fills the available breadth.
    int (CControlUI::*fixedBreadth)() const;
};
// Pointers to members let one routine serve both directions: the vertical flow runs along top and
// bottom with left and right across it, and the horizontal flow is the reverse.
const FlowAxis kVerticalFlow = {
    &RECT::top, &RECT::bottom, &RECT::left, &RECT::right, &SIZE::cy, &SIZE::cx, &CControlUI::GetFixedWidth};
const FlowAxis kHorizontalFlow = {
    &RECT::left, &RECT::right, &RECT::top, &RECT::bottom, &SIZE::cx, &SIZE::cy, &CControlUI::GetFixedHeight};

// One child of the flow, as the first pass measured it.
struct FlowItem {
    CControlUI* control;
    LONG fixed;  // size along the flow, 0 = share
};

}  // namespace

// Children one after another along the flow: each takes the size it asks for
// along the flow, those that ask for none share what is left; across the flow
// each fills the inner rectangle less its padding, or takes its fixed size.
void CContainerUI::ArrangeFlow(bool vertical) {
    const FlowAxis& axis = vertical ? kVerticalFlow : kHorizontalFlow;
    const RECT inner = InnerRect();
    const LONG length = inner.*axis.end - inner.*axis.start;
    const LONG breadth = inner.*axis.acrossEnd - inner.*axis.acrossStart;
    std::vector<FlowItem> items;
    LONG used = 0;
    int sharing = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* child = children_[static_cast<size_t>(i)];
        // Hidden and float children take no space and get no share.
        if (!IsChildShown(i) || child->IsFloat()) continue;
        const RECT pad = child->GetPadding();
        SIZE available{};
        available.*axis.length = length;
        // Across the flow, the child is offered the breadth less its own padding on both sides.
        available.*axis.breadth = breadth - pad.*axis.acrossStart - pad.*axis.acrossEnd;
        // A length of zero from EstimateSize marks the child as one that shares the leftover
        // space.
        const LONG want = child->EstimateSize(available).*axis.length;
        items.push_back({child, want});
        // used adds up the padding and the fixed lengths; a sharing child adds only its padding.
        used += pad.*axis.start + pad.*axis.end + want;
        if (want == 0) ++sharing;
    }
    // One childPadding between each pair of items: three items add two gaps.
    if (items.size() > 1) used += childPadding_ * static_cast<LONG>(items.size() - 1);
    LONG free = length - used;
    // An overfull flow gives the sharing children nothing rather than negative sizes; fixed
    // children keep their lengths and run past the end.
    if (free < 0) free = 0;
    LONG at = inner.*axis.start;
    for (const FlowItem& item : items) {
        const RECT pad = item.control->GetPadding();
        LONG size = item.fixed;
        if (size == 0 && sharing > 0) {
            // The remaining space is split over the remaining sharers, so the division's remainder
            // goes to the last one: 101 over 2 gives 50, then 51. For example, a length of 300
            // with one fixed child of 100, two sharers and childPadding 10 gives used 120, free
            // 180, and 90 for each sharer.
            size = free / sharing;
            free -= size;
            --sharing;
        }
        at += pad.*axis.start;
        // Calls GetFixedWidth or GetFixedHeight through the member pointer, according to the axis.
        const LONG fixedBreadth = (item.control->*axis.fixedBreadth)();
        RECT place{};
        place.*axis.start = at;
        place.*axis.end = at + size;
        place.*axis.acrossStart = inner.*axis.acrossStart + pad.*axis.acrossStart;
        place.*axis.acrossEnd =
            fixedBreadth > 0 ? place.*axis.acrossStart + fixedBreadth : inner.*axis.acrossEnd - pad.*axis.acrossEnd;
        item.control->SetPos(place);
        // Moves past the child, its end padding and one gap; the gap added after the last item is
        // never used.
        at += size + pad.*axis.end + childPadding_;
    }
}

void CVerticalLayoutUI::ArrangeChildren() {
    ArrangeFlow(true);
}

void CHorizontalLayoutUI::ArrangeChildren() {
    ArrangeFlow(false);
}

// --- CTabLayoutUI ------------------------------------------------------------

bool CTabLayoutUI::SelectItem(int index) {
    if (index < 0 || index >= GetCount()) return false;
    // Reselecting the current page succeeds without asking for a new arrangement.
    if (index == current_) return true;
    current_ = index;
    NeedUpdate();
    Invalidate();
    return true;
}

void CTabLayoutUI::SetAttribute(const wchar_t* name, const wchar_t* value) {
    if (!name || !value) return;
    if (std::wstring(name) == L"selectedid") {
        // Not range checked here: an index with no page makes ArrangeChildren place nothing and
        // leaves IsChildShown reporting every child hidden.
        current_ = ParseInt(value);
        NeedUpdate();
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

bool CTabLayoutUI::IsChildShown(int index) const {
    // Only the current page counts as shown, and only while it is itself visible; this keeps the
    // other pages out of hit tests, painting and arrangement.
    return index == current_ && CContainerUI::IsChildShown(index);
}

void CTabLayoutUI::ArrangeChildren() {
    const RECT inner = InnerRect();
    CControlUI* page = GetItemAt(current_);
    // When no page is at current_, or the page is a float, nothing is placed here; a float page is
    // placed by SetPos through PlaceFloat.
    if (!page || page->IsFloat()) return;
    const RECT pad = page->GetPadding();
    // The page fills the inner rectangle less its own padding.
    page->SetPos({inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom});
}

}  // namespace uifw
