#include "support/api/win32/rkm_base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string encode(const std::string& bytes) {
    std::string out(rkm_base64_encoded_length(bytes.size()) + 4, 'x');
    int count = rkm_base64_encode(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    // Exactly `count` characters, no terminator after them.
    EXPECT_EQ(out.substr(static_cast<size_t>(count)), "xxxx");
    return out.substr(0, static_cast<size_t>(count));
}

// Decoded bytes, or "<-1>" for malformed text.
std::string decode(const std::string& text, size_t capacity = 64) {
    std::string out(capacity + 1, '#');  // one guard byte past the capacity
    int count = rkm_base64_decode(text.data(), static_cast<int>(text.size()),
                                  reinterpret_cast<unsigned char*>(out.data()), capacity);
    EXPECT_EQ(out[capacity], '#') << "wrote past the capacity";
    if (count < 0) return "<-1>";
    EXPECT_EQ(out[static_cast<size_t>(count)], '\0') << "no terminating zero byte";
    return out.substr(0, static_cast<size_t>(count));
}

struct Vector {
    const char* bytes;
    const char* text;
};

// RFC 4648, section 10.
const Vector kRfcVectors[] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};

TEST(RkmBase64Test, EncodesAndDecodesTheRfcVectors) {
    for (const Vector& v : kRfcVectors) {
        EXPECT_EQ(encode(v.bytes), v.text) << v.bytes;
        EXPECT_EQ(decode(v.text), v.bytes) << v.text;
    }
}

TEST(RkmBase64Test, HighBytesUseTheLastTwoAlphabetCharacters) {
    EXPECT_EQ(encode("\xFB\xFF\xBF"), "+/+/");
    EXPECT_EQ(decode("+/+/"), "\xFB\xFF\xBF");
    // Six bytes (a hardware address) give eight characters without padding.
    EXPECT_EQ(encode(std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6)), "ABorPE1e");
    EXPECT_EQ(encode(std::string(6, '\0')), "AAAAAAAA");
}

TEST(RkmBase64Test, DecoderSkipsLineBreaksAndStrayCharacters) {
    EXPECT_EQ(decode("Zm9v\r\nYmFy"), "foobar");
    EXPECT_EQ(decode("Zm9v\nYmE="), "fooba");
    EXPECT_EQ(decode(" Zm9v YmFy\t"), "foobar");
}

TEST(RkmBase64Test, DecoderStopsAtTheFirstPadding) {
    EXPECT_EQ(decode("Zg==Zm9v"), "f");
    EXPECT_EQ(decode("Zm8=junk"), "fo");
}

TEST(RkmBase64Test, MalformedTextGivesMinusOne) {
    const char* malformed[] = {
        "Zm9vY",    // a single character left over, no padding
        "Zm9vYg",   // unfinished group without "="
        "Zm9vYmE",  // unfinished group without "="
        "Z===",     // one character before the padding
        "Zm9vY=",   // one character before the padding after a full group
    };
    for (const char* text : malformed) EXPECT_EQ(decode(text), "<-1>") << text;
}

TEST(RkmBase64Test, DecoderNeverWritesPastItsCapacity) {
    // "foobar" needs six bytes and the zero byte.
    EXPECT_EQ(decode("Zm9vYmFy", 7), "foobar");
    EXPECT_EQ(decode("Zm9vYmFy", 6), "<-1>");
    EXPECT_EQ(decode("Zm9vYmE=", 5), "<-1>");
    EXPECT_EQ(decode("", 1), "");
    EXPECT_EQ(decode("", 0), "<-1>");
}

}  // namespace
