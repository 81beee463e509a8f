/*
 * Writes and removes the per-user keys under HKCU\Software\Taldo that the client reads.
 * writeProductKeys fills the product key first, then either sends the report for the product's own
 * site or fills that site's key. The two removers delete a key only when its stored InstallDir
 * matches the given folder, and removeEmptyMakerKeys then prunes parents left empty.
 * earlierSiteLocale has to be read before removeSiteRegistration deletes the site key, so an
 * update can carry the language over.
 */
#include "system/product_keys.h"

#include <windows.h>

#include "engine/client_termination.h"
#include "support/text.h"
#include "system/registry.h"

namespace lumora {
namespace {

// Creates HKCU\Software\Taldo; false only when Software opened and Taldo could
// not be made under it (the caller then writes nothing below it).
bool createMakerKey() {
    return regCreateSubkey(HKEY_CURRENT_USER, L"Software", kMakerFolder);
}

void writeTags(const std::wstring& key, const FileNameTags& tags) {
    if (!tags.tuipartner.empty()) regSetString(HKEY_CURRENT_USER, key, L"tuipartner", tags.tuipartner);
    if (!tags.intronum.empty()) regSetString(HKEY_CURRENT_USER, key, L"intronum", tags.intronum);
}

// A key with no InstallDir value, or no key at all, reads as empty and counts as a match, so the
// removal goes ahead.
bool namesFolder(const std::wstring& key, const std::wstring& installDir) {
    const std::wstring stored = regGetString(HKEY_CURRENT_USER, key, L"InstallDir");
    return stored.empty() || isSamePath(stored, installDir);
}

}  // namespace

bool removeProductKeys(const std::wstring& installDir) {
    if (!namesFolder(kProductKey, installDir)) return false;
    return regDeleteTree(HKEY_CURRENT_USER, L"Software\\Taldo\\Lumora");
}

bool removeSiteKey(const std::wstring& siteCode, const std::wstring& installDir) {
    // A backslash would let the code reach a key deeper than one level below nqchat, so such a
    // code is refused. An empty code is refused too, because it would name nqchat itself.
    if (siteCode.empty() || siteCode.find(L'\\') != std::wstring::npos) return false;
    const std::wstring key = std::wstring(kSiteKeysParent) + L"\\" + siteCode;
    if (!namesFolder(key, installDir)) return false;
    return regDeleteTree(HKEY_CURRENT_USER, key);
}

void removeEmptyMakerKeys() {
    // Order matters: nqchat and Lumora have to go before Taldo, which can be empty only once they
    // are gone.
    regDeleteKeyIfEmpty(HKEY_CURRENT_USER, kSiteKeysParent);
    regDeleteKeyIfEmpty(HKEY_CURRENT_USER, L"Software\\Taldo\\Lumora");
    regDeleteKeyIfEmpty(HKEY_CURRENT_USER, L"Software\\Taldo");
}

std::wstring earlierSiteLocale(const std::wstring& siteCode) {
    if (siteCode.empty()) return {};
    DWORD type = REG_NONE;
    const std::wstring locale = regGetUserString(std::wstring(kSiteKeysParent) + L"\\" + siteCode, L"locale", &type);
    // Only the two known spellings with type REG_SZ pass, so "HANT" or a REG_EXPAND_SZ "hant"
    // gives empty.
    return type == REG_SZ && (locale == L"hans" || locale == L"hant") ? locale : std::wstring();
}

void writeProductKeys(const InstallContext& context, const std::wstring& siteCode,
                      const std::wstring& earlierSiteLocale, const FileNameTags& tags, ReportSender sendReport) {
    const std::wstring locale = context.traditionalChinese ? L"hant" : L"hans";
    // Example: in update mode with an earlier "hant", siteLocale is "hant" whatever the option
    // says. In normal mode with traditionalChinese false, it is "hans".
    const std::wstring siteLocale = context.updateMode && !earlierSiteLocale.empty() ? earlierSiteLocale : locale;

    if (createMakerKey()) {
        regCreateSubkey(HKEY_CURRENT_USER, L"Software\\Taldo", kProductName);
        regCreateSubkey(HKEY_CURRENT_USER, L"Software\\Taldo\\Lumora", kOwnSiteCode);
        regSetString(HKEY_CURRENT_USER, kProductKey, L"AppName", context.clientExePath);
        regSetString(HKEY_CURRENT_USER, kProductKey, L"InstallDir", context.installDir);
        if (!context.updateMode) regSetString(HKEY_CURRENT_USER, kProductKey, L"locale", locale);
        regSetString(HKEY_CURRENT_USER, kProductKey, L"InstallVersion", kProductVersion);
        writeTags(kProductKey, tags);
    }

    const bool ownSite = equalsNoCase(siteCode, kOwnSiteCode);
    if (ownSite) {
        // The own site gets no site key. The report is sent even when both tags are empty, as "_".
        if (sendReport) sendReport(wideToAnsi(tags.tuipartner + L"_" + tags.intronum));
        return;
    }
    if (siteCode.empty() || !createMakerKey()) return;

    regCreateSubkey(HKEY_CURRENT_USER, L"Software\\Taldo", L"nqchat");
    regCreateSubkey(HKEY_CURRENT_USER, kSiteKeysParent, siteCode);
    const std::wstring siteKey = std::wstring(kSiteKeysParent) + L"\\" + siteCode;
    regSetString(HKEY_CURRENT_USER, siteKey, L"AppName", context.siteExePath);
    regSetString(HKEY_CURRENT_USER, siteKey, L"InstallDir", context.installDir);
    regSetString(HKEY_CURRENT_USER, siteKey, L"locale", siteLocale);
    regSetString(HKEY_CURRENT_USER, siteKey, L"status", L"1");
    writeTags(siteKey, tags);
}

}  // namespace lumora
