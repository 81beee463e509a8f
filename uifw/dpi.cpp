#include "uifw/dpi.h"

#include <cstdint>

#include "uifw/system_dll.h"

namespace uifw {

namespace {

// DPI_AWARENESS_CONTEXT values and PROCESS_DPI_AWARENESS, as the system defines them.
const HANDLE kContextPerMonitorV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
const HANDLE kContextPerMonitor = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-3));
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005L);  // E_ACCESSDENIED

// Sane bounds: a broken report must not make a window of a few pixels or of
// many thousands.
constexpr int kMinDpi = 48;
constexpr int kMaxDpi = 960;

template <class Function>
Function lookUp(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

HMODULE user32() {
    return ::GetModuleHandleW(L"user32.dll");
}

int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

DpiAwareness EnableDpiAwareness() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    using SetProcessAwareness = HRESULT(WINAPI*)(int);
    using SetAware = BOOL(WINAPI*)();

    // Windows 10 1703 and later: per monitor, version 2, then version 1.
    if (auto setContext = lookUp<SetContext>(user32(), "SetProcessDpiAwarenessContext")) {
        if (setContext(kContextPerMonitorV2)) return DpiAwareness::PerMonitorV2;
        if (::GetLastError() == ERROR_ACCESS_DENIED) return DpiAwareness::AlreadySet;
        if (setContext(kContextPerMonitor)) return DpiAwareness::PerMonitor;
        if (::GetLastError() == ERROR_ACCESS_DENIED) return DpiAwareness::AlreadySet;
    }
    // Windows 8.1: shcore's per-monitor mode (shcore is a KnownDLL; loaded from System32).
    if (HMODULE shcore = LoadSystemDll(L"shcore.dll")) {
        const auto setAwareness = lookUp<SetProcessAwareness>(shcore, "SetProcessDpiAwareness");
        const HRESULT result = setAwareness ? setAwareness(kProcessPerMonitorDpiAware) : E_NOTIMPL;
        // shcore stays loaded: the system keeps using it for this process.
        if (SUCCEEDED(result)) return DpiAwareness::PerMonitor;
        if (result == kAccessDenied) return DpiAwareness::AlreadySet;
    }
    // Vista and later: system DPI aware.
    if (auto setAware = lookUp<SetAware>(user32(), "SetProcessDPIAware")) {
        if (setAware()) return DpiAwareness::System;
    }
    return DpiAwareness::Unaware;
}

int WindowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    int dpi = 0;
    if (window) {
        if (auto getDpi = lookUp<GetDpiForWindowFn>(user32(), "GetDpiForWindow"))
            dpi = static_cast<int>(getDpi(window));
    }
    if (dpi <= 0) {
        // Older systems: the one DPI of the session.
        HDC screen = ::GetDC(nullptr);
        if (screen) {
            dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
            ::ReleaseDC(nullptr, screen);
        }
    }
    if (dpi <= 0) return kLayoutDpi;
    return dpi < kMinDpi ? kMinDpi : (dpi > kMaxDpi ? kMaxDpi : dpi);
}

int ScaleToDpi(int layoutUnits, int dpi) {
    if (dpi == kLayoutDpi) return layoutUnits;
    const int64_t product = static_cast<int64_t>(layoutUnits) * dpi;
    const int64_t half = kLayoutDpi / 2;
    return static_cast<int>(product >= 0 ? (product + half) / kLayoutDpi : -((-product + half) / kLayoutDpi));
}

int UnscaleFromDpi(int devicePixels, int dpi) {
    if (dpi == kLayoutDpi || dpi <= 0) return devicePixels;
    return static_cast<int>(floorDiv(static_cast<int64_t>(devicePixels) * kLayoutDpi, dpi));
}

int UnscaleFromDpiCeil(int devicePixels, int dpi) {
    if (dpi == kLayoutDpi || dpi <= 0) return devicePixels;
    return static_cast<int>(-floorDiv(-static_cast<int64_t>(devicePixels) * kLayoutDpi, dpi));
}

}  // namespace uifw
