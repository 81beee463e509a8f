// The install worker end to end under Wine: a real thread, the payload
// resources of a module, files in a scratch install folder, and the ordered
// trace of everything the window would receive (progress messages and display
// requests, in posted order).
#include <windows.h>
#include <process.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "engine/directory_chain.h"
#include "engine/install_journal.h"
#include "engine/install_record.h"
#include "engine/install_steps.h"
#include "engine/install_transaction.h"
#include "engine/install_worker.h"
#include "engine/payload_files.h"
#include "engine/site_config.h"
#include "engine/work_folder.h"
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
        setBeforeUnpackHook(nullptr);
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
    // Files of the names the installer once used in its temporary folder: they
    // are another program's now and must stay as they are.
    const std::wstring work = tmp_ + L"\\Lumora";
    ASSERT_TRUE(::CreateDirectoryW(work.c_str(), nullptr));
    for (const wchar_t* name : {L"nqInstall.7z", L"nqSiteInstall.7z"})
        ASSERT_TRUE(test::writeFile(work + L"\\" + name, "not ours", 8));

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
    // The record of the install: every installed file as it is on disk, and
    // each site folder's own record of just that folder.
    InstallRecord installed;
    ASSERT_TRUE(readInstallRecord(context_.installDir + L"\\bin\\install.rec", installed));
    size_t files = 0;
    for (const RecordEntry& entry : installed.entries) {
        if (entry.folder) continue;
        ++files;
        EXPECT_EQ(compareWithRecord(context_.installDir + L"\\" + entry.path, entry), FileState::Same)
            << wideToUtf8(entry.path);
    }
    EXPECT_GT(files, 100u);
    for (const wchar_t* site : {L"qenv52", L"abcd", L"mifa", L"lumora"}) {
        InstallRecord record;
        ASSERT_TRUE(readInstallRecord(context_.installDir + L"\\" + site + L"\\install.rec", record));
        ASSERT_FALSE(record.entries.empty());
        EXPECT_EQ(record.entries.front().path, site);
        for (const RecordEntry& entry : record.entries)
            EXPECT_TRUE(entry.path == site || entry.path.rfind(std::wstring(site) + L"\\", 0) == 0)
                << wideToUtf8(entry.path);
    }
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
    // The archives were read where the executable maps them: nothing was
    // made, changed or removed in the temporary folder.
    EXPECT_EQ(listTree(tmp_),
              (std::vector<std::wstring>{L"Lumora", L"Lumora\\nqInstall.7z", L"Lumora\\nqSiteInstall.7z"}));
    EXPECT_EQ(readFile(work + L"\\nqInstall.7z"), "not ours");
    EXPECT_EQ(readFile(work + L"\\nqSiteInstall.7z"), "not ours");
    EXPECT_EQ(log_.text(), "");
}

TEST_F(WorkerTest, CloseBeforeInstallEndsTheWorkerAndInstallsNothing) {
    auto trace = run(/*closeBeforeInstall=*/true);
    EXPECT_TRUE(trace.empty());
    EXPECT_FALSE(test::folderExists(context_.installDir));
    EXPECT_FALSE(test::folderExists(scratch_ / L"Program Files"));
    EXPECT_TRUE(listTree(tmp_).empty());  // counting writes nothing either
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

// An earlier installation: a file the site package replaces (marked
// read-only by that install) and a file of the user's.
void makeEarlierInstall(const std::wstring& folder) {
    ASSERT_TRUE(CreateDirectoryChain(folder + L"\\bin") || test::folderExists(folder + L"\\bin"));
    ASSERT_TRUE(test::writeFile(folder + L"\\bin\\readme.txt", "earlier", 7));
    ::SetFileAttributesW((folder + L"\\bin\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(test::writeFile(folder + L"\\user.txt", "mine", 4));
}

void expectEarlierInstall(const std::wstring& folder) {
    EXPECT_EQ(listTree(folder), (std::vector<std::wstring>{L"bin", L"bin\\readme.txt", L"user.txt"}));
    EXPECT_EQ(readFile(folder + L"\\bin\\readme.txt"), "earlier");
    EXPECT_TRUE(::GetFileAttributesW((folder + L"\\bin\\readme.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(readFile(folder + L"\\user.txt"), "mine");
}

TEST_F(UpdateModeWorkerTest, ClientFailureRollsBackTheSitePackageTooAndSkipsTheFinish) {
    UniqueLibrary module(loadPayloadModule(L"engine_payload_damaged.dll"));
    ASSERT_TRUE(module);
    context_.resourceModule = module.get();
    makeEarlierInstall(context_.installDir);
    auto trace = run();
    EXPECT_EQ(context_.siteWeight, 9);       // plain fixture: 9 entries
    EXPECT_EQ(context_.clientWeight, 1501);  // damaged fixture: 1 entry
    EXPECT_EQ(trace, (std::vector<std::wstring>{L"start-timer 2026 1600", L"start 正在更新1%...", L"site x9",
                                                L"failure 更新失败", L"enable-close", L"stop-timer 2026",
                                                L"stop-timer 2027"}));
    // The site package's files are gone again, the file it replaced is back.
    expectEarlierInstall(context_.installDir);
    const std::string log = log_.text();
    EXPECT_NE(log.find("SzArEx_Extract error"), std::string::npos) << log;
    EXPECT_NE(log.find(logLine(L"\n---nqInstall: 解压失败---\n")), std::string::npos) << log;
    EXPECT_EQ(log.find("InstallRollback"), std::string::npos) << log;  // the rollback was complete
}

// Closing the window between the two archives: the client archive stops
// before its first entry, and the site package is rolled back with it.
void requestStopBeforeTheClient(InstallContext& context, int resourceId) {
    if (resourceId == kClientArchiveResource) context.stopRequested = true;
}

TEST_F(UpdateModeWorkerTest, StopRequestEndsTheUnpackAndRollsBack) {
    makeEarlierInstall(context_.installDir);
    setBeforeUnpackHook(requestStopBeforeTheClient);
    auto trace = run();
    const int32_t site = context_.siteWeight;
    EXPECT_EQ(trace, (std::vector<std::wstring>{L"start-timer 2026 1600", L"start 正在更新1%...",
                                                L"site x" + std::to_wstring(site), L"failure 更新失败", L"enable-close",
                                                L"stop-timer 2026", L"stop-timer 2027"}));
    expectEarlierInstall(context_.installDir);
    EXPECT_NE(log_.text().find(logLine(L"\n---nqInstall: 解压失败---\n")), std::string::npos);
}

// What an earlier run that was ended mid-way left in the folder: its work
// folder, the journal, a file it had moved aside and one it had written.
void leaveUnfinishedRun(const std::wstring& folder) {
    const WorkFolder work(folder);
    ASSERT_TRUE(::CreateDirectoryW(work.folder().c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(work.keptRoot().c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(work.kept(L"bin").c_str(), nullptr));
    JournalWriter journal;
    ASSERT_EQ(journal.create(work.journal(), L"earlier-run"), 0u);
    JournalRecord record;
    record.kind = JournalRecord::Kind::ReplacedFile;
    record.path = L"bin\\readme.txt";
    journal.append(record);
    record.kind = JournalRecord::Kind::NewFile;
    record.path = L"bin\\half.dll";
    journal.append(record);
    ASSERT_TRUE(::MoveFileW(work.target(L"bin\\readme.txt").c_str(), work.kept(L"bin\\readme.txt").c_str()));
    ASSERT_TRUE(test::writeFile(folder + L"\\bin\\half.dll", "new", 3));
}

TEST_F(WorkerTest, AnUnfinishedEarlierRunIsRolledBackBeforeTheUnpack) {
    makeEarlierInstall(context_.installDir);
    leaveUnfinishedRun(context_.installDir);
    // The site archive fails, so what is left is what the recovery made.
    UniqueLibrary module(loadPayloadModule(L"engine_payload_notseven.dll"));
    context_.resourceModule = module.get();
    run();
    expectEarlierInstall(context_.installDir);
    EXPECT_NE(log_.text().find(logLine(L"\n---InstallRecover: 已还原上次未完成的安装---\n")), std::string::npos)
        << log_.text();

    // With the real payload the install then goes through.
    leaveUnfinishedRun(context_.installDir);
    context_.resourceModule = nullptr;
    context_.siteWeight = 1000;
    context_.clientWeight = 1500;
    auto trace = run();
    EXPECT_EQ(trace.back(), L"stop-timer 2027");
    EXPECT_NE(std::find(trace.begin(), trace.end(), L"finishInstall"), trace.end());
    EXPECT_FALSE(fileExists(context_.installDir + L"\\bin\\half.dll"));
    EXPECT_TRUE(fileExists(context_.installDir + L"\\bin\\Lumora.exe"));
    EXPECT_FALSE(test::folderExists(context_.installDir + L"\\~LumoraSetup.work"));
}

TEST_F(WorkerTest, AFolderInUseByAnotherRunIsNotInstalledInto) {
    makeEarlierInstall(context_.installDir);
    InstallTransaction other(context_.installDir);  // another installer, working in the same folder
    OutputFile file;
    const std::wstring path = context_.installDir + L"\\user2.txt";
    file.path = path.c_str();
    ASSERT_TRUE(other.writeFile(file).ok());
    auto trace = run();
    EXPECT_EQ(trace, (std::vector<std::wstring>{L"start-timer 2026 1600", L"start 正在安装1%...", L"failure 安装失败",
                                                L"enable-close", L"stop-timer 2026", L"stop-timer 2027"}));
    EXPECT_NE(log_.text().find(logLine(L"\n---InstallRecover: 安装目录正被另一个安装程序使用---\n")), std::string::npos)
        << log_.text();
    EXPECT_TRUE(other.rollBack());
    expectEarlierInstall(context_.installDir);
}

}  // namespace
}  // namespace lumora
