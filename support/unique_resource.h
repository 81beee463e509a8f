// Small owning wrappers for operating-system resources.
//
// One type per kind of resource; each closes what it owns when it goes out of
// scope, so every path out of an operation releases what the operation opened.
// The handle owners are the one shared template of raii/unique_resource.h
// (get, put, release, reset); VARIANT, COM and apartment owners follow here.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <utility>

#include "raii/unique_resource.h"

namespace lumora {

// The shared template (raii/unique_resource.h), under the names this code uses.
using raii::UniqueResource;

namespace detail {
using raii::CloseKernelHandle;
// A thread is waited for before its handle is closed: its owner outlives it.
struct JoinThread {
    static bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) {
        ::WaitForSingleObject(h, INFINITE);
        ::CloseHandle(h);
    }
};
struct CloseFind {
    static bool valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void close(HANDLE h) { ::FindClose(h); }
};
struct CloseKey {
    static bool valid(HKEY k) { return k != nullptr; }
    static void close(HKEY k) { ::RegCloseKey(k); }
};
struct CloseLibrary {
    static bool valid(HMODULE m) { return m != nullptr; }
    static void close(HMODULE m) { ::FreeLibrary(m); }
};
struct CloseLocal {
    static bool valid(HLOCAL m) { return m != nullptr; }
    static void close(HLOCAL m) { ::LocalFree(m); }
};
struct CloseCoTaskMem {
    static bool valid(void* p) { return p != nullptr; }
    static void close(void* p) { ::CoTaskMemFree(p); }
};
struct CloseBstr {
    static bool valid(BSTR b) { return b != nullptr; }
    static void close(BSTR b) { ::SysFreeString(b); }
};
}  // namespace detail

using raii::UniqueHandle;
// A thread handle (from _beginthreadex): reset() and the destructor wait for
// the thread to end, so whatever it borrows must outlive the owner.
using JoinedThread = UniqueResource<HANDLE, detail::JoinThread, nullptr>;
using UniqueFindHandle = UniqueResource<HANDLE, detail::CloseFind, nullptr>;
using UniqueKey = UniqueResource<HKEY, detail::CloseKey, nullptr>;
using UniqueLibrary = UniqueResource<HMODULE, detail::CloseLibrary, nullptr>;
using UniqueLocalMemory = UniqueResource<HLOCAL, detail::CloseLocal, nullptr>;
using UniqueCoTaskMemory = UniqueResource<void*, detail::CloseCoTaskMem, nullptr>;
using UniqueBstr = UniqueResource<BSTR, detail::CloseBstr, nullptr>;

// Owns one VARIANT: initialised empty, cleared (releasing a BSTR or interface
// it holds) when the object ends.
class UniqueVariant {
public:
    UniqueVariant() { ::VariantInit(&value_); }
    ~UniqueVariant() { ::VariantClear(&value_); }
    UniqueVariant(const UniqueVariant&) = delete;
    UniqueVariant& operator=(const UniqueVariant&) = delete;

    // A VT_BSTR copy of `text`, or VT_EMPTY when `text` is null.
    static UniqueVariant text(const wchar_t* text) {
        UniqueVariant v;
        if (text) {
            v.value_.vt = VT_BSTR;
            v.value_.bstrVal = ::SysAllocString(text);
        }
        return v;
    }
    static UniqueVariant integer(LONG number) {
        UniqueVariant v;
        v.value_.vt = VT_I4;
        v.value_.lVal = number;
        return v;
    }
    UniqueVariant(UniqueVariant&& other) noexcept : value_(other.value_) { ::VariantInit(&other.value_); }

    const VARIANT& get() const { return value_; }
    VARIANT* pointer() { return &value_; }
    VARIANT* put() {
        ::VariantClear(&value_);
        return &value_;
    }

private:
    VARIANT value_;
};

// Owns one reference of a COM interface.
template <typename I>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    I* get() const { return p_; }
    I* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    I** put() {
        reset();
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }

private:
    I* p_ = nullptr;
};

// Balances one successful CoInitializeEx/CoInitialize on this thread.
class ComApartment {
public:
    explicit ComApartment(DWORD model = COINIT_APARTMENTTHREADED)
        : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, model))) {}
    ~ComApartment() {
        if (initialised_) ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool initialised_;
};

}  // namespace lumora
