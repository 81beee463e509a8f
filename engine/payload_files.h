// The embedded payload archives, where the module maps them.
//
//   FindPayloadResource   the resource's bytes as the loaded module maps
//                         them: read in place, never copied or written out;
//                         valid while the module stays loaded (nothing to free)
//
// Payload resources have the type "INSTALLSOFT"; the ids are below.
#pragma once

#include <windows.h>

#include <cstddef>

namespace lumora {

constexpr int kClientArchiveResource = 140;
constexpr int kSiteArchiveResource = 143;
// A patch installer carries this one instead of the two archives
// (patch_manifest.h).
constexpr int kPatchResource = 145;

// A resource as the module maps it.
struct PayloadView {
    const void* data = nullptr;
    size_t size = 0;
    explicit operator bool() const { return data != nullptr && size != 0; }
};

// `module` null means the running executable. An empty view when the resource
// is missing or has no bytes.
PayloadView FindPayloadResource(HMODULE module, int resourceId);

}  // namespace lumora
