#include "report/form_encode.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(FormEncodeTest, EncodesByteByByte) {
    struct Case {
        std::string input;
        const char* encoded;
    } const cases[] = {
        {"", ""},
        {"AZaz09", "AZaz09"},
        {"-_.~", "-_.~"},
        {std::string(" \t\n\v\f\r"), "++++++"},
        {"a b", "a+b"},
        {"/", "%2F"},
        {"+", "%2B"},
        {"=&?%#", "%3D%26%3F%25%23"},
        {std::string("\x00\x01\x7F", 3), "%00%01%7F"},
        {"\xE4\xB8\xAD", "%E4%B8%AD"},  // UTF-8 of U+4E2D, uppercase hex
        {"ab+c/d=", "ab%2Bc%2Fd%3D"},   // base64 text as it appears in "mac"
        {"\xFF", "%FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(formEncode(c.input), c.encoded) << '"' << c.input << '"';
}

}  // namespace
}  // namespace lumora
