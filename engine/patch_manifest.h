// The patch resource of a patch installer: a manifest of every file of the
// installed version and of the new one, and the data that turns one into the
// other. Made on the build host by scripts/make-patch; read here.
//
// Layout (all integers little-endian; sizes in bytes):
//   header, 64 bytes
//     0   "LUMPATCH"
//     8   u32  format version (kPatchFormatVersion; others are refused)
//     12  u32  entry count
//     16  u64  manifest size: the bytes from 64 to the data
//     24  u64  data size: the bytes after the manifest, to the end
//     32  32   SHA-256 of every byte from 64 to the end
//   manifest
//     u16 + UTF-8   the version patched from, then the version made
//     per entry:
//       u8   operation (PatchOperation)
//       u8   1 when `attributes` is the new file's attribute word, else 0
//       u16  path length, then after the fixed part the path: UTF-8, a plain
//            relative path below the install folder, '\' between levels
//       u32  attributes
//       u64  old size,  32 bytes old SHA-256
//       u64  new size,  32 bytes new SHA-256
//       u64  data size: this entry's bytes in the data, which follow each
//            other in entry order and fill the data exactly
//   data
//     Patch: one zstd frame whose content is the new file, made with the old
//     file as prefix (zstd_patch.h). Add: one zstd frame of the new file.
//
// parsePatch checks everything that can be checked without the install
// folder: the size, the magic, the version, the SHA-256, every length and
// sum, that each operation has the sizes and data it needs (same: old and
// new equal, no data; remove: no new file, no data; folder: no sizes, no
// data), and that paths are plain relative paths (support/plain_path.h)
// named once (without regard to case), each file's parent levels not named
// as files. A refusal leaves `error` saying what was wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/sha256.h"

namespace lumora {

inline constexpr char kPatchMagic[8] = {'L', 'U', 'M', 'P', 'A', 'T', 'C', 'H'};
inline constexpr uint32_t kPatchFormatVersion = 1;
inline constexpr size_t kPatchHeaderSize = 64;
// Largest file a patch may make or read: what a 32-bit process can hold.
inline constexpr uint64_t kPatchMaxFileSize = uint64_t(1) << 30;

enum class PatchOperation : uint8_t {
    Same = 0,    // unchanged: old and new are the same file
    Patch = 1,   // changed: new = zstd frame decoded with the old file as prefix
    Add = 2,     // new only: must be absent, or already the new file
    Remove = 3,  // old only: taken away
    Folder = 4,  // a folder of the new version (kept or made)
};

struct PatchEntry {
    PatchOperation operation = PatchOperation::Same;
    std::wstring path;  // relative, '\' between levels
    bool hasAttributes = false;
    uint32_t attributes = 0;
    uint64_t oldSize = 0;
    Sha256Digest oldSha{};
    uint64_t newSize = 0;
    Sha256Digest newSha{};
    const uint8_t* data = nullptr;  // inside the parsed bytes
    size_t dataSize = 0;
};

struct PatchManifest {
    std::wstring fromVersion;
    std::wstring toVersion;
    std::vector<PatchEntry> entries;  // in the resource's order
};

// Reads `size` bytes at `bytes` (kept alive by the caller: entries point into
// them). False with `error` set when anything is wrong; `manifest` is then
// unspecified.
bool parsePatch(const uint8_t* bytes, size_t size, PatchManifest& manifest, std::string& error);

}  // namespace lumora
