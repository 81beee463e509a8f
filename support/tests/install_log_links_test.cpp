// The install log never follows a link: run by install_log_links.sh, which
// builds one local-application-data folder per case under LUMORA_LOG_LINKS,
// with one level (or the log file) a symbolic link to a decoy.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/install_log.h"
#include "support/text.h"

namespace lumora {
namespace {

std::string root() {
    char value[MAX_PATH] = {};
    DWORD length = ::GetEnvironmentVariableA("LUMORA_LOG_LINKS", value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(value, length) : std::string();
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(InstallLogLinksTest, NoLevelAndNoFileIsFollowed) {
    const std::string base = root();
    ASSERT_FALSE(base.empty()) << "LUMORA_LOG_LINKS is set by install_log_links.sh";
    struct Case {
        const char* name;
        const char* decoy;  // below <root>\decoys\<name>; null: none
        bool logged;
    } cases[] = {
        {"appdata", "Taldo\\Lumora\\Log\\install_log.log", false},
        {"taldo", "Lumora\\Log\\install_log.log", false},
        {"lumora", "Log\\install_log.log", false},
        {"log", "install_log.log", false},
        // A second name of another file: the name goes, the file stays, and a
        // new plain file takes its place. (A symbolic link in place of the log
        // file cannot be tried here: Wine 8 shows it as a plain file and
        // deletes its target. Windows deletes the link itself, and making one
        // there needs a privilege the unelevated user lacks.)
        {"hardlink", "install_log.log", true},
        {"plain", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string appData = base + "\\cases\\" + c.name;
        const std::string logFile = appData + "\\Taldo\\Lumora\\Log\\install_log.log";
        openInstallLogAt(ansiToWide(appData));
        writeInstallLog("line of %s", c.name);
        EXPECT_EQ(installLogPath(), c.logged ? ansiToWide(logFile) : std::wstring());
        closeInstallLog();
        if (c.logged) {
            EXPECT_NE(read(logFile).find(std::string("---line of ") + c.name), std::string::npos);
            EXPECT_EQ(::GetFileAttributesA(logFile.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
        }
        if (c.decoy) {
            EXPECT_EQ(read(base + "\\decoys\\" + c.name + "\\" + c.decoy), std::string("decoy ") + c.name + "\n");
        }
    }
}

}  // namespace
}  // namespace lumora
