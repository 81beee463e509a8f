/*
 * Keeps the read-only, hidden, system, archive and not-indexed bits of a stored word, or gives
 * FILE_ATTRIBUTE_NORMAL when none of them is set.
 */
#include "engine/file_attributes.h"

namespace lumora {

namespace {
constexpr uint32_t kCarriedOver = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
}

uint32_t attributesFromArchive(uint32_t word) {
    const uint32_t kept = word & kCarriedOver;
    return kept ? kept : FILE_ATTRIBUTE_NORMAL;
}

bool attributesToApply(uint32_t word, uint32_t& out) {
    out = attributesFromArchive(word);
    // Example: word 0x20 (archive only) gives out 0x20 and false, so there is nothing to set.
    return out != FILE_ATTRIBUTE_ARCHIVE;
}

}  // namespace lumora
