#include <windows.h>

#include "engine/site_config.h"
#include "support/text.h"
#include "system/app_entry.h"
#include "system/file_checks.h"
#include "system/finish_actions.h"
#include "system/product_keys.h"
#include "system/site_cleanup.h"

namespace lumora {
namespace {

// Desktop and Programs shortcuts, the uninstall entry, then the uninstall
// shortcut (same name and folder, target the uninstaller).
void registerApplication(AppEntry entry, const std::wstring& uninstaller) {
    entry.createDesktopShortcut();
    entry.createProgramsShortcut(false);
    entry.writeUninstallEntry(uninstaller, entry.name);
    entry.target = uninstaller;
    entry.createProgramsShortcut(true);
}

}  // namespace

void finishInstall(InstallContext& context) {
    // The paths are assigned rather than appended to, so the result does not
    // depend on what an earlier call left in the context.
    context.clientExePath = context.installDir + L"\\bin\\Lumora.exe";
    const std::wstring clientUninstaller = context.installDir + L"\\bin\\UnInstall.exe";

    // The site's earlier registration is removed once the site is identified
    // (both code and name found), but its language is read first: an update
    // carries it over.
    std::wstring displayName;
    const bool identified = InstallSiteZip(context, displayName, nullptr) && !displayName.empty();
    const std::wstring siteLocale = earlierSiteLocale(context.siteCode);
    if (identified) removeSiteRegistration(context, displayName, context.siteCode);

    registerApplication(AppEntry{context.clientExePath, kProductName, kProductName}, clientUninstaller);

    if (!displayName.empty()) {
        const std::wstring text = L"\x7acb\x5373\x542f\x52a8" + displayName;  // 立即启动<name>
        context.display.post(context.window,
                             DisplayRequest{DisplayRequest::Kind::SetControlText, 0, 0, L"runlumorabtn", text});
    }

    if (!equalsNoCase(context.siteCode, kOwnSiteCode) && !displayName.empty() && !context.siteCode.empty()) {
        const std::wstring siteDir = context.installDir + L"\\" + context.siteFolder + L"\\";
        const std::wstring siteUninstaller = siteDir + L"UnInstall.exe";
        context.siteExePath = siteDir + context.siteFolder + L".exe";
        if (fileExists(context.siteExePath))
            registerApplication(AppEntry{context.siteExePath, displayName, context.siteFolder}, siteUninstaller);
    }

    writeProductKeys(context, context.siteCode, siteLocale);

    context.display.post(context.window, DisplayRequest{DisplayRequest::Kind::StartTimer, 20, TIMER_FINISH, L"", L""});
}

}  // namespace lumora
