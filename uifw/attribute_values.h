// Parsing of layout attribute values: numbers, lists, colours, booleans and
// image strings. Malformed values read as zero/false/empty, never fail.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace uifw {

int ParseInt(const wchar_t* value);    // decimal; 0 when not a number
bool ParseBool(const wchar_t* value);  // "true" (any case) or "1"
// "l,t,r,b" (missing parts are 0; each clamped like ParseInt).
RECT ParseRect(const wchar_t* value);
SIZE ParseSize(const wchar_t* value);    // "cx,cy"
POINT ParsePoint(const wchar_t* value);  // "x,y"
// "#AARRGGBB", "#RRGGBB" (opaque) or "0xAARRGGBB".
uint32_t ParseColor(const wchar_t* value);

// An image string: a bare file name, or key='value' pairs with file, source,
// dest, corner and fade.
struct ImageSpec {
    std::wstring file;
    RECT source = {0, 0, 0, 0};  // empty = the whole image
    RECT dest = {0, 0, 0, 0};    // relative to the control; empty = whole control
    RECT corner = {0, 0, 0, 0};
    uint8_t fade = 255;
    bool hasDest = false;
};
ImageSpec ParseImageSpec(const wchar_t* value);

}  // namespace uifw
