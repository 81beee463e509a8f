#include "engine/zstd_patch.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <memory>

namespace lumora {
namespace {

struct DctxFree {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

constexpr uint64_t kMinWindowLimit = uint64_t(1) << 20;
constexpr uint64_t kMaxWindowLimit = uint64_t(1) << 30;

}  // namespace

uint64_t zstdWindowLimit(uint64_t prefixSize, uint64_t contentSize) {
    const uint64_t need = prefixSize + contentSize;
    uint64_t limit = kMinWindowLimit;
    while (limit < need && limit < kMaxWindowLimit) limit <<= 1;
    limit <<= 1;
    return limit > kMaxWindowLimit ? kMaxWindowLimit : limit;
}

ZstdResult decodeZstdFrame(const void* frame, size_t frameSize, const void* prefix, size_t prefixSize, void* out,
                           size_t outSize) {
    ZSTD_frameHeader header;
    if (!frame) return ZstdResult::NotOneFrame;
    const size_t read = ZSTD_getFrameHeader(&header, frame, frameSize);
    // Windows beyond what a 32-bit decoder handles are refused by the header reader.
    if (ZSTD_isError(read) && ZSTD_getErrorCode(read) == ZSTD_error_frameParameter_windowTooLarge)
        return ZstdResult::WindowTooLarge;
    if (read != 0 || header.frameType != ZSTD_frame) return ZstdResult::NotOneFrame;
    if (ZSTD_findFrameCompressedSize(frame, frameSize) != frameSize) return ZstdResult::NotOneFrame;
    if (header.frameContentSize != outSize) return ZstdResult::SizeMismatch;
    if (header.windowSize > zstdWindowLimit(prefixSize, outSize)) return ZstdResult::WindowTooLarge;

    std::unique_ptr<ZSTD_DCtx, DctxFree> context(ZSTD_createDCtx());
    if (!context) return ZstdResult::OutOfMemory;
    // Only a frame's own window matters when decoding in one piece, but the
    // limit holds for any streaming use of this context as well.
    ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, 30);
    if (prefixSize && ZSTD_isError(ZSTD_DCtx_refPrefix(context.get(), prefix, prefixSize)))
        return ZstdResult::DecodeFailed;
    // A zero-length output has no address to give: decode into a byte of ours.
    unsigned char none = 0;
    void* target = outSize ? out : &none;
    const size_t made = ZSTD_decompressDCtx(context.get(), target, outSize, frame, frameSize);
    if (ZSTD_isError(made)) {
        return ZSTD_getErrorCode(made) == ZSTD_error_memory_allocation ? ZstdResult::OutOfMemory
                                                                       : ZstdResult::DecodeFailed;
    }
    return made == outSize ? ZstdResult::Ok : ZstdResult::DecodeFailed;
}

const char* zstdResultText(ZstdResult result) {
    switch (result) {
        case ZstdResult::Ok:
            return "ok";
        case ZstdResult::NotOneFrame:
            return "not one zstd frame";
        case ZstdResult::SizeMismatch:
            return "frame content size differs from the manifest";
        case ZstdResult::WindowTooLarge:
            return "frame window too large";
        case ZstdResult::DecodeFailed:
            return "frame does not decode";
        case ZstdResult::OutOfMemory:
            return "out of memory";
    }
    return "unknown";
}

}  // namespace lumora
