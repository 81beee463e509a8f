// Small owners for the Win32 handles the framework opens (it may not use the
// project's support library): each closes its handle when it goes out of scope.
#pragma once

#include <windows.h>

namespace uifw {

template <class Handle, class Traits>
class HandleOwner {
public:
    HandleOwner() = default;
    explicit HandleOwner(Handle handle) : handle_(handle) {}
    ~HandleOwner() { reset(); }
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;
    HandleOwner(HandleOwner&& other) noexcept : handle_(other.release()) {}
    HandleOwner& operator=(HandleOwner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    Handle get() const { return handle_; }
    bool valid() const { return Traits::valid(handle_); }
    Handle release() {
        Handle h = handle_;
        handle_ = Traits::invalid();
        return h;
    }
    void reset(Handle handle = Traits::invalid()) {
        if (Traits::valid(handle_)) Traits::close(handle_);
        handle_ = handle;
    }

private:
    Handle handle_ = Traits::invalid();
};

struct FileHandleTraits {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    static bool valid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void close(HANDLE h) { ::CloseHandle(h); }
};
using UniqueFile = HandleOwner<HANDLE, FileHandleTraits>;

template <class Gdi>
struct GdiObjectTraits {
    static Gdi invalid() { return nullptr; }
    static bool valid(Gdi h) { return h != nullptr; }
    static void close(Gdi h) { ::DeleteObject(h); }
};
using UniqueFont = HandleOwner<HFONT, GdiObjectTraits<HFONT>>;
using UniqueRegion = HandleOwner<HRGN, GdiObjectTraits<HRGN>>;
using UniqueBitmap = HandleOwner<HBITMAP, GdiObjectTraits<HBITMAP>>;

struct DcTraits {
    static HDC invalid() { return nullptr; }
    static bool valid(HDC h) { return h != nullptr; }
    static void close(HDC h) { ::DeleteDC(h); }
};
using UniqueMemoryDc = HandleOwner<HDC, DcTraits>;

}  // namespace uifw
