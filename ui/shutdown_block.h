// Holds a Windows shutdown while the install runs: a shutdown-block reason on
// the window (ShutdownBlockReasonCreate, which Windows shows when the user
// shuts down), released by release() or at the end of the object.
//
// The functions are looked up in user32 at run time, so the installer still
// starts where they do not exist; hold() then does nothing and returns false.
#pragma once

#include <windows.h>

namespace lumora {

class ShutdownBlock {
public:
    ShutdownBlock() = default;
    ~ShutdownBlock() { release(); }
    ShutdownBlock(const ShutdownBlock&) = delete;
    ShutdownBlock& operator=(const ShutdownBlock&) = delete;

    // True when the reason is set on `window` (a previous one is released).
    bool hold(HWND window, const wchar_t* reason);
    void release();
    bool held() const { return window_ != nullptr; }

private:
    HWND window_ = nullptr;
};

}  // namespace lumora
