// Progress display and finish state of the main window: the four timers, the
// worker's progress messages and display requests, and showPercent.
#include "support/text.h"
#include "system/finish_actions.h"
#include "ui/bar_animation.h"
#include "ui/main_dialog.h"
#include "ui/progress_math.h"

namespace lumora {

// Returns true for the four timers this window owns; any other id returns false, leaving it to the
// caller.
bool CLumoInstallMainDailog::onTimer(UINT_PTR id) {
    switch (id) {
        case TIMER_RELEASE:
            onReleaseTick();
            return true;
        case TIMER_FINISH:
            onFinishTick();
            return true;
        case TIMER_CREEP:
            // A tick already queued when the failure stopped the timer must not
            // replace the failure text with a percentage.
            if (!failureShown_) showPercent(creepTarget(context_->shownPercent));
            return true;
        case TIMER_FRAME:
            onFrameTick();
            return true;
        default:
            return false;
    }
}

// On the progress page the first tick releases the worker. Elsewhere each tick widens the small
// bar one step, and the worker is released once widenBarStep reports no further step. If either
// bar is missing, the timer only stops.
void CLumoInstallMainDailog::onReleaseTick() {
    if (!installprogress_ || !ninstallprogress_) {
        ::KillTimer(GetHWND(), TIMER_RELEASE);
        return;
    }
    if (currentPage() != kProgressPage) {
        // Update mode: the small bar widens from the start button's place first.
        RECT bar = installprogress_->GetPos();
        if (widenBarStep(bar)) {
            installprogress_->SetPos(bar);
            return;
        }
    }
    ::KillTimer(GetHWND(), TIMER_RELEASE);
    releaseWorker();
}

void CLumoInstallMainDailog::releaseWorker() {
    // What the worker reads after its wait is written before the event is set.
    if (auto* traditional = m_pm.FindControlAs<uifw::COptionUI>(L"hantbtn"))
        context_->traditionalChinese = traditional->IsSelected();
    // released_ is set even when the context holds no event to signal.
    released_ = true;
    if (context_->installGoEvent) ::SetEvent(context_->installGoEvent);
    watchInstall();
}

// Advances the frame stored in the shared context and points the label's background at that
// frame's slice of the image.
void CLumoInstallMainDailog::onFrameTick() {
    InstallContext& context = *context_;
    context.frameIndex = nextFrameIndex(context.frameIndex);
    if (setupptlab_) setupptlab_->SetBkImage(frameImageText(context.frameIndex).c_str());
}

// Stores and shows raisedPercent(shown, value), so a smaller message never moves the display back,
// and anything above 100 shows as 97. Update mode writes the value and text on the small bar;
// normal mode writes the large bar's value and the separate label. Example: shown 30 and value 12
// leave 30, and the text is rewritten with 30.
void CLumoInstallMainDailog::showPercent(int32_t value) {
    InstallContext& context = *context_;
    const int32_t n = raisedPercent(context.shownPercent, value);
    context.shownPercent = n;
    const std::wstring text = progressText(context.updateMode, n);
    if (context.updateMode) {
        if (installprogress_) {
            installprogress_->SetValue(n);
            installprogress_->SetText(text.c_str());
        }
    } else {
        if (ninstallprogress_) ninstallprogress_->SetValue(n);
        if (setupprogresslab_) setupprogresslab_->SetText(text.c_str());
    }
}

// Entry messages carry a 0-based entry index in WPARAM and still pass on to the base handler;
// display requests are consumed here. Example: with weights 100 and 3500, client entry 0 gives
// (0+1+100)/3600*100 = 2.8, shown as 2.
LRESULT CLumoInstallMainDailog::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    InstallContext& context = *context_;
    // Only the low 32 bits of WPARAM are used as the index.
    const uint32_t entry = static_cast<uint32_t>(wParam);
    if (uMsg == MSG_SITE_ENTRY) {
        showPercent(percentForSiteEntry(entry, context.siteWeight, context.clientWeight));
    } else if (uMsg == MSG_CLIENT_ENTRY) {
        showPercent(percentForClientEntry(entry, context.siteWeight, context.clientWeight));
    } else if (uMsg == MSG_DISPLAY_REQUEST) {
        carryOutDisplayRequests(wParam);
        bHandled = true;
        return 0;
    }
    return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

// Every request up to the one this message announces: the requests keep their
// order relative to the progress messages posted between them, and one whose
// own post was lost is carried out here, one message late.
void CLumoInstallMainDailog::carryOutDisplayRequests(WPARAM through) {
    // One request object is reused; each pop overwrites it.
    DisplayRequest request{};
    while (context_->display.popThrough(through, request)) carryOut(request);
}

// Whatever is still queued: requests whose posts were lost after the last
// message that arrived.
void CLumoInstallMainDailog::carryOutQueuedRequests() {
    DisplayRequest request{};
    while (context_->display.pop(request)) carryOut(request);
}

void CLumoInstallMainDailog::carryOut(const DisplayRequest& request) {
    InstallContext& context = *context_;
    const wchar_t* failure = context.updateMode ? L"更新失败" : L"安装失败";
    switch (request.kind) {
        case DisplayRequest::Kind::ShowStartState:
            // pageMode_ records whether the install shows on the progress page, and later
            // ShowFailure requests use it to pick the label or the small bar. The start text
            // always reads 1%, while the bar gets the stored percentage.
            pageMode_ = currentPage() == kProgressPage;
            if (pageMode_) {
                if (setupprogresslab_) setupprogresslab_->SetText(L"正在安装1%...");
                if (ninstallprogress_) ninstallprogress_->SetValue(context.shownPercent);
            } else if (installprogress_) {
                installprogress_->SetText(context.updateMode ? L"正在更新1%..." : L"正在安装1%...");
                installprogress_->SetValue(context.shownPercent);
            }
            break;
        case DisplayRequest::Kind::ShowFailure:
            stopCreep();
            if (pageMode_) {
                if (setupprogresslab_) setupprogresslab_->SetText(failure);
            } else if (installprogress_) {
                installprogress_->SetText(failure);
            }
            break;
        // Unlike ShowFailure, this writes to the small bar whatever pageMode_ holds.
        case DisplayRequest::Kind::ShowFailureOnBar:
            stopCreep();
            if (installprogress_) installprogress_->SetText(failure);
            break;
        case DisplayRequest::Kind::ShowPercent:
            showPercent(request.value);
            break;
        case DisplayRequest::Kind::EnableCloseButton:
            if (closebtn_) closebtn_->SetEnabled(true);
            break;
        case DisplayRequest::Kind::SetControlText:
            if (auto* control = m_pm.FindControl(request.name.c_str())) control->SetText(request.text.c_str());
            break;
        // request.value is the interval in milliseconds; SetTimer with an id already running
        // replaces that timer's interval.
        case DisplayRequest::Kind::StartTimer:
            ::SetTimer(GetHWND(), request.timerId, static_cast<UINT>(request.value), nullptr);
            break;
        case DisplayRequest::Kind::StopTimer:
            ::KillTimer(GetHWND(), request.timerId);
            break;
    }
}

// The failure text stays: the creep timer would write a percentage over it.
void CLumoInstallMainDailog::stopCreep() {
    failureShown_ = true;
    ::KillTimer(GetHWND(), TIMER_CREEP);
}

// In update mode each tick narrows the small bar one step; once narrowBarStep reports no further
// step, the install is marked finished and the finish options are committed at once. Normal mode
// moves to the finish state and waits for the user. A missing control stops the timer and does
// neither.
void CLumoInstallMainDailog::onFinishTick() {
    if (!installprogress_ || !ninstallprogress_ || !installlayout_) {
        ::KillTimer(GetHWND(), TIMER_FINISH);
        return;
    }
    if (context_->updateMode) {
        RECT bar = installprogress_->GetPos();
        if (narrowBarStep(bar)) {
            installprogress_->SetPos(bar);
            return;
        }
    }
    ::KillTimer(GetHWND(), TIMER_FINISH);
    if (context_->updateMode) {
        context_->installFinished = true;
        commitFinish();
    } else {
        enterFinishState();
    }
}

// installprogress_ and installlayout_ are used unchecked here; onFinishTick, the caller, has
// already returned when either is null. The page and start-button swaps need all four controls
// found, but the close button and installFinished are set regardless.
void CLumoInstallMainDailog::enterFinishState() {
    if (currentPage() == kProgressPage) installlayout_->SelectItem(kFirstPage);
    auto* agreementRow = m_pm.FindControl(L"sureportlayout");
    if (finishlayout_ && agreementRow && custombtn_ && starinstallbtn_) {
        installprogress_->SetVisible(false);
        agreementRow->SetVisible(false);
        custombtn_->SetVisible(false);
        if (tiptext_) tiptext_->SetVisible(false);
        finishlayout_->SetVisible(true);
        starinstallbtn_->SetText(L"开始体验");
        starinstallbtn_->SetEnabled(true);
        starinstallbtn_->SetVisible(true);
    }
    if (closebtn_) closebtn_->SetEnabled(true);
    context_->installFinished = true;
}

// Each option is nullopt when its control is absent, so commitFinishPage receives a missing
// control separately from an unchecked one.
void CLumoInstallMainDailog::commitFinish() {
    auto selection = [this](const wchar_t* name) -> std::optional<bool> {
        if (auto* option = m_pm.FindControlAs<uifw::COptionUI>(name)) return option->IsSelected();
        return std::nullopt;
    };
    FinishPageOptions options;
    options.runClient = selection(L"runlumorabtn");
    options.autoStart = selection(L"bootstartbtn");
    options.showFeatures = selection(L"newattribbtn");
    commitFinishPage(*context_, options);
}

}  // namespace lumora
