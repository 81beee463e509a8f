// The per-user keys the installed client reads: the product key
// HKCU\Software\Taldo\Lumora\lumo and, for a branded site, the site key
// HKCU\Software\Taldo\nqchat\<site code>. Also starts the installation report
// for the product's own site.
#pragma once

#include <string>

#include "engine/install_context.h"
#include "report/install_report.h"
#include "system/file_name_tags.h"

namespace lumora {

inline constexpr wchar_t kProductKey[] = L"Software\\Taldo\\Lumora\\lumo";
inline constexpr wchar_t kSiteKeysParent[] = L"Software\\Taldo\\nqchat";

// Starts the installation report with "<tuipartner>_<intronum>" (ANSI); must
// not wait for it.
using ReportSender = void (*)(const std::string& channel);

// Reads installDir, clientExePath, siteExePath, updateMode and
// traditionalChinese of `context`. In this order:
//  1. product key: AppName (clientExePath), InstallDir, locale ("hant"/"hans",
//     not in update mode), InstallVersion ("2.7.9.8"), then tuipartner and
//     intronum when not empty; skipped when "Taldo" cannot be created under an
//     openable HKCU\Software;
//  2. sendReport(tuipartner + "_" + intronum) when siteCode is "lumo" in any
//     letter case, and only then;
//  3. for any other non-empty siteCode, the site key: AppName (siteExePath),
//     InstallDir, locale, status "1", then tuipartner and intronum when not
//     empty. The site's locale in update mode is `earlierSiteLocale`, the
//     value the key held before this install (the update hides the language
//     option, so the option would turn every user back to "hans"); from the
//     option only in normal mode or when there was no earlier value.
// All values REG_SZ without terminator; failures are ignored.
void writeProductKeys(const InstallContext& context, const std::wstring& siteCode,
                      const std::wstring& earlierSiteLocale, const FileNameTags& tags, ReportSender sendReport);

// The same with the tags cut from the running program's own file name.
inline void writeProductKeys(const InstallContext& context, const std::wstring& siteCode,
                             const std::wstring& earlierSiteLocale, ReportSender sendReport = sendInstallReport) {
    writeProductKeys(context, siteCode, earlierSiteLocale, installerFileNameTags(), sendReport);
}

// What the uninstaller removes of these keys, each only when its InstallDir
// names `installDir` (compared without case) or is absent:
//   removeProductKeys  HKCU\Software\Taldo\Lumora with everything below it;
//   removeSiteKey      HKCU\Software\Taldo\nqchat\<siteCode>;
//   removeEmptyMakerKeys  then Software\Taldo\nqchat and Software\Taldo,
//                      each only when nothing is left in it.
// True when the key is gone.
bool removeProductKeys(const std::wstring& installDir);
bool removeSiteKey(const std::wstring& siteCode, const std::wstring& installDir);
void removeEmptyMakerKeys();

// The locale the site key of `siteCode` holds now: "hans" or "hant", else
// empty (no key, no value, another text or type).
std::wstring earlierSiteLocale(const std::wstring& siteCode);

}  // namespace lumora
