#include "report/install_report_request.h"

#include <gtest/gtest.h>

#include "report/request_signing.h"
#include "support/text.h"

namespace lumora {
namespace {

TEST(InstallReportPathTest, FillsTheTemplateWithEncodedValues) {
    EXPECT_EQ(installReportPath("_", "2.7.9.8", "ab+/cdef"),
              "/v1/frag/install?channel=_&version=2.7.9.8&mac=ab%2B%2Fcdef");
    EXPECT_EQ(installReportPath("p 1_\xE4\xB8\xAD", "2.7.9.8", "AAAAAAAA"),
              "/v1/frag/install?channel=p+1_%E4%B8%AD&version=2.7.9.8&mac=AAAAAAAA");
}

TEST(InstallReportPathTest, LongChannelIsNeverCut) {
    std::string channel;
    // Each three-byte group encodes to nine characters (%XX per byte), so 200 groups add exactly
    // 1800 characters to the empty-channel template.
    for (int i = 0; i < 200; ++i) channel += "\xE4\xB8\xAD";  // 1800 encoded characters
    std::string path = installReportPath(channel, "2.7.9.8", "AAAAAAAA");
    EXPECT_GT(path.size(), 259u);
    // The 29-character tail holds the whole version and mac, so an intact tail shows nothing was
    // cut after the long channel.
    EXPECT_EQ(path.substr(path.size() - 29), "&version=2.7.9.8&mac=AAAAAAAA");
    EXPECT_EQ(path.size(), std::string("/v1/frag/install?channel=&version=2.7.9.8&mac=AAAAAAAA").size() + 1800);
}

TEST(InstallReportRecordTest, RecordIsMadeAsTheReportNeedsIt) {
    const std::string base = "http://127.0.0.1:8080/";
    // The channel arrives in the ANSI code page (GBK): "中_7".
    auto record = makeInstallReportRecord(base, "\xD6\xD0_7", "ABorPE1e", 1700000000);
    ASSERT_TRUE(record);
    std::string expected =
        signRequestPathAt(base, "/v1/frag/install?channel=%E4%B8%AD_7&version=2.7.9.8&mac=ABorPE1e", 1700000000);
    // The record keeps a wide URL, so it is converted back before comparing with the narrow signed
    // URL.
    EXPECT_EQ(wideToAnsi(record->url), expected);
    EXPECT_EQ(record->notifyWindow, nullptr);
    EXPECT_EQ(record->notifyMessage, 4031u);
    EXPECT_EQ(record->statusCode, 404u);
    EXPECT_EQ(record->body, nullptr);
    EXPECT_EQ(record->bodyLength, 0u);
    EXPECT_TRUE(record->auxText.empty());
    EXPECT_EQ(record->auxValue1, 0);
    EXPECT_EQ(record->auxValue2, 0);
}

}  // namespace
}  // namespace lumora
