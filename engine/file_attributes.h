// Which file attributes an unpacked file receives from its archive entry.
//
// A 7z entry may store an attribute word: Windows attributes in the low 16
// bits and, when the archive was packed on a Unix system, the marker 0x8000
// with the file's Unix mode in the high 16 bits. Only the attributes a file
// may carry on Windows are taken over: read-only, hidden, system, archive and
// not-content-indexed. Everything else (folder and device flags, reparse and
// sparse flags, the Unix marker and mode) is dropped.
//
//   attributesFromArchive(word)   the attributes to give the file, or
//                                 FILE_ATTRIBUTE_NORMAL when none remain.
//   attributesToApply(word, out)  false when a freshly written file has them
//                                 already (a new file carries "archive" and
//                                 nothing else), so no call is needed; else
//                                 true with the attributes in `out`.
#pragma once

#include <windows.h>

#include <cstdint>

namespace lumora {

uint32_t attributesFromArchive(uint32_t word);
bool attributesToApply(uint32_t word, uint32_t& out);

// Attributes that keep a file from being replaced or deleted until cleared.
constexpr uint32_t kProtectingAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

}  // namespace lumora
