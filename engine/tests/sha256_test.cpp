// SHA-256 against the FIPS 180-4 examples and hashlib, in one piece and in
// pieces that cross block boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/sha256.h"

namespace lumora {
namespace {

// Each input is hashed in a single call and compared as text, so toHex must give lowercase digits.
// The million 'a' case runs the compression over many blocks, and the empty input tests padding
// alone.
TEST(Sha256Test, KnownDigests) {
    const struct {
        std::string input;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55, 56 and 64 bytes: the padding's edge cases (python3 hashlib).
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    for (const auto& c : cases) {
        // Logging the size rather than the input keeps a failure for the million-byte case
        // readable.
        EXPECT_EQ(toHex(sha256Of(c.input.data(), c.input.size())), c.hex) << c.input.size() << " bytes";
    }
}

TEST(Sha256Test, PiecesGiveTheSameDigestAsOneCall) {
    std::string input;
    // Byte i is i * 7 + 3 cut to a char, so neighbouring bytes differ and a piece fed twice or out
    // of order changes the digest.
    for (int i = 0; i < 1000; ++i) input += static_cast<char>(i * 7 + 3);
    // The totals straddle the 64-byte block. Up to 55 bytes, the padding and length fit in the
    // same block; at 56 they spill into a new one; 119 and 120 repeat this in the second block.
    for (size_t total : {0u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
        const std::string part = input.substr(0, total);
        const Sha256Digest whole = sha256Of(part.data(), part.size());
        // Pieces of 1 and 3 split blocks mid-way, and 63, 64 and 65 end just before, on or after a
        // block edge.
        for (size_t piece : {1u, 3u, 63u, 64u, 65u}) {
            Sha256 hash;
            // The last piece is cut short by min: 55 bytes in pieces of 3 end with one byte at
            // offset 54. For total 0 no update is made, and finish alone must give the empty
            // digest.
            for (size_t at = 0; at < part.size(); at += piece)
                hash.update(part.data() + at, std::min(piece, part.size() - at));
            EXPECT_EQ(hash.finish(), whole) << total << " bytes in pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace lumora
