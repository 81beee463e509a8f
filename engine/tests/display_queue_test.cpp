// The display queue with a real window under Wine: posts that fail are not
// stranded, and requests keep their order relative to the progress messages
// posted between them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display_queue.h"
#include "engine/install_context.h"

namespace lumora {
namespace {

DisplayQueue* activeQueue = nullptr;
std::vector<std::wstring> carriedOut;

// What the main window does with the two kinds of message.
LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_DISPLAY_REQUEST) {
        DisplayRequest request;
        while (activeQueue->popThrough(wParam, request)) carriedOut.push_back(request.text);
        return 0;
    }
    if (message == MSG_CLIENT_ENTRY) {
        carriedOut.push_back(L"progress " + std::to_wstring(wParam));
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

class DisplayQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = recordingProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"DisplayQueueTest";
        ::RegisterClassW(&windowClass);
        window_ = ::CreateWindowW(L"DisplayQueueTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                                  nullptr);
        ASSERT_NE(window_, nullptr);
        activeQueue = &queue_;
        carriedOut.clear();
    }
    void TearDown() override {
        ::DestroyWindow(window_);
        activeQueue = nullptr;
    }

    // `window` null stands for a post that fails.
    bool push(const wchar_t* text, HWND window) {
        DisplayRequest request;
        request.kind = DisplayRequest::Kind::SetControlText;
        request.text = text;
        return queue_.post(window, std::move(request));
    }
    void progress(int entry) { ::PostMessageW(window_, MSG_CLIENT_ENTRY, entry, 0); }
    void pumpAll() {
        MSG message;
        while (::PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    }

    HWND window_ = nullptr;
    DisplayQueue queue_;
};

TEST_F(DisplayQueueTest, LostPostsAreCarriedOutByTheNextMessageInOrder) {
    EXPECT_FALSE(push(L"lost 1", nullptr));
    progress(1);
    EXPECT_FALSE(push(L"lost 2", nullptr));
    EXPECT_FALSE(push(L"lost 3", nullptr));
    EXPECT_TRUE(push(L"delivered 4", window_));
    progress(2);
    EXPECT_TRUE(push(L"delivered 5", window_));
    pumpAll();
    const std::vector<std::wstring> expected = {L"progress 1",  L"lost 1",     L"lost 2",     L"lost 3",
                                                L"delivered 4", L"progress 2", L"delivered 5"};
    EXPECT_EQ(carriedOut, expected);
    DisplayRequest leftover;
    EXPECT_FALSE(queue_.pop(leftover));
}

// A message never runs a request issued after it: that request waits for its
// own message, behind the progress posted before it.
TEST_F(DisplayQueueTest, AMessageLeavesLaterRequestsForTheirOwnMessages) {
    EXPECT_TRUE(push(L"first", window_));
    progress(7);
    EXPECT_TRUE(push(L"failure", window_));
    pumpAll();
    const std::vector<std::wstring> expected = {L"first", L"progress 7", L"failure"};
    EXPECT_EQ(carriedOut, expected);
}

// The last posts lost (the finish timer among them): nothing arrives for
// them, and only the drain the window runs once the worker has ended finds them.
TEST_F(DisplayQueueTest, LostLastPostsWaitForTheDrain) {
    EXPECT_TRUE(push(L"percent 100", window_));
    EXPECT_FALSE(push(L"start finish timer", nullptr));
    pumpAll();
    ASSERT_EQ(carriedOut, std::vector<std::wstring>{L"percent 100"});
    DisplayRequest request;
    ASSERT_TRUE(queue_.pop(request));
    EXPECT_EQ(request.text, L"start finish timer");
    EXPECT_FALSE(queue_.pop(request));
}

}  // namespace
}  // namespace lumora
