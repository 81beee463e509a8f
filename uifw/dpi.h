// Display scale: the process's DPI awareness, a window's DPI, and the
// conversion between layout units and device pixels.
//
// Layout units are the pixels of a 96-DPI display: every size, position and
// font size in a layout is given in them. A window on a display of `dpi` dots
// per inch shows one layout unit as dpi/96 device pixels.
//
// The DPI functions of newer systems are looked up at run time, so the
// program still starts (as a DPI-unaware one) where they are missing.
#pragma once

#include <windows.h>

namespace uifw {

constexpr int kLayoutDpi = 96;

// How far EnableDpiAwareness got, best first.
enum class DpiAwareness {
    PerMonitorV2,  // per monitor, with the system scaling dialogs and menus too
    PerMonitor,    // per monitor (WM_DPICHANGED when moved to another display)
    System,        // the DPI of the primary display at start-up, for the whole session
    AlreadySet,    // the manifest (or an earlier call) chose already
    Unaware,       // nothing available: the system stretches the window's bitmap
};

// Declares the process per-monitor DPI aware, trying the newest mode first
// and falling back to the older ones. Call first thing, before any window is
// created. Process-wide; calling it again changes nothing.
DpiAwareness EnableDpiAwareness();

// The DPI the window is shown at (its monitor's for a per-monitor aware
// process, else the system's); kLayoutDpi when it cannot be told.
int WindowDpi(HWND window);

// Layout units to device pixels, rounded to the nearest (halves away from 0).
int ScaleToDpi(int layoutUnits, int dpi);
// Device pixels to the layout unit they lie in (rounded down).
int UnscaleFromDpi(int devicePixels, int dpi);
// Device pixels to layout units, rounded up: the layout extent that covers them.
int UnscaleFromDpiCeil(int devicePixels, int dpi);

}  // namespace uifw
