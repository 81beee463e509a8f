// Leaves the client's and a branded site's shortcuts in the prefix, made twice
// over, for integration.sh to read with lnkinfo. Run on its own, after the
// other tests (which reset the shell folders).
#include <gtest/gtest.h>

#include "system/app_entry.h"
#include "system_state.h"

namespace lumora::testing {
namespace {

TEST(LinkFiles, ClientAndSiteShortcutsMadeTwice) {
    resetSystemState();
    const std::wstring dir = kInstallDir;
    for (int run = 0; run < 2; ++run) {
        AppEntry client{dir + L"\\bin\\Lumora.exe", L"Lumora", L"Lumora"};
        EXPECT_TRUE(client.createDesktopShortcut());
        EXPECT_TRUE(client.createProgramsShortcut(false));
        client.target = dir + L"\\bin\\UnInstall.exe";
        EXPECT_TRUE(client.createProgramsShortcut(true));

        AppEntry site{dir + L"\\qenv52\\qenv52.exe", kSiteName, kSiteFolder};
        EXPECT_TRUE(site.createDesktopShortcut());
        EXPECT_TRUE(site.createProgramsShortcut(false));
        site.target = dir + L"\\qenv52\\UnInstall.exe";
        EXPECT_TRUE(site.createProgramsShortcut(true));
    }
}

}  // namespace
}  // namespace lumora::testing
