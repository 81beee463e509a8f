// Runs the finish step twice over (as two installs would) for a branded site
// and leaves its shortcuts in the prefix for integration.sh to read with
// lnkinfo. Run on its own, after the other tests (which reset the folders).
#include <gtest/gtest.h>

#include "system/finish_actions.h"
#include "system_state.h"

namespace lumora::testing {
namespace {

TEST(LinkFiles, FinishStepRunTwiceForABrandedSite) {
    resetSystemState();
    const std::wstring dir = kInstallDir;
    ASSERT_TRUE(copyRecorderTo(dir + L"\\bin\\Lumora.exe"));
    ASSERT_TRUE(copyRecorderTo(dir + L"\\qenv52\\qenv52.exe"));
    ASSERT_TRUE(writeTextFile(dir + L"\\qenv52\\app.xml",
                              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<site>\r\n"
                              "<item name=\"id\" val=\"qenv\"/>\r\n"
                              "<item name=\"name\" val=\"\xE6\xB5\x8B\xE8\xAF\x95\xE7\xAB\x99\"/>\r\n"  // 测试站
                              "</site>\r\n"));
    for (int run = 0; run < 2; ++run) {
        InstallContext context;
        context.installDir = dir;
        context.siteFolder = kSiteFolder;
        finishInstall(context);
        registerUrlProtocol(context);
        EXPECT_EQ(context.siteCode, kSiteCode);
    }
    EXPECT_TRUE(fileExists(desktopFolder() + L"\\" + kSiteName + L".lnk"));
}

}  // namespace
}  // namespace lumora::testing
