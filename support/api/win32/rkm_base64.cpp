/*
 * Implements the Base64 encoder and decoder declared in the header, with a table for encoding and
 * sixBitValue for the reverse mapping. Encoding packs each three input bytes into a 24-bit group
 * and emits four characters, padding a short last group with "=". Decoding gathers six bits per
 * accepted character and flushes three bytes per four characters. It accepts a partial final group
 * only after "=".
 */
#include "support/api/win32/rkm_base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sixBitValue(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

size_t rkm_base64_encoded_length(size_t length) {
    // Rounds up to whole groups: 4 bytes give 2 groups, so 8 characters.
    return (length + 2) / 3 * 4;
}

int rkm_base64_encode(char* out, const unsigned char* in, int length) {
    int written = 0;
    for (int i = 0; i < length; i += 3) {
        int remaining = length - i;
        // Missing bytes stay zero, so a 1-byte tail yields two real characters and two "=".
        unsigned group = static_cast<unsigned>(in[i]) << 16;
        if (remaining > 1) group |= static_cast<unsigned>(in[i + 1]) << 8;
        if (remaining > 2) group |= in[i + 2];
        out[written++] = kAlphabet[(group >> 18) & 63];
        out[written++] = kAlphabet[(group >> 12) & 63];
        out[written++] = remaining > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out[written++] = remaining > 2 ? kAlphabet[group & 63] : '=';
    }
    return written;
}

int rkm_base64_decode(const char* text, int length, unsigned char* out, size_t capacity) {
    size_t written = 0;
    unsigned group = 0;
    int collected = 0;
    bool sawPadding = false;
    auto put = [&](unsigned char byte) {
        // Keep one byte free for the terminating zero.
        if (written + 1 >= capacity) return false;
        out[written++] = byte;
        return true;
    };
    for (int i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            sawPadding = true;
            break;
        }
        int value = sixBitValue(c);
        if (value < 0) continue;
        group = (group << 6) | static_cast<unsigned>(value);
        // Four characters make 24 bits, split into three bytes from the high end.
        if (++collected == 4) {
            if (!put(static_cast<unsigned char>(group >> 16)) || !put(static_cast<unsigned char>(group >> 8)) ||
                !put(static_cast<unsigned char>(group)))
                return -1;
            group = 0;
            collected = 0;
        }
    }
    // Leftovers after "=": two characters hold 12 bits and give one byte, and three hold 18 bits
    // and give two. For example, the values 16 and 16 make group 1040, and 1040>>4 gives byte 65.
    if (collected != 0) {
        // One leftover character holds only 6 bits, not a whole byte, and a partial group without
        // "=" counts as truncated.
        if (!sawPadding || collected == 1) return -1;
        if (collected == 2) {
            if (!put(static_cast<unsigned char>(group >> 4))) return -1;
        } else {
            if (!put(static_cast<unsigned char>(group >> 10)) || !put(static_cast<unsigned char>(group >> 2)))
                return -1;
        }
    }
    // Reached only when capacity is 0, because put always leaves room for the terminator; this
    // guards the write below.
    if (written >= capacity) return -1;
    out[written] = 0;
    return static_cast<int>(written);
}
