// The skinned UI framework in one include.
#pragma once

#include "uifw/control.h"
#include "uifw/controls.h"
#include "uifw/dpi.h"
#include "uifw/layouts.h"
#include "uifw/notify.h"
#include "uifw/paint_manager.h"
#include "uifw/rich_edit.h"
#include "uifw/ui_string.h"
#include "uifw/window.h"
#include "uifw/window_impl_base.h"
