/*
 * Works out keyboard focus order over a control tree. Visible controls that can take focus are
 * gathered depth first, grouped into lines by vertical overlap and read left to right within each
 * line, top line first. NextInFocusOrder rebuilds this order on every call and steps through it
 * with wraparound, so it follows the current positions and visibility.
 */
#include "uifw/focus_order.h"

#include <algorithm>

#include "uifw/layouts.h"

namespace uifw {

namespace {

void collect(CControlUI* control, std::vector<CControlUI*>& found) {
    if (!control || !control->IsVisible()) return;
    if (CanTakeFocus(control)) found.push_back(control);
    if (auto* container = dynamic_cast<CContainerUI*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            CControlUI* child = container->GetItemAt(i);
            // Hidden controls and children their container does not show are skipped along with
            // their subtrees.
            if (container->ShowsChild(child)) collect(child, found);
        }
    }
}

}  // namespace

bool CanTakeFocus(const CControlUI* control) {
    if (!control || !control->WantsFocus() || !control->IsEnabled() || !control->IsShown()) return false;
    const RECT& pos = control->GetPos();
    // A control whose rectangle is empty or inverted is left out.
    return pos.right > pos.left && pos.bottom > pos.top;
}

std::vector<CControlUI*> FocusOrder(CControlUI* root) {
    std::vector<CControlUI*> layoutOrder;
    collect(root, layoutOrder);
    // Lines: by top edge, each control joining the current line while its
    // top lies above the line's first control's bottom.
    std::vector<CControlUI*> byTop = layoutOrder;
    std::stable_sort(byTop.begin(), byTop.end(),
                     [](CControlUI* a, CControlUI* b) { return a->GetPos().top < b->GetPos().top; });
    std::vector<CControlUI*> ordered;
    ordered.reserve(byTop.size());
    size_t lineStart = 0;
    // Example: A (top 0, bottom 20, left 50), B (top 10, left 5) and C (top 25) form the lines [B,
    // A] and then [C].
    while (lineStart < byTop.size()) {
        const LONG lineBottom = byTop[lineStart]->GetPos().bottom;
        size_t lineEnd = lineStart + 1;
        while (lineEnd < byTop.size() && byTop[lineEnd]->GetPos().top < lineBottom) ++lineEnd;
        std::stable_sort(byTop.begin() + static_cast<std::ptrdiff_t>(lineStart),
                         byTop.begin() + static_cast<std::ptrdiff_t>(lineEnd),
                         [](CControlUI* a, CControlUI* b) { return a->GetPos().left < b->GetPos().left; });
        ordered.insert(ordered.end(), byTop.begin() + static_cast<std::ptrdiff_t>(lineStart),
                       byTop.begin() + static_cast<std::ptrdiff_t>(lineEnd));
        lineStart = lineEnd;
    }
    return ordered;
}

CControlUI* NextInFocusOrder(CControlUI* root, CControlUI* current, bool forward) {
    const std::vector<CControlUI*> order = FocusOrder(root);
    if (order.empty()) return nullptr;
    const auto at = std::find(order.begin(), order.end(), current);
    // If current is not in the order, going forward gives the first control and going back the
    // last.
    if (at == order.end()) return forward ? order.front() : order.back();
    const size_t index = static_cast<size_t>(at - order.begin());
    if (forward) return order[(index + 1) % order.size()];
    // Wraps backward: from index 0 of 3, (0 + 3 - 1) % 3 = 2.
    return order[(index + order.size() - 1) % order.size()];
}

}  // namespace uifw
