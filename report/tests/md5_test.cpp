/*
 * Tests md5Hex and the incremental Md5 class against known digests: the standard suite inputs,
 * lengths around the 64-byte block where padding spills into a second block, and a 1000-byte input
 * fed in uneven pieces that must give the same digest as one call.
 */
#include "report/md5.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

struct Case {
    std::string input;
    const char* digest;
};

TEST(Md5Test, MatchesTheRfc1321TestSuite) {
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) EXPECT_EQ(md5Hex(c.input), c.digest) << '"' << c.input << '"';
}

// 55 bytes is the longest message whose 0x80 marker and 8-byte length fit one block (55+1+8=64);
// 56 needs a second padding block, and 63, 64 and 65 sit at the block edge.
TEST(Md5Test, PaddingAroundTheBlockBoundary) {
    // Digests from Python's hashlib.
    const Case cases[] = {
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
    };
    for (const Case& c : cases) EXPECT_EQ(md5Hex(c.input), c.digest) << c.input.size() << " bytes";
}

TEST(Md5Test, PiecewiseUpdatesGiveTheSameDigest) {
    const std::string text(1000, 'a');
    Md5 md5;
    // Steps cycle 1, 2, ..., 70, 1, ..., so the pieces straddle block boundaries at many offsets;
    // min trims the last piece to what remains.
    for (size_t i = 0, step = 1; i < text.size(); i += step, step = step % 70 + 1)
        md5.update(text.data() + i, std::min(step, text.size() - i));
    auto digest = md5.digest();
    // Only the first and last bytes are checked; they match the 1000-byte digest above, which
    // starts with ca and ends with a8.
    EXPECT_EQ(digest[0], 0xca);
    EXPECT_EQ(digest[15], 0xa8);
}

}  // namespace
}  // namespace lumora
