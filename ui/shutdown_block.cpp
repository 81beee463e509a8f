/*
 * Looks up ShutdownBlockReasonCreate and ShutdownBlockReasonDestroy in the already loaded user32
 * on first use and keeps each pointer in a function-local static. hold() first releases any
 * earlier reason and records the window only when creation succeeds. release() therefore destroys
 * only a reason this object holds.
 */
#include "ui/shutdown_block.h"

namespace lumora {

namespace {

template <typename F>
F user32Function(const char* name) {
    HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(user32, name))) : nullptr;
}

}  // namespace

bool ShutdownBlock::hold(HWND window, const wchar_t* reason) {
    release();
    using Create = BOOL(WINAPI*)(HWND, LPCWSTR);
    static const Create create = user32Function<Create>("ShutdownBlockReasonCreate");
    if (!create || !window || !create(window, reason)) return false;
    window_ = window;
    return true;
}

void ShutdownBlock::release() {
    if (!window_) return;
    using Destroy = BOOL(WINAPI*)(HWND);
    static const Destroy destroy = user32Function<Destroy>("ShutdownBlockReasonDestroy");
    if (destroy) destroy(window_);
    window_ = nullptr;
}

}  // namespace lumora
