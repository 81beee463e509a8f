// Owners for the Win32 handles the framework opens: the shared template of
// raii/unique_resource.h (which depends on nothing, as the framework must
// not), with the GDI and DC kinds only the framework uses.
#pragma once

#include <windows.h>

#include "raii/unique_resource.h"

namespace uifw {

using UniqueFile = raii::UniqueHandle;

template <class Gdi>
struct DeleteGdiObject {
    static bool valid(Gdi h) { return h != nullptr; }
    static void close(Gdi h) { ::DeleteObject(h); }
};
using UniqueFont = raii::UniqueResource<HFONT, DeleteGdiObject<HFONT>, nullptr>;
using UniqueRegion = raii::UniqueResource<HRGN, DeleteGdiObject<HRGN>, nullptr>;
using UniqueBitmap = raii::UniqueResource<HBITMAP, DeleteGdiObject<HBITMAP>, nullptr>;

struct DeleteDc {
    static bool valid(HDC h) { return h != nullptr; }
    static void close(HDC h) { ::DeleteDC(h); }
};
using UniqueMemoryDc = raii::UniqueResource<HDC, DeleteDc, nullptr>;

}  // namespace uifw
