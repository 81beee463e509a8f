// Site identification from the installed site's app.xml.
#include <gtest/gtest.h>

#include <string>

#include "engine/payload_files.h"
#include "engine/site_config.h"
#include "engine/tests/test_support.h"
#include "support/text.h"

namespace lumora {
namespace {

// It sits at namespace level so that recordCleanup, a free function, can report what it was given.
// Each case resets it before the call.
struct CleanupCall {
    int count = 0;
    std::wstring name, code;
} cleanupCall;

// Counts the calls and keeps only the arguments of the last one.
void recordCleanup(InstallContext&, const std::wstring& name, const std::wstring& code) {
    ++cleanupCall.count;
    cleanupCall.name = name;
    cleanupCall.code = code;
}

const char kBom[] = "\xEF\xBB\xBF";
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// Wraps the items in a <site> root with CRLF line ends, after the declaration and, by default, the
// UTF-8 byte order mark.
std::string appXml(const std::string& items, bool bom = true) {
    return std::string(bom ? kBom : "") + kDeclaration + "<site>\r\n" + items + "</site>\r\n";
}

// Values go into the attribute unescaped, so a value holding a quote or '&' would break the XML.
std::string item(const std::string& name, const std::string& value) {
    return "  <item name=\"" + name + "\" val=\"" + value + "\"/>\r\n";
}

const std::string kQiyu = "\xE5\xA5\x87\xE9\x81\x87\xE7\x9B\xB4\xE6\x92\xAD";  // 奇遇直播 (UTF-8)
const std::wstring kQiyuWide = L"奇遇直播";

TEST(SiteConfigTest, IdentifiesTheSiteFromItsAppXml) {
    struct Case {
        const char* label;
        const wchar_t* siteFolder;
        const char* file;  // nullptr: no app.xml
        std::string content;
        bool result;
        const wchar_t* code;
        std::wstring name;
        const wchar_t* logText;  // expected log message, or nullptr for none
    } cases[] = {
        {"own site, any case", L"LUMORA", nullptr, "", true, L"lumo", L"keep", nullptr},
        {"own site, lower case with an app.xml present", L"lumora", "app.xml", appXml(item("id", "abcd")), true,
         L"lumo", L"keep", nullptr},
        {"branded site with BOM", L"qenv52", "app.xml",
         appXml(item("id", "qenv") + item("plat", "pc") + item("name", kQiyu) + item("domain", "qenv.example") +
                item("appname", "Qiyu") + item("asname", "QiyuAS") +
                item("guid", "{5B1E7C2A-0D3F-4A57-9C61-2E8B4F0A7D13}") + item("locale", "hans") +
                item("skin", "SkinBlue") + item("sortmode", "2") + item("oem", "1") +
                item("loginaddr", "10.0.0.1:8080;10.0.0.2:8080;") + item("chatname", "vevara.exe")),
         true, L"qenv", kQiyuWide, nullptr},
        {"branded site without BOM", L"abcd", "app.xml", appXml(item("id", "abcd") + item("name", "Abcd Live"), false),
         true, L"abcd", L"Abcd Live", nullptr},
        {"missing app.xml", L"nosuch", nullptr, "", false, L"", L"", L"\n---InstallSiteZip: 本地配置文件获取失败---\n"},
        {"not well formed", L"broken", "app.xml", std::string(kDeclaration) + "<site><item name=\"id\" val=\"x\"/>",
         false, L"", L"", L"\n---InstallSiteZip: 本地配置文件获取失败---\n"},
        {"ID and Name in other case are ignored", L"caps", "app.xml", appXml(item("ID", "caps") + item("Name", "Caps")),
         false, L"", L"", L"\n---InstallSiteZip: 站点昵称ID获取失败---\n"},
        {"nested items are not seen", L"nested", "app.xml",
         appXml("  <group>\r\n" + item("id", "nest") + item("name", "Nested") + "  </group>\r\n"), false, L"", L"",
         L"\n---InstallSiteZip: 站点昵称ID获取失败---\n"},
        {"two id items: the last wins", L"twice", "app.xml",
         appXml(item("id", "frst") + item("name", "Twice") + item("id", "last")), true, L"last", L"Twice", nullptr},
        {"only an id: it stays set", L"onlyid", "app.xml", appXml(item("id", "only")), false, L"only", L"",
         L"\n---InstallSiteZip: 站点昵称ID获取失败---\n"},
        {"empty name value", L"empty", "app.xml", appXml(item("id", "empt") + item("name", "")), false, L"empt", L"",
         L"\n---InstallSiteZip: 站点昵称ID获取失败---\n"},
        {"root name does not matter", L"other", "app.xml",
         std::string(kBom) + kDeclaration + "<config>" + item("id", "othr") + item("name", "Other") + "</config>", true,
         L"othr", L"Other", nullptr},
    };
    // Each case gets its own scratch folder and install log, so the log text checked below holds
    // only this call's lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::ScratchFolder scratch;
        test::ScopedInstallLog log(scratch.path());
        InstallContext context;
        context.installDir = scratch / L"install";
        context.siteFolder = c.siteFolder;
        // app.xml is written to installDir\siteFolder\app.xml. With no file, no folder is made, so
        // the own-site case shows that the site is known without reading anything.
        if (c.file) {
            std::wstring folder = context.installDir + L"\\" + c.siteFolder;
            ::CreateDirectoryW(context.installDir.c_str(), nullptr);
            ::CreateDirectoryW(folder.c_str(), nullptr);
            ASSERT_TRUE(test::writeFile(folder + L"\\app.xml", c.content.data(), c.content.size()));
        }
        cleanupCall = {};
        // Own-site cases start with "keep" and expect it back: the name is left as it was there.
        // Other cases start empty, so any name seen was read from the file.
        std::wstring name = c.code == std::wstring(L"lumo") ? L"keep" : L"";
        EXPECT_EQ(InstallSiteZip(context, name, recordCleanup), c.result);
        EXPECT_EQ(context.siteCode, c.code);
        EXPECT_EQ(name, c.name);
        // The cleanup callback must run exactly once on success for a site other than the
        // product's own, with the name and code just found, and never on failure.
        const bool cleaned = c.result && context.siteCode != L"lumo";
        EXPECT_EQ(cleanupCall.count, cleaned ? 1 : 0);
        if (cleaned) {
            EXPECT_EQ(cleanupCall.name, c.name);
            EXPECT_EQ(cleanupCall.code, c.code);
        }
        const std::string written = log.text();
        if (c.logText) {
            // The log holds ANSI bytes, so the expected wide text is converted the same way before
            // searching.
            EXPECT_NE(written.find(wideToAnsi(c.logText)), std::string::npos) << written;
            // Once the text is found, the first and last InstallSiteZip being at the same place
            // means it was logged exactly once.
            EXPECT_EQ(written.find("InstallSiteZip"), written.rfind("InstallSiteZip"));  // one line only
        } else {
            // A successful identification writes nothing to the log.
            EXPECT_EQ(written, "");
        }
    }
}

}  // namespace
}  // namespace lumora
