// The worker's display changes, carried out on the UI thread in the order the
// worker issues them.
//
// The worker pushes a request and posts MSG_DISPLAY_REQUEST to the window; the
// window pops exactly one request per message. Since posted messages keep
// their order, requests also keep their order relative to the progress
// messages the worker posts between them.
#pragma once

#include <windows.h>

#include <deque>
#include <mutex>
#include <string>

namespace lumora {

constexpr UINT MSG_DISPLAY_REQUEST = WM_APP + 0x120;

struct DisplayRequest {
    enum class Kind {
        ShowStartState,     // `text`: the first progress text ("正在安装1%..." / "正在更新1%...");
                            // the bar shows the window's own shownPercent
        ShowFailure,        // `text` ("安装失败" / "更新失败") on the progress label chosen at the start
        ShowFailureOnBar,   // `text` on the small progress bar ("installprogress")
        ShowPercent,        // showPercent(value)
        EnableCloseButton,  // enable "closebtn"
        SetControlText,     // text of the control `name`
        StartTimer,         // SetTimer(window, timerId, value ms)
        StopTimer,          // KillTimer(window, timerId)
    };
    Kind kind;
    int value = 0;
    UINT_PTR timerId = 0;
    std::wstring name;
    std::wstring text;
};

class DisplayQueue {
public:
    // Queues the request and posts one MSG_DISPLAY_REQUEST to `window`.
    // Returns false when the message could not be posted (no window); the
    // request then stays queued and is simply never shown.
    bool post(HWND window, DisplayRequest request) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(std::move(request));
        }
        return window && ::PostMessageW(window, MSG_DISPLAY_REQUEST, 0, 0);
    }

    // Takes the oldest request; false when none is queued.
    bool pop(DisplayRequest& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requests_.empty()) return false;
        out = std::move(requests_.front());
        requests_.pop_front();
        return true;
    }

private:
    std::mutex mutex_;
    std::deque<DisplayRequest> requests_;
};

}  // namespace lumora
