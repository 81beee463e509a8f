// Base64 with the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/"),
// "=" padding and no line breaks.
#pragma once

#include <cstddef>

// Characters rkm_base64_encode writes for `length` input bytes: 4 per started
// group of 3.
size_t rkm_base64_encoded_length(size_t length);

// Writes exactly rkm_base64_encoded_length(length) characters to `out` and no
// terminator (give a zero-filled buffer or use the count). Returns the count.
int rkm_base64_encode(char* out, const unsigned char* in, int length);

// Decodes `length` characters of `text` into `out`, which holds `capacity`
// bytes. Stops at the first "=", skips characters outside the alphabet (line
// breaks, spaces), and writes a zero byte after the decoded bytes. Returns the
// number of decoded bytes, or -1 when the text is malformed (a dangling single
// character, an unfinished group without "=") or the bytes and the zero byte
// would not fit `capacity`; `out` is then left with unspecified contents but
// nothing is written past `capacity`.
int rkm_base64_decode(const char* text, int length, unsigned char* out, size_t capacity);
