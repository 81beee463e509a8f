// The install worker end to end under Wine: a real thread, the payload
// resources of a module, files in a scratch install folder, and the ordered
// trace of everything the window would receive (progress messages and display
// requests, in posted order).
#include <windows.h>
#include <process.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/install_steps.h"
#include "engine/install_worker.h"
#include "engine/site_config.h"
#include "engine/tests/test_support.h"
#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {
namespace {

using test::fileExists;
using test::listTree;
using test::readFile;

// Finish steps that show up in the trace where they ran.
void recordFinishInstall(InstallContext& context) {
    DisplayRequest request;
    request.kind = DisplayRequest::Kind::SetControlText;
    request.name = L"finishInstall";
    context.display.post(context.window, std::move(request));
}
void recordRegisterUrlProtocol(InstallContext& context) {
    DisplayRequest request;
    request.kind = DisplayRequest::Kind::SetControlText;
    request.name = L"registerUrlProtocol";
    context.display.post(context.window, std::move(request));
}

std::wstring describe(const DisplayRequest& r) {
    using K = DisplayRequest::Kind;
    switch (r.kind) {
        case K::ShowStartState:
            return L"start " + r.text;
        case K::ShowFailure:
            return L"failure " + r.text;
        case K::ShowFailureOnBar:
            return L"failure-on-bar " + r.text;
        case K::ShowPercent:
            return L"percent " + std::to_wstring(r.value);
        case K::EnableCloseButton:
            return L"enable-close";
        case K::SetControlText:
            return r.name;
        case K::StartTimer:
            return L"start-timer " + std::to_wstring(r.timerId) + L" " + std::to_wstring(r.value);
        case K::StopTimer:
            return L"stop-timer " + std::to_wstring(r.timerId);
    }
    return L"?";
}

class WorkerTest : public ::testing::Test {
protected:
    explicit WorkerTest(bool updateMode = false) : context_(updateMode) {
        // A temporary folder of the test's own, so parallel tests never share
        // the work folder.
        for (int i = 0; i < 2; ++i) {
            wchar_t value[MAX_PATH] = {};
            ::GetEnvironmentVariableW(kTempVariables[i], value, MAX_PATH);
            savedTemp_[i] = value;
        }
        tmp_ = scratch_ / L"tmp";
        ::CreateDirectoryW(tmp_.c_str(), nullptr);
        ::SetEnvironmentVariableW(L"TMP", tmp_.c_str());
        ::SetEnvironmentVariableW(L"TEMP", tmp_.c_str());
        context_.installDir = scratch_ / L"Program Files\\Taldo\\Lumora";
        context_.window = sink_.window();
        context_.finishSteps = {recordFinishInstall, recordRegisterUrlProtocol};
        event_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        context_.installGoEvent = event_;
    }
    ~WorkerTest() override {
        for (int i = 0; i < 2; ++i) ::SetEnvironmentVariableW(kTempVariables[i], savedTemp_[i].c_str());
        ::CloseHandle(event_);
        setTempArchiveWrittenHook(nullptr);
    }

    // Runs the worker to its end (released at once, optionally closing first)
    // and returns what the window would have received, in order. Runs of
    // progress messages are folded into "site xN" / "client xN" after their
    // indices and counts were checked.
    std::vector<std::wstring> run(bool closeBeforeInstall = false) {
        context_.quitRequested = closeBeforeInstall;
        HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, InstallWorkerProc, &context_, 0, nullptr));
        EXPECT_NE(thread, nullptr);
        ::SetEvent(event_);
        EXPECT_EQ(::WaitForSingleObject(thread, 120000), WAIT_OBJECT_0);
        ::CloseHandle(thread);

        std::vector<std::wstring> trace;
        UINT runMessage = 0;
        WPARAM runLength = 0;
        auto closeRun = [&] {
            if (runLength)
                trace.push_back((runMessage == MSG_SITE_ENTRY ? L"site x" : L"client x") + std::to_wstring(runLength));
            runLength = 0;
        };
        MSG message;
        while (::PeekMessageW(&message, sink_.window(), 0, 0, PM_REMOVE)) {
            if (message.message == MSG_SITE_ENTRY || message.message == MSG_CLIENT_ENTRY) {
                if (message.message != runMessage) closeRun();
                runMessage = message.message;
                EXPECT_EQ(message.wParam, runLength);
                const LPARAM weight =
                    message.message == MSG_SITE_ENTRY ? context_.siteWeight : context_.clientWeight - 1500;
                EXPECT_EQ(message.lParam, weight);
                ++runLength;
            } else if (message.message == MSG_DISPLAY_REQUEST) {
                closeRun();
                DisplayRequest request;
                EXPECT_TRUE(context_.display.pop(request));
                trace.push_back(describe(request));
            }
        }
        closeRun();
        DisplayRequest leftover;
        EXPECT_FALSE(context_.display.pop(leftover));
        return trace;
    }

    std::wstring workFile(const wchar_t* name) { return tmp_ + L"\\Lumora\\" + name; }
    std::string logLine(const wchar_t* text) { return wideToAnsi(text); }

    static constexpr const wchar_t* kTempVariables[2] = {L"TMP", L"TEMP"};
    std::wstring savedTemp_[2];
    test::ScratchFolder scratch_;
    test::ScopedInstallLog log_{scratch_.path()};
    test::MessageSink sink_;
    std::wstring tmp_;
    InstallContext context_;
    HANDLE event_ = nullptr;
};

class UpdateModeWorkerTest : public WorkerTest {
protected:
    UpdateModeWorkerTest() : WorkerTest(/*updateMode=*/true) {}
};

// A resource-only module next to the test executable.
HMODULE loadPayloadModule(const wchar_t* fileName) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    path.resize(path.rfind(L'\\') + 1);
    path += fileName;
    return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

TEST_F(WorkerTest, InstallsSiteThenClientThenRunsTheFinishSteps) {
    auto trace = run();
    const int32_t site = context_.siteWeight;
    const int32_t client = context_.clientWeight - 1500;
    ASSERT_GT(site, 0);
    ASSERT_GT(client, 0);
    EXPECT_EQ(trace, (std::vector<std::wstring>{L"start-timer 2026 1600", L"start 正在安装1%...",
                                                L"site x" + std::to_wstring(site),
                                                L"client x" + std::to_wstring(client), L"percent 100", L"finishInstall",
                                                L"registerUrlProtocol", L"stop-timer 2026", L"stop-timer 2027"}));
    // Files of both archives, in the one folder.
    EXPECT_TRUE(fileExists(context_.installDir + L"\\bin\\Lumora.exe"));
    EXPECT_TRUE(fileExists(context_.installDir + L"\\bin\\vevara.exe"));
    EXPECT_TRUE(fileExists(context_.installDir + L"\\qenv52\\app.xml"));
    // The demo sites identify themselves from what was unpacked (the abcd
    // site's app.xml has no byte-order mark).
    struct Site {
        const wchar_t* folder;
        const wchar_t* code;
        const wchar_t* name;
    } sites[] = {{L"qenv52", L"qenv", L"奇遇直播"}, {L"abcd", L"abcd", L"星光乐园"}, {L"mifa", L"mifa", L"蜜发交友"}};
    for (const Site& site : sites) {
        context_.siteFolder = site.folder;
        context_.siteCode.clear();
        std::wstring name;
        EXPECT_TRUE(InstallSiteZip(context_, name, nullptr));
        EXPECT_EQ(context_.siteCode, site.code);
        EXPECT_EQ(name, site.name);
    }
    // The temporary archives of the install are gone.
    EXPECT_FALSE(fileExists(workFile(L"nqSiteInstall.7z")));
    EXPECT_FALSE(fileExists(workFile(L"nqInstall.7z")));
    EXPECT_EQ(log_.text(), "");
}

TEST_F(WorkerTest, CloseBeforeInstallEndsTheWorkerAndInstallsNothing) {
    auto trace = run(/*closeBeforeInstall=*/true);
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(test::folderExists(context_.installDir));
    EXPECT_FALSE(test::folderExists(scratch_ / L"Program Files"));
    // The counting step's archives stay in the work folder.
    EXPECT_TRUE(fileExists(workFile(L"nqSiteInstall.7z")));
    EXPECT_TRUE(fileExists(workFile(L"nqInstall.7z")));
    EXPECT_GT(context_.siteWeight, 0);
    EXPECT_NE(context_.siteWeight, 1000);
}

TEST_F(WorkerTest, ArchivesWithoutEntriesWeighDefaultsAndFailOnTheSitePackage) {
    UniqueLibrary module(loadPayloadModule(L"engine_payload_notseven.dll"));
    ASSERT_TRUE(module);
    context_.resourceModule = module.get();
    auto trace = run();
    EXPECT_EQ(context_.siteWeight, 1000);
    EXPECT_EQ(context_.clientWeight, 3000);
    EXPECT_EQ(trace, (std::vector<std::wstring>{L"start-timer 2026 1600", L"start 正在安装1%...",
                                                L"failure-on-bar 安装失败", L"enable-close", L"failure 安装失败",
                                                L"enable-close", L"stop-timer 2026", L"stop-timer 2027"}));
    const std::string log = log_.text();
    size_t site = log.find(logLine(L"\n---nqSiteInstall: 解压失败---\n"));
    size_t package = log.find(logLine(L"\n---InstallSiteZip: 安装失败---\n"));
    EXPECT_NE(site, std::string::npos) << log;
    EXPECT_NE(package, std::string::npos) << log;
    EXPECT_LT(site, package);
    EXPECT_EQ(log.find("nqInstall:"), std::string::npos);
    EXPECT_TRUE(listTree(context_.installDir).empty());
}

TEST_F(WorkerTest, MissingResourcesKeepTheInitialWeights) {
    context_.resourceModule = ::GetModuleHandleW(L"kernel32");
    auto trace = run();
    EXPECT_EQ(context_.siteWeight, 1000);
    EXPECT_EQ(context_.clientWeight, 1500);
    EXPECT_EQ(trace, (std::vector<std::wstring>{L"start-timer 2026 1600", L"start 正在安装1%...", L"failure 安装失败",
                                                L"enable-close", L"stop-timer 2026", L"stop-timer 2027"}));
    EXPECT_EQ(log_.text().find("nqSiteInstall"), std::string::npos);
    EXPECT_NE(log_.text().find(logLine(L"\n---InstallSiteZip: 安装失败---\n")), std::string::npos);
}

TEST_F(UpdateModeWorkerTest, ClientFailureKeepsTheSiteFilesAndSkipsTheFinish) {
    UniqueLibrary module(loadPayloadModule(L"engine_payload_damaged.dll"));
    ASSERT_TRUE(module);
    context_.resourceModule = module.get();
    auto trace = run();
    EXPECT_EQ(context_.siteWeight, 9);       // plain fixture: 9 entries
    EXPECT_EQ(context_.clientWeight, 1501);  // damaged fixture: 1 entry
    EXPECT_EQ(trace, (std::vector<std::wstring>{L"start-timer 2026 1600", L"start 正在更新1%...", L"site x9",
                                                L"failure 更新失败", L"enable-close", L"stop-timer 2026",
                                                L"stop-timer 2027"}));
    EXPECT_EQ(readFile(context_.installDir + L"\\bin\\readme.txt"), "lumora fixture\r\n");
    const std::string log = log_.text();
    EXPECT_NE(log.find("SzArEx_Extract error"), std::string::npos) << log;
    EXPECT_NE(log.find(logLine(L"\n---nqInstall: 解压失败---\n")), std::string::npos) << log;
    EXPECT_FALSE(fileExists(workFile(L"nqInstall.7z")));
}

// Stands in for another program of the user that swaps the temporary archive
// between its writing and its extraction.
void swapInPlainArchive(const std::wstring& path) {
    test::writeFixture(L"PLAIN", path);
}

TEST_F(WorkerTest, SwappedTemporaryArchiveIsRefusedAndNothingOfItUnpacked) {
    setTempArchiveWrittenHook(swapInPlainArchive);
    auto trace = run();
    EXPECT_EQ(trace, (std::vector<std::wstring>{L"start-timer 2026 1600", L"start 正在安装1%...",
                                                L"failure-on-bar 安装失败", L"enable-close", L"failure 安装失败",
                                                L"enable-close", L"stop-timer 2026", L"stop-timer 2027"}));
    EXPECT_TRUE(listTree(context_.installDir).empty());
    EXPECT_NE(log_.text().find("\n---unzip_7z_file: OutFile_OpenW error, filename : " +
                               wideToAnsi(workFile(L"nqSiteInstall.7z")) + " ---\n"),
              std::string::npos)
        << log_.text();
}

}  // namespace
}  // namespace lumora
