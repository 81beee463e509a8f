#include "ui/agreement_text.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

TEST(AgreementTextTest, DecodesTheGbkResourceWithTheAnsiCodePage) {
    std::wstring text;
    ASSERT_TRUE(loadAgreementText(::GetModuleHandleW(nullptr), text));
    EXPECT_EQ(text, L"中文协议");  // exactly the 8 bytes: nothing read past the end
}

TEST(AgreementTextTest, MissingResourceKeepsTheText) {
    std::wstring text = L"before";
    EXPECT_FALSE(loadAgreementText(::GetModuleHandleW(L"kernel32.dll"), text));
    EXPECT_EQ(text, L"before");
}

}  // namespace
}  // namespace lumora
