/*
 * Looks up an INSTALLSOFT resource by id in the given module, or in the executable when null, and
 * returns its mapped bytes or an empty view.
 */
#include "engine/payload_files.h"

namespace lumora {

PayloadView FindPayloadResource(HMODULE module, int resourceId) {
    if (!module) module = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"INSTALLSOFT");
    if (!found) return {};
    HGLOBAL loaded = ::LoadResource(module, found);
    DWORD size = ::SizeofResource(module, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data || size == 0) return {};
    return {data, size};
}

}  // namespace lumora
