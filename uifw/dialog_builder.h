// Builds a control tree from a parsed layout document.
//
// The document's root element is <Window> with the window attributes (size,
// mininfo, maxinfo, caption, roundcorner, shadowsize, shadowposition,
// shadowcolor). Its children are <Font id name size bold default/>,
// <Default class="Option" .../> (attributes applied to every control of that
// class before its own) and exactly one control element, the root control.
// Control elements: Control, Container, VerticalLayout, HorizontalLayout,
// TabLayout, Label, Text, Button, Option, Progress, Edit, RichEdit; other
// names are offered to the callback and skipped (with their children) when
// it returns null.
#pragma once

#include <memory>

#include "uifw/control.h"
#include "uifw/markup.h"
#include "uifw/notify.h"

namespace uifw {

class CPaintManagerUI;

// Null when the document is not a <Window> or has no root control.
std::unique_ptr<CControlUI> BuildDialog(const MarkupNode& window, CPaintManagerUI& manager,
                                        IDialogBuilderCallback* callback);

// A new control for an element name, or null when the name is not ours.
CControlUI* CreateBuiltinControl(const std::wstring& element);

}  // namespace uifw
