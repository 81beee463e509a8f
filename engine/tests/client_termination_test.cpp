// Ending client processes: the name rule as a table, then real recorder
// processes under Wine, and a copy of this test program named like the client.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/client_termination.h"
#include "engine/tests/test_support.h"
#include "support/unique_resource.h"

namespace lumora {
namespace {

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
        EXPECT_EQ(isClientProcessName(c.exe, c.siteFolder), c.match) << std::wstring(c.exe).size();
}

struct Running {
    std::wstring name;
    UniqueHandle process;
};

Running startRecorder(const std::wstring& folder, const std::wstring& exeName) {
    std::wstring path = folder + L"\\" + exeName;
    EXPECT_TRUE(test::writeFixture(L"RECORDER", path));
    std::wstring commandLine = L"\"" + path + L"\" --wait";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    EXPECT_TRUE(::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &info));
    ::CloseHandle(info.hThread);
    return {exeName, UniqueHandle(info.hProcess)};
}

// Run inside a copy of this program named "Lumora.exe" (second half of the test): the copy
// matches the client name and must not end itself.
constexpr wchar_t kMarkerVariable[] = L"LUMORA_SELF_TERMINATION_MARKER";

// Both halves live in one test: run side by side, the copy named "Lumora.exe"
// would be ended by the first half.
TEST(ClientTerminationTest, EndsRunningClientsLeavesOthersAndNeverItself) {
    wchar_t marker[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(kMarkerVariable, marker, MAX_PATH)) {
        InstallContext context;
        TerminateClientProcesses(context);
        HANDLE file = ::CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ::CloseHandle(file);
        return;
    }

    test::ScratchFolder scratch;
    std::vector<Running> processes;
    for (const wchar_t* name : {L"vevara.exe", L"LUMORA.EXE", L"qenv52.exe", L"NQCHAT.exe", L"bystander.exe"})
        processes.push_back(startRecorder(scratch.path(), name));
    // Give each one time to be running before the snapshot.
    for (Running& p : processes) ASSERT_EQ(::WaitForSingleObject(p.process.get(), 1500), WAIT_TIMEOUT) << p.name.size();

    InstallContext context;  // siteFolder: the initial "qenv52"
    TerminateClientProcesses(context);

    for (Running& p : processes) {
        const bool client = p.name != L"NQCHAT.exe" && p.name != L"bystander.exe";
        DWORD waited = ::WaitForSingleObject(p.process.get(), client ? 20000 : 1000);
        EXPECT_EQ(waited, client ? WAIT_OBJECT_0 : WAIT_TIMEOUT) << p.name.size();
        if (client) {
            DWORD code = 1;
            ::GetExitCodeProcess(p.process.get(), &code);
            EXPECT_EQ(code, 0u);
        } else {
            ::TerminateProcess(p.process.get(), 1);
            ::WaitForSingleObject(p.process.get(), 5000);
        }
    }

    // A copy of this program named "Lumora.exe" ends clients and survives.
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring copy = scratch / L"Lumora.exe";
    ASSERT_TRUE(::CopyFileW(self, copy.c_str(), FALSE));
    std::wstring markerPath = scratch / L"survived";
    ::SetEnvironmentVariableW(kMarkerVariable, markerPath.c_str());
    std::wstring commandLine =
        L"\"" + copy + L"\" --gtest_filter=ClientTerminationTest.EndsRunningClientsLeavesOthersAndNeverItself";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    BOOL started = ::CreateProcessW(copy.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                    nullptr, nullptr, &startup, &info);
    ::SetEnvironmentVariableW(kMarkerVariable, nullptr);
    ASSERT_TRUE(started);
    UniqueHandle process(info.hProcess);
    ::CloseHandle(info.hThread);
    ASSERT_EQ(::WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
    EXPECT_TRUE(test::fileExists(markerPath));
}

}  // namespace
}  // namespace lumora
