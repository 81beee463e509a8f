// The worker's display changes, carried out on the UI thread in the order the
// worker issues them.
//
// The worker pushes a request and posts MSG_DISPLAY_REQUEST to the window,
// with the request's sequence number as WPARAM. For each message the window
// carries out every queued request up to and including that number, so the
// requests keep their order relative to the progress messages the worker
// posts between them. A post that fails (the window's message queue is full,
// or there is no window yet) loses nothing: its request waits for the next
// message that arrives, and the window carries out whatever is still queued
// on its watch tick once the worker has ended, so even a lost last post (the
// finish timer) is carried out a tick late rather than never.
#pragma once

#include <windows.h>

#include <cstdint>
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
    // Queues the request and posts one MSG_DISPLAY_REQUEST to `window` with
    // the request's sequence number. Returns false when the message could not
    // be posted; the request stays queued for the next message or drain.
    bool post(HWND window, DisplayRequest request) {
        uint32_t sequence = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sequence = ++lastSequence_;
            requests_.push_back(Queued{sequence, std::move(request)});
        }
        return window && ::PostMessageW(window, MSG_DISPLAY_REQUEST, sequence, 0);
    }

    // Takes the oldest request whose sequence number is at most `through`
    // (the WPARAM of a MSG_DISPLAY_REQUEST); false when there is none.
    bool popThrough(WPARAM through, DisplayRequest& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requests_.empty()) return false;
        // Wrap-safe: a request is due when it was issued no later than `through`.
        const uint32_t ahead = requests_.front().sequence - static_cast<uint32_t>(through);
        if (static_cast<int32_t>(ahead) > 0) return false;
        out = std::move(requests_.front().request);
        requests_.pop_front();
        return true;
    }

    // Takes the oldest request, whatever its number; false when none is queued.
    bool pop(DisplayRequest& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (requests_.empty()) return false;
        out = std::move(requests_.front().request);
        requests_.pop_front();
        return true;
    }

private:
    struct Queued {
        uint32_t sequence;
        DisplayRequest request;
    };
    std::mutex mutex_;
    uint32_t lastSequence_ = 0;
    std::deque<Queued> requests_;
};

}  // namespace lumora
