#include <windows.h>

#include "engine/client_termination.h"
#include "support/unique_resource.h"
#include "system/app_paths.h"
#include "system/file_checks.h"
#include "system/finish_actions.h"
#include "system/registry.h"
#include "system/user_launch.h"

namespace lumora {

const wchar_t kFeaturesPageUrl[] = L"" LUMORA_FEATURES_URL;
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

namespace {

// A Run value is a command line: unquoted, "C:\Program Files\..." would let
// Windows try "C:\Program.exe" first.
std::wstring quotedCommand(const std::wstring& program) {
    return L"\"" + program + L"\"";
}

void removeAutoStart() {
    UniqueKey run;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS, run.put()) != ERROR_SUCCESS) return;
    ::RegDeleteValueW(run.get(), kOwnSiteCode);
}

bool namesProgram(std::wstring command, const std::wstring& program) {
    if (command.size() >= 2 && command.front() == L'"' && command.back() == L'"')
        command = command.substr(1, command.size() - 2);
    return isSamePath(command, program);
}

// "IEXPLORE" by its App Paths entry, never by a bare-name search; without one
// (or when it does not start) the page opens with the URL's own association.
void openFeaturesPage() {
    const std::wstring iexplore = iexploreProgram();
    if (iexplore.empty() || !startForUser(iexplore, kFeaturesPageUrl)) openPageForUser(kFeaturesPageUrl);
}

// Elevated, a program is started only from below the install folder, which
// the installer made its own: a program anywhere else could be the user's
// choice, run with administrator rights. The paths it is given are built
// there (finishInstall), so this refuses only a path that went wrong. Both
// are compared as the system resolves them (a folder typed with '/' is fine),
// and the program is started by the path that was checked. Empty: refused.
std::wstring programToStart(const InstallContext& context, const std::wstring& program) {
    if (!processIsElevated()) return program;
    const std::wstring full = fullPathName(program);
    return isPlainPathBelow(fullPathName(context.installDir), full) ? full : std::wstring();
}

}  // namespace

void removeAutoStart(const std::wstring& clientExePath) {
    static const wchar_t kApproved[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        if (!namesProgram(regGetString(root, kRunKey, kOwnSiteCode), clientExePath)) continue;
        regDeleteValue(root, kRunKey, kOwnSiteCode);
        regDeleteValue(root, kApproved, kOwnSiteCode);
    }
}

void commitFinishPage(InstallContext& context, const FinishPageOptions& options) {
    if (options.runClient.value_or(false) || context.updateMode) {
        const std::wstring& program = !context.siteExePath.empty() && fileExists(context.siteExePath)
                                          ? context.siteExePath
                                          : context.clientExePath;
        const std::wstring checked = programToStart(context, program);
        if (!checked.empty()) startForUser(checked);
    }

    if (options.autoStart.has_value()) {
        if (*options.autoStart)
            regSetString(HKEY_LOCAL_MACHINE, kRunKey, kOwnSiteCode, quotedCommand(context.clientExePath));
        else
            removeAutoStart();
    }

    if (options.showFeatures.has_value() && (*options.showFeatures || context.updateMode)) openFeaturesPage();

    ::PostMessageW(context.window, WM_CLOSE, 0, 0);
}

}  // namespace lumora
