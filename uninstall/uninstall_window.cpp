/*
 * Runs one uninstall behind a three-page dialog. start() moves to the progress page and hands the
 * dialog's copy of the job to a worker thread that calls runUninstall. Progress and completion
 * come back as posted window messages, so controls are touched only on the window's thread.
 * finish() turns the outcome into the finish page's text and the exit code. runUninstallWindow
 * runs the message loop until OnFinalMessage posts the quit, then returns that code.
 */
#include "uninstall/uninstall_window.h"

#include <process.h>

#include "support/unique_resource.h"
#include "uifw/uifw.h"
#include "uninstall/self_copy.h"

namespace lumora {
namespace {

// Private messages from the worker thread. Progress carries the percent in WPARAM; done carries
// nothing, because the outcome is already stored in outcome_.
constexpr UINT kMsgProgress = WM_APP + 1;  // WPARAM: percent
constexpr UINT kMsgDone = WM_APP + 2;

// Indices of the tabs in uninstalllayout; page() reads them back as the tab layout's current
// selection.
enum Page { kConfirmPage = 0, kProgressPage = 1, kFinishPage = 2 };

class UninstallDialog final : public uifw::WindowImplBase {
public:
    explicit UninstallDialog(const UninstallJob& job) : job_(job) {}

    DWORD exitCode() const { return exitCode_; }

    const wchar_t* GetWindowClassName() const override { return L"LumoraUnInstall"; }
    uifw::CDuiString GetSkinFile() override { return uifw::CDuiString(L"UnInstallDailog.xml"); }
    uifw::UILIB_RESOURCETYPE GetResourceType() const override { return uifw::UILIB_ZIPRESOURCE; }
    UINT GetResourceID() const override { return 141; }
    // Posting the quit ends the MessageLoop in runUninstallWindow, which then reads exitCode().
    void OnFinalMessage(HWND hWnd) override {
        WindowImplBase::OnFinalMessage(hWnd);
        worker_.reset();  // ended already: its last act is posting kMsgDone
        ::PostQuitMessage(0);
    }

    // Enter presses 卸载, Esc the close button, as on the installer's pages.
    void InitWindow() override {
        m_pm.SetDefaultButton(L"uninstallbtn");
        m_pm.SetCancelButton(L"closebtn");
    }

    void Notify(uifw::TNotifyUI& msg) override {
        if (msg.sType.CompareNoCase(L"click") != 0) return;
        const uifw::CDuiString name = msg.pSender ? msg.pSender->GetName() : uifw::CDuiString();
        // The page check ignores a second 卸载 press once the work has started.
        if (name == L"uninstallbtn" && page() == kConfirmPage) {
            start();
        } else if (name == L"closebtn" || name == L"finishbtn") {
            if (page() == kProgressPage) return;  // the work ends by itself
            // On the finish page exitCode_ already holds what finish() set, so only the confirm
            // page overwrites it.
            if (page() == kConfirmPage) {
                logUninstall(L"cancelled by the user");
                exitCode_ = kExitCancelled;
            }
            Close();
        }
    }

    // While the work runs the window stays (Alt+F4, the taskbar's close):
    // the work ends by itself, then the finish page says how.
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        // Swallowing WM_CLOSE keeps the window, and with it the dialog the worker writes to, alive
        // until kMsgDone arrives.
        if (uMsg == WM_CLOSE && page() == kProgressPage) return 0;
        return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
    }

    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) override {
        if (uMsg == kMsgProgress) {
            if (auto* bar = m_pm.FindControlAs<uifw::CProgressUI>(L"uninstallprogress"))
                bar->SetValue(static_cast<int>(wParam));
            bHandled = true;
        } else if (uMsg == kMsgDone) {
            finish();
            bHandled = true;
        }
        return 0;
    }

private:
    int page() const {
        auto* tabs = m_pm.FindControlAs<uifw::CTabLayoutUI>(L"uninstalllayout");
        // Without the tab layout the dialog counts as being on the confirm page.
        return tabs ? tabs->GetCurSel() : kConfirmPage;
    }
    void select(Page page) {
        if (auto* tabs = m_pm.FindControlAs<uifw::CTabLayoutUI>(L"uninstalllayout")) tabs->SelectItem(page);
    }

    void start() {
        select(kProgressPage);
        // The callback captures the window handle, not this, and posts instead of touching
        // controls, because runUninstall calls it on the worker thread.
        job_.progress = [window = GetHWND()](int percent) { ::PostMessageW(window, kMsgProgress, percent, 0); };
        // The thread receives this, so the dialog must outlive it; a zero from _beginthreadex
        // leaves worker_ empty.
        worker_.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &UninstallDialog::work, this, 0, nullptr)));
        if (!worker_) {
            // With no thread, finish() runs at once and, seeing no worker, keeps kExitFailed
            // instead of reading the unset outcome_.
            exitCode_ = kExitFailed;
            finish();
        }
    }

    static unsigned __stdcall work(void* self) {
        auto* dialog = static_cast<UninstallDialog*>(self);
        // outcome_ is written before the done message is posted, and finish() reads it only when
        // that message is handled, so the two threads never use it at once.
        dialog->outcome_ = runUninstall(dialog->job_);
        ::PostMessageW(dialog->GetHWND(), kMsgDone, 0, 0);
        return 0;
    }

    void finish() {
        // Example: kExitRestartNeeded with no kept folder shows only the restart line; a failure
        // with a kept folder joins both texts with a space.
        if (worker_) exitCode_ = outcome_.exitCode;
        std::wstring detail;
        if (exitCode_ == kExitFailed)
            detail = L"部分文件未能删除,详见卸载日志。";
        else if (exitCode_ == kExitRestartNeeded)
            detail = L"重启计算机后完成卸载。";
        if (!outcome_.keptFolder.empty()) {
            if (!detail.empty()) detail += L" ";
            detail += L"以下文件夹中仍有文件:" + outcome_.keptFolder;
        }
        if (auto* label = m_pm.FindControl(L"finishdetail")) label->SetText(detail.c_str());
        select(kFinishPage);
        // Enter and Esc now both press 关闭, replacing the buttons InitWindow set.
        m_pm.SetDefaultButton(L"finishbtn");
        m_pm.SetCancelButton(L"finishbtn");
        if (auto* button = m_pm.FindControl(L"finishbtn")) m_pm.SetFocus(button);
    }

    UninstallJob job_;
    UninstallOutcome outcome_;
    JoinedThread worker_;
    DWORD exitCode_ = kExitCancelled;  // closed before 卸载 was pressed
};

}  // namespace

DWORD runUninstallWindow(HINSTANCE instance, const UninstallJob& job) {
    uifw::CPaintManagerUI::SetInstance(instance);
    auto* dialog = new UninstallDialog(job);
    if (!dialog->Create(nullptr, L"卸载程序", 0x80B, 0x60000, 0, 0, 0, 0)) {
        MSG quit;
        // Any queued quit message is removed first, because a pending WM_QUIT would end the
        // message box's modal loop at once.
        while (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        ::MessageBoxW(nullptr, L"卸载程序窗口无法创建。", L"Lumora", MB_OK | MB_ICONERROR);
        logUninstall(L"no window: nothing removed");
        return kExitFailed;
    }
    dialog->CenterWindow();
    dialog->ShowWindow(true, true);
    // Returns after OnFinalMessage posts the quit; by then finish() or the confirm page's cancel
    // has set the code.
    uifw::CPaintManagerUI::MessageLoop();
    const DWORD code = dialog->exitCode();
    delete dialog;
    return code;
}

}  // namespace lumora
