#include <windows.h>
#include <shellapi.h>

#include "system/finish_actions.h"
#include "system/file_checks.h"
#include "system/registry.h"
#include "support/unique_resource.h"

namespace lumora {

const wchar_t kFeaturesPageUrl[] = L"" LUMORA_FEATURES_URL;
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

namespace {

void removeAutoStart() {
    UniqueKey run;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_ALL_ACCESS, run.put()) != ERROR_SUCCESS) return;
    ::RegDeleteValueW(run.get(), kOwnSiteCode);
}

void openFeaturesPage() {
    const auto viaIexplore =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", L"IEXPLORE", kFeaturesPageUrl, nullptr, SW_SHOW));
    if (viaIexplore <= 32) ::ShellExecuteW(nullptr, L"open", kFeaturesPageUrl, nullptr, nullptr, SW_SHOW);
}

}  // namespace

void commitFinishPage(InstallContext& context, const FinishPageOptions& options) {
    if (options.runClient.value_or(false) || context.updateMode) {
        const std::wstring& program = !context.siteExePath.empty() && fileExists(context.siteExePath)
                                          ? context.siteExePath
                                          : context.clientExePath;
        if (!program.empty()) ::ShellExecuteW(nullptr, L"open", program.c_str(), nullptr, nullptr, SW_SHOW);
    }

    if (options.autoStart.has_value()) {
        if (*options.autoStart)
            regSetString(HKEY_LOCAL_MACHINE, kRunKey, kOwnSiteCode, context.clientExePath);
        else
            removeAutoStart();
    }

    if (options.showFeatures.has_value() && (*options.showFeatures || context.updateMode)) openFeaturesPage();

    ::PostMessageW(context.window, WM_CLOSE, 0, 0);
}

}  // namespace lumora
