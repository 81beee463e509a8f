// The one owning wrapper for operating-system resources, header-only and
// free of any other code of ours, so every part of the program may use it:
// the UI framework and the XML reader (which stand alone) as well as the rest
// (support/unique_resource.h names the kinds they share).
//
// UniqueResource<T, Close, Empty> holds one T and hands it to Close::close
// when it goes out of scope; Close::valid tells a value worth closing from
// "none" (Empty is what an owner holds when it owns nothing). None of it
// throws. get() reads the raw value, put() hands out the address of the
// (released) slot for "out" parameters, release() gives up ownership.
#pragma once

#include <windows.h>

#include <utility>

namespace raii {

template <typename T, typename Close, T Empty>
class UniqueResource {
public:
    UniqueResource() = default;
    explicit UniqueResource(T value) : value_(value) {}
    ~UniqueResource() { reset(); }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    T get() const { return value_; }
    bool valid() const { return Close::valid(value_); }
    explicit operator bool() const { return valid(); }
    T* put() {
        reset();
        return &value_;
    }
    T release() { return std::exchange(value_, Empty); }
    void reset(T value = Empty) {
        T old = std::exchange(value_, value);
        if (Close::valid(old)) Close::close(old);
    }

private:
    T value_ = Empty;
};

// Win32 uses both null and INVALID_HANDLE_VALUE for "no handle".
struct CloseKernelHandle {
    static bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { ::CloseHandle(h); }
};

// A kernel handle (file, event, process, ...) closed with CloseHandle.
using UniqueHandle = UniqueResource<HANDLE, CloseKernelHandle, nullptr>;

}  // namespace raii
