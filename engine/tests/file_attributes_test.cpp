// Which attributes an unpacked file gets from its archive's attribute word.
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/file_attributes.h"

namespace lumora {
namespace {

// A word as a Unix packer stores it: mode in the high half, the 0x8000 marker,
// and the Windows attributes it derived from the mode in the low bits.
constexpr uint32_t unixWord(uint32_t mode, uint32_t low) {
    return (mode << 16) | 0x8000u | low;
}

TEST(FileAttributesTest, OnlyWindowsFileAttributesAreCarriedOver) {
    constexpr uint32_t R = FILE_ATTRIBUTE_READONLY, H = FILE_ATTRIBUTE_HIDDEN, S = FILE_ATTRIBUTE_SYSTEM,
                       A = FILE_ATTRIBUTE_ARCHIVE, I = FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, N = FILE_ATTRIBUTE_NORMAL;
    struct Case {
        uint32_t word;
        uint32_t attributes;
        bool apply;  // false: a freshly written file has them already
    } cases[] = {
        {A, A, false},  // the usual word of a Windows packer
        {0, N, true},   // nothing stored: no attribute at all
        {N, N, true},
        {R | A, R | A, true},
        {H, H, true},
        {S | H | R, S | H | R, true},
        {I | A, I | A, true},
        {FILE_ATTRIBUTE_DIRECTORY | A, A, false},  // a folder flag on a file entry
        {FILE_ATTRIBUTE_DEVICE, N, true},
        {FILE_ATTRIBUTE_TEMPORARY | A, A, false},
        {FILE_ATTRIBUTE_SPARSE_FILE | R, R, true},
        {FILE_ATTRIBUTE_REPARSE_POINT | A, A, false},
        {FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_ENCRYPTED | H, H, true},
        {0x00400000 | 0x00080000 | A, A, false},  // recall-on-access, pinned
        {unixWord(0100644, A), A, false},         // a regular file packed on Linux
        {unixWord(0100755, A), A, false},         // an executable one
        {unixWord(0100444, R | A), R | A, true},  // no write bit: the packer adds read-only
        {unixWord(0120777, A), A, false},         // a symbolic link stays a plain file
        {unixWord(0040755, FILE_ATTRIBUTE_DIRECTORY), N, true},
        {unixWord(0177777, 0), N, true},  // every mode bit set, no Windows bit
        {0xFFFFFFFFu, R | H | S | A | I, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "word 0x" << c.word);
        EXPECT_EQ(attributesFromArchive(c.word), c.attributes);
        uint32_t applied = 0;
        EXPECT_EQ(attributesToApply(c.word, applied), c.apply);
        EXPECT_EQ(applied, c.attributes);
    }
}

}  // namespace
}  // namespace lumora
