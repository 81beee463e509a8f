// The installer's main window: a skinned window whose layout is
// "InstallDailog.xml" in the zip resource "ZIPRES" 141. It owns the install
// context shared with the install worker, starts the worker while it
// initialises, and drives the install from the user's actions, its timers and
// the worker's posted messages.
//
// Lifetime: created on the heap by the entry point; deletes itself on its
// final message, and its destructor posts the quit message (exit code 0).
// Everything here runs on the UI thread; the worker reaches the window only
// through the context (posted messages and the display queue).
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "engine/install_context.h"
#include "ui/shutdown_block.h"
#include "uifw/uifw.h"

namespace lumora {

class CLumoInstallMainDailog : public uifw::WindowImplBase {
public:
    explicit CLumoInstallMainDailog(bool updateMode);

    // Virtual operations of the window base, in the order of their slots.
    const wchar_t* GetWindowClassName() const override;
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hWnd) override;
    ~CLumoInstallMainDailog() override;
    void InitWindow() override;
    uifw::CDuiString GetSkinFolder() override;
    uifw::CDuiString GetSkinFile() override;
    uifw::UILIB_RESOURCETYPE GetResourceType() const override;
    UINT GetResourceID() const override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    void Notify(uifw::TNotifyUI& msg) override;

    InstallContext& context() { return *context_; }

private:
    // Pages of "installlayout".
    enum Page { kFirstPage = 0, kAgreementPage = 1, kProgressPage = 2 };

    // Start-up and user actions (main_dialog.cpp).
    void onWindowInit();
    void findKeptControls();
    bool startWorker();
    void startInstall();
    void onCloseButton();
    void toggleCustomArea();
    void collapseCustomArea();
    void resizeTo(SIZE size);
    void setTitle(bool agreementPage);
    void returnToFirstPage();
    int currentPage() const;
    bool deferCloseForUpdate();
    void onCloseWaitTick();
    void watchInstall();
    bool workerInstalling() const;
    bool deferCloseWhileInstalling();
    void onInstallWatchTick();
    void stopBeforeSessionEnds();

    // Agreement page, folder choice, disk space (main_dialog_agreement.cpp).
    void openAgreementPage();
    void onNonClientPress(LPARAM lParam);
    void browseInstallFolder();
    bool checkDiskSpace(const std::wstring& folder);

    // Progress and finish (main_dialog_progress.cpp).
    bool onTimer(UINT_PTR id);
    void onReleaseTick();
    void onFinishTick();
    void onFrameTick();
    void releaseWorker();
    void showPercent(int32_t value);
    void carryOutDisplayRequests(WPARAM through);
    void carryOutQueuedRequests();
    void carryOut(const DisplayRequest& request);
    void stopCreep();
    void enterFinishState();
    void commitFinish();

    std::unique_ptr<InstallContext> context_;
    bool pageMode_ = false;          // the worker's texts go to the progress page, not the small bar
    bool released_ = false;          // installGoEvent was set for an install
    bool failureShown_ = false;      // the worker's failure text is showing; the creep stays stopped
    bool closeWaitDone_ = false;     // an update's close no longer waits for the worker
    bool closeWaitStarted_ = false;  // closeWaitStart_ holds the first deferred close's time
    DWORD closeWaitStart_ = 0;
    bool closeAfterInstall_ = false;  // closed while installing: close once the worker has ended
    ShutdownBlock shutdownBlock_;     // held from the release until the worker has ended

    uifw::CProgressUI* installprogress_ = nullptr;
    uifw::CButtonUI* starinstallbtn_ = nullptr;
    uifw::CControlUI* finishlayout_ = nullptr;
    uifw::CControlUI* customlayout_ = nullptr;
    uifw::CTabLayoutUI* installlayout_ = nullptr;
    uifw::CControlUI* custombtn_ = nullptr;
    uifw::CControlUI* portcontent_ = nullptr;
    uifw::CControlUI* tiptext_ = nullptr;
    uifw::CControlUI* closebtn_ = nullptr;
    uifw::CControlUI* pathedit_ = nullptr;
    uifw::CProgressUI* ninstallprogress_ = nullptr;
    uifw::CControlUI* setupprogresslab_ = nullptr;
    uifw::CControlUI* setupptlab_ = nullptr;
};

}  // namespace lumora
