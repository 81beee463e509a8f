// The one door to libzstd: decodes a single zstd frame into a buffer the
// caller holds, optionally with the installed file as prefix (the frame was
// made with `zstd --patch-from=<old>` or ZSTD_CCtx_refPrefix).
//
//   ZstdResult r = decodeZstdFrame(frame, frameSize, prefix, prefixSize, out, outSize);
//
// In:  the frame's bytes; the prefix (null and 0 for a frame made without
//      one); `out`, exactly the size the new content must have.
// Out: Ok when the frame is one whole frame whose declared content size is
//      `outSize`, whose window is within zstdWindowLimit(prefixSize, outSize)
//      and which decodes to exactly `outSize` bytes (its own checksum, when
//      it has one, matching). Anything else is a refusal, and `out` holds
//      nothing usable.
// Memory: the decoder's own state (about 160 KB); no window buffer, since the
// whole output is in `out` and the prefix is referenced where it lies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumora {

enum class ZstdResult {
    Ok,
    NotOneFrame,     // not a zstd frame, damaged header, or bytes after it
    SizeMismatch,    // the frame declares no content size or another one
    WindowTooLarge,  // the frame asks for a larger window than allowed
    DecodeFailed,    // corrupt data, a wrong prefix, or a checksum mismatch
    OutOfMemory,     // the decoder's state could not be allocated
};

// The largest window a frame may declare: twice the next power of two of
// prefix plus content (at least 1 MB), never more than 1 GB.
uint64_t zstdWindowLimit(uint64_t prefixSize, uint64_t contentSize);

ZstdResult decodeZstdFrame(const void* frame, size_t frameSize, const void* prefix, size_t prefixSize, void* out,
                           size_t outSize);

const char* zstdResultText(ZstdResult result);

}  // namespace lumora
