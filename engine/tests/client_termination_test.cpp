// Ending client processes: the name rule and the termination rule as tables,
// then real recorder processes under Wine inside and outside the install
// folder, and a copy of this test program named like the client.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/client_termination.h"
#include "engine/tests/test_support.h"
#include "support/unique_resource.h"

namespace lumora {
namespace {

// The table covers three kinds of name. The product name and the site folder name match as the
// whole exe name, regardless of case: "LUMORA.EXE" and "QENV52.EXE" match. Other client names
// match as case-sensitive substrings: "myvevara2.exe" matches, "VEVARA.exe" does not. A trailing
// ".bak" or a missing ".exe" stops any match.
TEST(ClientTerminationTest, MatchesClientNames) {
    struct Case {
        const wchar_t* exe;
        const wchar_t* siteFolder;
        bool match;
    } cases[] = {
        {L"Lumora.exe", L"qenv52", true},       {L"LUMORA.EXE", L"qenv52", true},
        {L"lumora.exe", L"Lumora", true},       {L"qenv52.exe", L"qenv52", true},
        {L"QENV52.EXE", L"qenv52", true},       {L"abcd.exe", L"qenv52", false},
        {L"vevara.exe", L"qenv52", true},       {L"myvevara2.exe", L"qenv52", true},
        {L"VEVARA.exe", L"qenv52", false},      {L"nqchat.exe", L"qenv52", true},
        {L"xnqchatx.exe", L"qenv52", true},     {L"NQCHAT.exe", L"qenv52", false},
        {L"deVidiRezizo.exe", L"qenv52", true}, {L"devidirezizo.exe", L"qenv52", false},
        {L"Lumora.exe.bak", L"qenv52", false},  {L"Lumora", L"qenv52", false},
        {L"explorer.exe", L"qenv52", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isClientProcessName(c.exe, c.siteFolder), c.match) << ::testing::PrintToString(c.exe);
}

// A process is ended only if all three hold: its id differs from the scope's own id (100), it runs
// in the scope's session (1), and its image lies strictly below the install folder. The folder is
// compared regardless of case and by whole path components, so "Lumora2" does not count as inside
// "Lumora". The image's file name must also pass the name rule with site folder "abcd", which is
// why "ABCD.exe" ends and "helper.exe" does not.
TEST(ClientTerminationTest, EndsOnlyClientsOfThisSessionInsideTheInstallFolder) {
    const TerminationScope scope{100, 1, L"C:\\Program Files\\Taldo\\Lumora", L"abcd"};
    struct Case {
        const char* what;
        DWORD processId;
        DWORD sessionId;
        const wchar_t* image;
        bool end;
    } cases[] = {
        {"client in the folder", 7, 1, L"C:\\Program Files\\Taldo\\Lumora\\bin\\Lumora.exe", true},
        {"site executable", 7, 1, L"C:\\Program Files\\Taldo\\Lumora\\abcd\\ABCD.exe", true},
        {"effect process deeper down", 7, 1, L"C:\\Program Files\\Taldo\\Lumora\\x\\y\\deVidiRezizo.exe", true},
        {"folder in other letters", 7, 1, L"c:\\program files\\taldo\\LUMORA\\bin\\Lumora.exe", true},
        {"the installer itself", 100, 1, L"C:\\Program Files\\Taldo\\Lumora\\Lumora.exe", false},
        {"another session", 7, 2, L"C:\\Program Files\\Taldo\\Lumora\\bin\\Lumora.exe", false},
        {"another folder", 7, 1, L"C:\\Users\\u\\Downloads\\Lumora.exe", false},
        {"folder with a longer name", 7, 1, L"C:\\Program Files\\Taldo\\Lumora2\\bin\\Lumora.exe", false},
        {"the folder's own name", 7, 1, L"C:\\Program Files\\Taldo\\Lumora", false},
        {"explorer named by an installer file name", 7, 1, L"C:\\Windows\\explorer.exe", false},
        {"other program in the folder", 7, 1, L"C:\\Program Files\\Taldo\\Lumora\\bin\\helper.exe", false},
        {"unknown image", 7, 1, L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shouldEndProcess(ProcessFacts{c.processId, c.sessionId, c.image}, scope), c.end);
    }
    // An empty install folder ends nothing rather than matching every folder, so the same client
    // that ends above is spared here.
    TerminationScope anywhere = scope;
    anywhere.installFolder.clear();
    EXPECT_FALSE(shouldEndProcess(ProcessFacts{7, 1, L"C:\\Program Files\\Taldo\\Lumora\\bin\\Lumora.exe"}, anywhere));
    // A drive root keeps its trailing backslash after normalizing and still works as the prefix:
    // "D:\\bin\\Lumora.exe" lies below "D:\\".
    TerminationScope driveRoot = scope;
    driveRoot.installFolder = L"D:\\";
    EXPECT_TRUE(shouldEndProcess(ProcessFacts{7, 1, L"D:\\bin\\Lumora.exe"}, driveRoot));
}

// normalizedPath collapses doubled backslashes, resolves "." and ".." segments and drops a
// trailing backslash except on a drive root. isSamePath compares the normalized forms regardless
// of case, and two empty paths never count as the same.
TEST(ClientTerminationTest, FolderPathsAreComparedInTheirFullForm) {
    EXPECT_EQ(normalizedPath(L"C:\\\\Taldo\\Lumora\\"), L"C:\\Taldo\\Lumora");  // a drive root from the browser
    EXPECT_EQ(normalizedPath(L"C:\\Taldo\\.\\x\\..\\Lumora"), L"C:\\Taldo\\Lumora");
    EXPECT_EQ(normalizedPath(L"C:\\"), L"C:\\");
    EXPECT_EQ(normalizedPath(L""), L"");
    // What the uninstaller compares with what the installer wrote.
    EXPECT_TRUE(isSamePath(L"D:\\\\Taldo\\Lumora\\bin\\UnInstall.exe", L"d:\\taldo\\LUMORA\\bin\\UnInstall.exe"));
    EXPECT_TRUE(isSamePath(L"C:\\Taldo\\Lumora\\", L"C:\\Taldo\\x\\..\\Lumora"));
    EXPECT_FALSE(isSamePath(L"C:\\Taldo\\Lumora", L"C:\\Taldo\\Lumora2"));
    EXPECT_FALSE(isSamePath(L"", L""));
}

// Pairs each recorder's path with its process handle, so waits and failures can be reported by
// path.
struct Running {
    std::wstring path;
    UniqueHandle process;
};

// Writes the RECORDER fixture to `path` and starts it with "--wait". The thread handle is closed
// at once and only the process handle is kept. Failures are only EXPECTs, so a failed start still
// returns, with the zeroed handle from `info`.
Running startRecorder(const std::wstring& path) {
    EXPECT_TRUE(test::writeFixture(L"RECORDER", path));
    // The quotes keep spaces in the scratch path from splitting the program name. CreateProcessW
    // may write into the command-line buffer, hence the mutable string passed through data().
    std::wstring commandLine = L"\"" + path + L"\" --wait";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    EXPECT_TRUE(::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &info));
    ::CloseHandle(info.hThread);
    return {path, UniqueHandle(info.hProcess)};
}

// Reports whether SeDebugPrivilege is enabled in this process's token. The test expects it off, so
// the clients were ended with ordinary rights over processes of the same session.
bool debugPrivilegeEnabled() {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    LUID debug;
    if (!::LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &debug)) return false;
    // One privilege with no attributes. PRIVILEGE_SET_ALL_NECESSARY makes `enabled` true only if
    // that privilege is enabled in the token.
    PRIVILEGE_SET query = {1, PRIVILEGE_SET_ALL_NECESSARY, {{debug, 0}}};
    BOOL enabled = FALSE;
    return ::PrivilegeCheck(token.get(), &query, &enabled) && enabled;
}

// Run inside a copy of this program named "Lumora.exe" in the install folder
// (second half of the test): the copy matches the rule and must not end itself.
constexpr wchar_t kMarkerVariable[] = L"LUMORA_SELF_TERMINATION_MARKER";

// Everything before the last backslash of the running executable's path, so the result has no
// trailing backslash.
std::wstring ownFolder() {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path = self;
    return path.substr(0, path.rfind(L'\\'));
}

// Both halves live in one test: run side by side, the copy named "Lumora.exe"
// would be ended by the first half.
TEST(ClientTerminationTest, EndsClientsInTheInstallFolderWaitsAndSparesTheRest) {
    wchar_t marker[MAX_PATH] = {};
    // Set only in the copy started by the second half. The copy runs the termination step on its
    // own folder and creates the marker file only if that step did not end it.
    if (::GetEnvironmentVariableW(kMarkerVariable, marker, MAX_PATH)) {
        InstallContext context;
        context.installDir = ownFolder();
        TerminateClientProcesses(context);
        HANDLE file = ::CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ::CloseHandle(file);
        return;
    }

    // The sibling "Lumora2" shares the install folder's name as a prefix, and the scratch folder
    // itself is the install folder's parent.
    test::ScratchFolder scratch;
    const std::wstring install = scratch / L"Lumora";
    ::CreateDirectoryW(install.c_str(), nullptr);
    for (const wchar_t* folder : {L"bin", L"qenv52", L"effects"})
        ::CreateDirectoryW((install + L"\\" + folder).c_str(), nullptr);
    ::CreateDirectoryW((scratch / L"Lumora2").c_str(), nullptr);

    struct Planned {
        std::wstring path;
        bool ended;
    } planned[] = {
        {install + L"\\bin\\LUMORA.EXE", true},
        {install + L"\\qenv52\\qenv52.exe", true},
        {install + L"\\effects\\vevara.exe", true},
        {install + L"\\bin\\NQCHAT.exe", false},     // the substring test keeps case
        {install + L"\\bin\\bystander.exe", false},  // not a client name
        {scratch / L"Lumora2\\Lumora.exe", false},   // a client name, another folder
        {scratch / L"vevara.exe", false},            // the folder's parent
    };
    std::vector<Running> processes;
    for (const Planned& p : planned) processes.push_back(startRecorder(p.path));
    // Each one must be running before the snapshot is taken.
    for (Running& p : processes)
        ASSERT_EQ(::WaitForSingleObject(p.process.get(), 1500), WAIT_TIMEOUT) << ::testing::PrintToString(p.path);

    InstallContext context;  // siteFolder: the initial "qenv52"
    // The trailing backslash must make no difference to the folder comparison.
    context.installDir = install + L"\\";
    TerminateClientProcesses(context);

    EXPECT_FALSE(debugPrivilegeEnabled());
    for (size_t i = 0; i < processes.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(planned[i].path));
        // Ended ones are gone by the time the call returns: no further wait.
        const DWORD waited = ::WaitForSingleObject(processes[i].process.get(), planned[i].ended ? 0 : 1000);
        EXPECT_EQ(waited, planned[i].ended ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        if (planned[i].ended) {
            // Starts at 1 so that a failing GetExitCodeProcess cannot pass as exit code 0.
            DWORD code = 1;
            ::GetExitCodeProcess(processes[i].process.get(), &code);
            EXPECT_EQ(code, 0u);
        } else {
            ::TerminateProcess(processes[i].process.get(), 1);
            ::WaitForSingleObject(processes[i].process.get(), 5000);
        }
    }

    // A copy of this program named "Lumora.exe", installing into its own folder,
    // survives its own termination step.
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // Lying directly in the install folder and named Lumora.exe, the copy matches the client rule
    // in this session.
    std::wstring copy = install + L"\\Lumora.exe";
    ASSERT_TRUE(::CopyFileW(self, copy.c_str(), FALSE));
    std::wstring markerPath = scratch / L"survived";
    ::SetEnvironmentVariableW(kMarkerVariable, markerPath.c_str());
    std::wstring commandLine =
        L"\"" + copy + L"\" --gtest_filter=ClientTerminationTest.EndsClientsInTheInstallFolderWaitsAndSparesTheRest";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    BOOL started = ::CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                    nullptr, nullptr, &startup, &info);
    ::SetEnvironmentVariableW(kMarkerVariable, nullptr);
    ASSERT_TRUE(started);
    UniqueHandle process(info.hProcess);
    ::CloseHandle(info.hThread);
    // A timeout of 60 s. Exiting alone is not enough: the marker file shows the copy got past its
    // own termination step.
    ASSERT_EQ(::WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(test::fileExists(markerPath));
}

}  // namespace
}  // namespace lumora
