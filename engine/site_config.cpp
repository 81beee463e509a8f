/*
 * Reads a site's app.xml for its code and display name; InstallSiteZip builds the path from the
 * install context, skips reading for the product's own site, and runs the cleanup hook only after
 * both values are found, logging each failure.
 */
#include "engine/site_config.h"

#include "support/install_log.h"
#include "support/text.h"
#include "xml/xml_document.h"

namespace lumora {

bool ReadSiteConfig(const std::wstring& path, std::wstring& siteCode, std::wstring& displayName) {
    XmlDocument document;
    if (!document.load(path)) return false;
    // Each item child overwrites the matching output, so the last "id" or "name" item wins.
    while (document.findChildElement(L"item")) {
        const std::wstring key = document.childAttribute(L"name");
        if (key == L"id")
            siteCode = document.childAttribute(L"val");
        else if (key == L"name")
            displayName = document.childAttribute(L"val");
    }
    return true;
}

bool InstallSiteZip(InstallContext& context, std::wstring& displayName, SiteCleanup cleanup) {
    const std::wstring path = context.installDir + L"\\" + context.siteFolder + L"\\app.xml";
    // Tested before reading anything: the own site gets its fixed code, leaves displayName empty
    // and skips cleanup.
    if (equalsNoCase(context.siteFolder, kProductName)) {
        context.siteCode = kOwnSiteCode;
        return true;
    }
    if (!ReadSiteConfig(path, context.siteCode, displayName)) {
        writeInstallLog("%s", wideToAnsi(L"\n---InstallSiteZip: 本地配置文件获取失败---\n").c_str());
        return false;
    }
    // A loaded file that yields either value empty still fails.
    if (!context.siteCode.empty() && !displayName.empty()) {
        if (cleanup) cleanup(context, displayName, context.siteCode);
        return true;
    }
    writeInstallLog("%s", wideToAnsi(L"\n---InstallSiteZip: 站点昵称ID获取失败---\n").c_str());
    return false;
}

}  // namespace lumora
