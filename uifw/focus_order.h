// The order in which Tab moves the keyboard focus through a window's controls.
//
// Candidates are the controls that take the focus (CControlUI::WantsFocus)
// and are shown, enabled and not empty. They are taken in reading order:
// lines from top to bottom, a control joining the line above when its top
// lies within that line's height, and left to right within a line. The
// layout's own order breaks ties.
#pragma once

#include <vector>

#include "uifw/control.h"

namespace uifw {

// Whether the control can hold the focus now.
bool CanTakeFocus(const CControlUI* control);

// The candidates below root, in reading order.
std::vector<CControlUI*> FocusOrder(CControlUI* root);

// The candidate after (forward) or before `current`, wrapping around; the
// first (or last) when current is null or not a candidate; null when there
// is none.
CControlUI* NextInFocusOrder(CControlUI* root, CControlUI* current, bool forward);

}  // namespace uifw
