// The two operations that close an installation, and the URL protocol that
// the worker registers right after the first.
#pragma once

#include <optional>

#include "engine/install_context.h"

namespace lumora {

// The new-features page opened at the end (build setting LUMORA_FEATURES_URL).
extern const wchar_t kFeaturesPageUrl[];

// HKEY_LOCAL_MACHINE key of the auto-start value "lumo".
extern const wchar_t kRunKey[];

// Worker thread, once, after a good unpack. In this order:
//  1. clientExePath = installDir + "\bin\Lumora.exe";
//  2. site identification (InstallSiteZip); for a site it identifies, the
//     earlier site locale is read, then removeSiteRegistration runs;
//  3. the client's desktop and Programs shortcuts ("Lumora"), its uninstall
//     entry "Lumora" and its "卸载.lnk";
//  4. with a site display name: SetControlText "runlumorabtn" = "立即启动<name>";
//  5. for a branded site (code not "lumo" in any case, name and code found):
//     siteExePath = installDir\<siteFolder>\<siteFolder>.exe and, only when that
//     file exists, the same shortcuts and entry (key siteFolder) for it;
//  6. writeProductKeys with that earlier locale (and the report for the
//     product's own site);
//  7. StartTimer TIMER_FINISH, 20 ms.
// Display changes go through context.display to context.window, in order.
void finishInstall(InstallContext& context);

// Worker thread, after finishInstall: HKCR\lumora as the "lumora" URL scheme,
// "URL:Lumora协议", an empty "URL Protocol", DefaultIcon = the client path and
// Shell\open\Command = "<installDir>\bin\Lumora.exe" -x "%1".
void registerUrlProtocol(InstallContext& context);

// The uninstaller's side of the two above, each only when it names this
// install's client "<installDir>\bin\Lumora.exe" (without case, quoted or
// not): the value "lumo" of kRunKey in HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER with its Explorer\StartupApproved\Run entry of the same
// hive; HKCR\lumora when its open command starts that client.
void removeAutoStart(const std::wstring& clientExePath);
void unregisterUrlProtocol(const std::wstring& installDir);

// The finish-page options as the window sees them when the commit runs;
// std::nullopt when the option control does not exist.
struct FinishPageOptions {
    std::optional<bool> runClient;     // "runlumorabtn"
    std::optional<bool> autoStart;     // "bootstartbtn"
    std::optional<bool> showFeatures;  // "newattribbtn"
};

// UI thread, after finishInstall (context.installFinished set). In this order:
//  1. when runClient is selected or in update mode: opens siteExePath when that
//     file exists, else clientExePath (SW_SHOW); when this process is
//     elevated, only a path below installDir (isPlainPathBelow, both as
//     fullPathName resolves them);
//  2. when autoStart exists: writes (selected) or deletes (not selected) the
//     value "lumo" = clientExePath in double quotes, of kRunKey;
//  3. when showFeatures exists and is selected or in update mode: opens
//     kFeaturesPageUrl with the "IEXPLORE" program that App Paths names
//     (app_paths.h), or, when there is none or it does not start, with the
//     URL's association (openPageForUser: the user's default browser, or,
//     elevated without a desktop shell, the machine-wide one);
//  4. posts WM_CLOSE to context.window.
// What is started goes through startForUser (user_launch.h): it runs as the
// user, not with the installer's administrator token, and nothing is ever
// started by a bare name. Nothing is reported; a failed start or write is
// ignored.
void commitFinishPage(InstallContext& context, const FinishPageOptions& options);

}  // namespace lumora
