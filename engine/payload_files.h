// From an embedded payload resource to a file on disk.
//
//   FindPayloadResource   the resource's bytes where the module maps them
//                         (valid while the module stays loaded; nothing to free)
//   LoadPayloadResource   a heap copy of those bytes; the caller owns it and
//                         should drop it as soon as it is written
//   MakeTempWorkDir       <temporary path><name>, every level created
//   WriteBufferToFile     create or replace a file with a buffer, in one write
//
// Payload resources have the type "INSTALLSOFT"; the ids are below.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace lumora {

constexpr int kClientArchiveResource = 140;
constexpr int kSiteArchiveResource = 143;

// A resource as the module maps it.
struct PayloadView {
    const void* data = nullptr;
    size_t size = 0;
    explicit operator bool() const { return data != nullptr && size != 0; }
};

// A heap copy of a resource (plain heap, released by its owner).
class PayloadBuffer {
public:
    PayloadBuffer() = default;
    PayloadBuffer(uint8_t* data, size_t size) : data_(data), size_(size) {}
    const uint8_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    void reset() {
        data_.reset();
        size_ = 0;
    }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> data_;
    size_t size_ = 0;
};

// `module` null means the running executable. An empty view when the resource
// is missing or has no bytes.
PayloadView FindPayloadResource(HMODULE module, int resourceId);

// An empty buffer when the resource is missing, empty, or memory runs out.
PayloadBuffer LoadPayloadResource(HMODULE module, int resourceId);

// The system's temporary path (ANSI) followed directly by `name`; each level
// is created in turn, levels that exist already are fine.
std::string MakeTempWorkDir(const char* name);

// Creates or replaces `path` (write access, no sharing, normal attributes)
// and writes `size` bytes in one call. 0 on success, 1 when the file cannot
// be created or fewer bytes were written.
int WriteBufferToFile(const std::wstring& path, const void* data, size_t size);

}  // namespace lumora
