#include "ui/main_dialog.h"

#include <process.h>

#include "engine/install_worker.h"
#include "engine/site_folder.h"
#include "report/http_request.h"
#include "support/text.h"
#include "system/finish_actions.h"
#include "ui/install_folder.h"
#include "ui/install_path.h"

namespace lumora {
namespace {

// How long an update's close waits for the worker's last step (the URL
// protocol) and the installation report's request thread; the window closes
// after this at the latest, so a hanging request cannot keep the update open.
constexpr UINT_PTR kTimerCloseWait = 2030;
constexpr UINT kCloseWaitPollMs = 50;
constexpr DWORD kCloseWaitLimitMs = 4000;

// While the worker installs, the window watches for its end: then the
// shutdown block is released and a close that came meanwhile is carried out.
constexpr UINT_PTR kTimerInstallWatch = 2031;
constexpr UINT kInstallWatchPollMs = 100;
// How long the end of the session waits for an install to stop and roll back
// (Windows ends the process after its own time-out in any case; what is left
// then is rolled back by the next run).
constexpr DWORD kSessionEndWaitMs = 30000;

bool threadRunning(HANDLE thread) {
    return thread && ::WaitForSingleObject(thread, 0) == WAIT_TIMEOUT;
}

bool updateStillWorking(HANDLE worker) {
    return threadRunning(worker) || httpRequestsInFlight() > 0;
}

}  // namespace

CLumoInstallMainDailog::CLumoInstallMainDailog(bool updateMode)
    : context_(std::make_unique<InstallContext>(updateMode)) {}

const wchar_t* CLumoInstallMainDailog::GetWindowClassName() const {
    return L"LumoraInstall";
}

LRESULT CLumoInstallMainDailog::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_TIMER:
            if (wParam == kTimerCloseWait) {
                onCloseWaitTick();
                return 0;
            }
            if (wParam == kTimerInstallWatch) {
                onInstallWatchTick();
                return 0;
            }
            if (onTimer(wParam)) return 0;
            break;
        case WM_NCLBUTTONDOWN:
            onNonClientPress(lParam);
            break;  // the framework still starts the drag
        case WM_CLOSE:
            if (deferCloseWhileInstalling() || deferCloseForUpdate()) return 0;
            break;
        case WM_QUERYENDSESSION:
            // Windows shows the shutdown-block reason and lets the user decide.
            if (released_ && threadRunning(context_->workerThread)) return FALSE;
            break;
        case WM_ENDSESSION:
            if (wParam) stopBeforeSessionEnds();
            break;
        default:
            break;
    }
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

void CLumoInstallMainDailog::OnFinalMessage(HWND hWnd) {
    WindowImplBase::OnFinalMessage(hWnd);
    InstallContext& context = *context_;
    // A worker that was never released must not install after the window is
    // gone: tell it to end, then give it a moment to do so.
    if (!released_ && context.installGoEvent) {
        context.quitRequested = true;
        ::SetEvent(context.installGoEvent);
    }
    const bool workerEnded =
        !context.workerThread || ::WaitForSingleObject(context.workerThread, released_ ? 0 : 2000) != WAIT_TIMEOUT;
    if (context.workerThread) {
        ::CloseHandle(context.workerThread);
        context.workerThread = nullptr;
    }
    if (workerEnded) {
        if (context.installGoEvent) {
            ::CloseHandle(context.installGoEvent);
            context.installGoEvent = nullptr;
        }
    } else {
        // Still installing (closed by the system) or still counting the
        // payload entries: it keeps using the context and the event until
        // the process ends right after the message loop, so both are left to
        // the process exit rather than freed under the running thread.
        context_.release();
    }
    delete this;
}

CLumoInstallMainDailog::~CLumoInstallMainDailog() {
    ::PostQuitMessage(0);
}

void CLumoInstallMainDailog::InitWindow() {
    CenterWindow();
}

uifw::CDuiString CLumoInstallMainDailog::GetSkinFolder() {
    return uifw::CDuiString();
}

uifw::CDuiString CLumoInstallMainDailog::GetSkinFile() {
    return uifw::CDuiString(L"InstallDailog.xml");
}

uifw::UILIB_RESOURCETYPE CLumoInstallMainDailog::GetResourceType() const {
    return uifw::UILIB_ZIPRESOURCE;
}

UINT CLumoInstallMainDailog::GetResourceID() const {
    return 141;
}

void CLumoInstallMainDailog::Notify(uifw::TNotifyUI& msg) {
    const uifw::CDuiString& name = msg.pSender ? msg.pSender->GetName() : uifw::CDuiString();
    if (msg.sType.CompareNoCase(L"windowinit") == 0) {
        onWindowInit();
    } else if (msg.sType.CompareNoCase(L"click") == 0) {
        if (name == L"closebtn") {
            onCloseButton();
        } else if (name == L"starinstallbtn") {
            if (context_->installFinished)
                commitFinish();
            else
                startInstall();
        } else if (name == L"custombtn") {
            toggleCustomArea();
        } else if (name == L"browfilebtn") {
            browseInstallFolder();
        } else if (name == L"lookprotbtn") {
            openAgreementPage();
        }
    } else if (msg.sType.CompareNoCase(L"selectchanged") == 0) {
        if (name == L"protcheckbtn" && starinstallbtn_) {
            auto* agreed = dynamic_cast<uifw::COptionUI*>(msg.pSender);
            starinstallbtn_->SetEnabled(agreed && agreed->IsSelected());
        }
    }
}

void CLumoInstallMainDailog::onWindowInit() {
    InstallContext& context = *context_;
    context.window = GetHWND();
    context.finishSteps.finishInstall = &finishInstall;
    context.finishSteps.registerUrlProtocol = &registerUrlProtocol;
    context.installGoEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (context.installGoEvent) startWorker();

    findKeptControls();
    SetIcon(107);
    // Keyboard: Enter with no button focused presses the start button (when it
    // shows), Esc presses the close button (when it shows and is enabled), so
    // both follow the buttons' own rules.
    m_pm.SetDefaultButton(L"starinstallbtn");
    m_pm.SetCancelButton(L"closebtn");

    // Ticking the agreement raises "selectchanged" at once, which enables the start button.
    if (auto* agreement = m_pm.FindControlAs<uifw::COptionUI>(L"protcheckbtn")) agreement->Selected(true);

    setTitle(false);
    if (auto* siteName = m_pm.FindControl(L"sitenamelabel")) siteName->SetText(kProductName);
    if (auto* launch = m_pm.FindControl(L"runlumorabtn"))
        launch->SetText(formatWide(L"立即启动%ls", kProductName).c_str());
    if (auto* comment = m_pm.FindControl(L"commentlabel")) comment->SetVisible(false);
    if (auto* siteName = m_pm.FindControl(L"sitenamelabel")) siteName->SetVisible(false);
    if (auto* logo = m_pm.FindControl(L"lumoralog")) logo->SetVisible(true);

    context.installDir = initialInstallDir();
    if (pathedit_) pathedit_->SetText(context.installDir.c_str());

    if (context.updateMode) startInstall();
}

void CLumoInstallMainDailog::findKeptControls() {
    installprogress_ = m_pm.FindControlAs<uifw::CProgressUI>(L"installprogress");
    starinstallbtn_ = m_pm.FindControlAs<uifw::CButtonUI>(L"starinstallbtn");
    finishlayout_ = m_pm.FindControl(L"finishlayout");
    customlayout_ = m_pm.FindControl(L"customlayout");
    installlayout_ = m_pm.FindControlAs<uifw::CTabLayoutUI>(L"installlayout");
    custombtn_ = m_pm.FindControl(L"custombtn");
    portcontent_ = m_pm.FindControl(L"portcontent");
    tiptext_ = m_pm.FindControl(L"tiptext");
    closebtn_ = m_pm.FindControl(L"closebtn");
    pathedit_ = m_pm.FindControl(L"pathedit");
    ninstallprogress_ = m_pm.FindControlAs<uifw::CProgressUI>(L"ninstallprogress");
    setupprogresslab_ = m_pm.FindControl(L"setupprogresslab");
    setupptlab_ = m_pm.FindControl(L"setupptlab");
}

bool CLumoInstallMainDailog::startWorker() {
    uintptr_t thread = _beginthreadex(nullptr, 0, &InstallWorkerProc, context_.get(), 0, nullptr);
    context_->workerThread = reinterpret_cast<HANDLE>(thread);
    return thread != 0;
}

void CLumoInstallMainDailog::startInstall() {
    InstallContext& context = *context_;
    // The worker ends running clients of this site inside the folder being
    // installed into once it is released, so both are settled here, and an
    // install the disk check refuses ends no client.
    const std::wstring site = siteFolderFromFileName(ownModuleFileName());
    context.siteFolder = site.empty() ? std::wstring(kProductName) : site;
    context.installDir = pathedit_ ? pathedit_->GetText().str() : context.installDir;

    createFolderChain(context.installDir);
    if (!checkDiskSpace(context.installDir)) return;

    auto* agreementRow = m_pm.FindControl(L"sureportlayout");
    if (agreementRow && custombtn_ && tiptext_) {
        agreementRow->SetVisible(false);
        custombtn_->SetVisible(false);
        tiptext_->SetVisible(context.updateMode);
    }
    collapseCustomArea();

    // A second attempt after a failed install: the first worker has ended, so
    // a fresh one prepares and installs again from a clean start.
    if (released_ && !threadRunning(context.workerThread) && !context.installFinished && context.installGoEvent) {
        if (context.workerThread) ::CloseHandle(context.workerThread);
        context.workerThread = nullptr;
        context.quitRequested = false;
        context.stopRequested = false;
        context.siteWeight = 1000;
        context.clientWeight = 1500;
        context.shownPercent = 1;
        context.frameIndex = 0;
        failureShown_ = false;
        context.siteCode.clear();
        context.clientExePath.clear();
        context.siteExePath.clear();
        released_ = false;
        ::ResetEvent(context.installGoEvent);
        if (setupprogresslab_) setupprogresslab_->SetText(L"正在载入");
        if (ninstallprogress_) ninstallprogress_->SetValue(0);
        if (setupptlab_) setupptlab_->SetBkImage(L"file='setup.webp' source='0,0,580,220'");
        startWorker();
    }

    if (closebtn_) closebtn_->SetEnabled(false);

    if (!context.updateMode) {
        if (installlayout_) installlayout_->SelectItem(kProgressPage);
        if (ninstallprogress_) {
            ::SetTimer(GetHWND(), TIMER_RELEASE, 50, nullptr);
            ::SetTimer(GetHWND(), TIMER_FRAME, 3000, nullptr);
        }
    } else {
        if (starinstallbtn_) starinstallbtn_->SetVisible(false);
        if (installprogress_) installprogress_->SetVisible(true);
        ::SetTimer(GetHWND(), TIMER_RELEASE, 50, nullptr);
    }
}

void CLumoInstallMainDailog::onCloseButton() {
    const int page = currentPage();
    if (page == kAgreementPage || page == kProgressPage) {
        returnToFirstPage();
        return;
    }
    if (!context_->installFinished) {
        context_->quitRequested = true;
        if (context_->installGoEvent) ::SetEvent(context_->installGoEvent);
    }
    PostMessage(WM_CLOSE);
}

void CLumoInstallMainDailog::returnToFirstPage() {
    if (installlayout_) installlayout_->SelectItem(kFirstPage);
    if (custombtn_) custombtn_->SetVisible(true);
    setTitle(false);
}

int CLumoInstallMainDailog::currentPage() const {
    return installlayout_ ? installlayout_->GetCurSel() : kFirstPage;
}

void CLumoInstallMainDailog::toggleCustomArea() {
    InstallContext& context = *context_;
    if (customlayout_) customlayout_->SetVisible(context.customAreaCollapsed);
    resizeTo(context.customAreaCollapsed ? m_pm.GetMaxInfo() : m_pm.GetMinInfo());
    context.customAreaCollapsed = !context.customAreaCollapsed;
}

void CLumoInstallMainDailog::collapseCustomArea() {
    if (customlayout_ && customlayout_->IsVisible()) {
        customlayout_->SetVisible(false);
        resizeTo(m_pm.GetMinInfo());
        context_->customAreaCollapsed = true;
    }
}

// A layout without the size attribute gives 0x0: the window then keeps its size.
// The layout's sizes are at 96 DPI; the window is at its display's.
void CLumoInstallMainDailog::resizeTo(SIZE size) {
    if (size.cx > 0 && size.cy > 0) {
        const SIZE scaled = m_pm.ScaleSize(size);
        ResizeClient(scaled.cx, scaled.cy);
    }
}

void CLumoInstallMainDailog::setTitle(bool agreementPage) {
    if (auto* title = m_pm.FindControl(L"titletext"))
        title->SetText(formatWide(agreementPage ? L"%ls安装许可协议" : L"%ls安装程序", kProductName).c_str());
}

// An update closes itself right after its commit, and the process ends with
// the window. The worker may still be registering the URL protocol and the
// report may still be on its way, so the close waits for both (polled, the
// window keeps painting) for a few seconds at most.
bool CLumoInstallMainDailog::deferCloseForUpdate() {
    InstallContext& context = *context_;
    if (!context.updateMode || !context.installFinished || closeWaitDone_) return false;
    if (!updateStillWorking(context.workerThread)) return false;
    // Stamped by the first deferred close only: later closes while waiting
    // must not push the bound further out.
    if (!closeWaitStarted_) {
        closeWaitStarted_ = true;
        closeWaitStart_ = ::GetTickCount();
    }
    ::SetTimer(GetHWND(), kTimerCloseWait, kCloseWaitPollMs, nullptr);
    return true;
}

void CLumoInstallMainDailog::onCloseWaitTick() {
    const bool timeUp = ::GetTickCount() - closeWaitStart_ >= kCloseWaitLimitMs;
    if (!timeUp && updateStillWorking(context_->workerThread)) return;
    ::KillTimer(GetHWND(), kTimerCloseWait);
    closeWaitDone_ = true;
    PostMessage(WM_CLOSE);
}

// From the release until the worker has ended, a Windows shutdown is held.
void CLumoInstallMainDailog::watchInstall() {
    shutdownBlock_.hold(GetHWND(), context_->updateMode ? L"正在更新Lumora" : L"正在安装Lumora");
    ::SetTimer(GetHWND(), kTimerInstallWatch, kInstallWatchPollMs, nullptr);
}

bool CLumoInstallMainDailog::workerInstalling() const {
    return released_ && !context_->installFinished && threadRunning(context_->workerThread);
}

// A close while the worker installs (the close button is disabled then, but
// Alt+F4, the taskbar or another program can still close the window) would
// end the process in the middle of the unpack. Instead the unpack is asked to
// stop at its next entry and roll back, and the window closes once the worker
// has ended; it keeps painting and handling its messages meanwhile.
bool CLumoInstallMainDailog::deferCloseWhileInstalling() {
    if (!workerInstalling()) return false;
    context_->stopRequested = true;
    closeAfterInstall_ = true;
    ::SetTimer(GetHWND(), kTimerInstallWatch, kInstallWatchPollMs, nullptr);
    return true;
}

void CLumoInstallMainDailog::onInstallWatchTick() {
    if (threadRunning(context_->workerThread)) return;
    ::KillTimer(GetHWND(), kTimerInstallWatch);
    // The worker posts nothing more: what a lost post left queued is carried out now.
    carryOutQueuedRequests();
    shutdownBlock_.release();
    if (closeAfterInstall_) {
        closeAfterInstall_ = false;
        PostMessage(WM_CLOSE);
    }
}

// The user chose to end the session anyway: stop the unpack and give the
// worker the time to roll back before Windows ends the process.
void CLumoInstallMainDailog::stopBeforeSessionEnds() {
    if (!released_ || !threadRunning(context_->workerThread)) return;
    if (!context_->installFinished) context_->stopRequested = true;
    ::WaitForSingleObject(context_->workerThread, kSessionEndWaitMs);
}

}  // namespace lumora
