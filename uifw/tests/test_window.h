// The installer's skin in a window of its own for the framework's tests: it
// records the notifications, timers and posted messages it gets.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uifw/uifw.h"

namespace uifw {
namespace test_support {

// A private message number above WM_USER, used by the tests for their posted messages.
inline constexpr UINT kProgressMessage = WM_USER + 2000;

class TestWindow : public WindowImplBase {
public:
    // The defaults load the installer's skin; the failure test passes other values.
    explicit TestWindow(UINT resourceId = 141, const wchar_t* file = L"InstallDailog.xml")
        : resourceId_(resourceId), file_(file) {}

    const wchar_t* GetWindowClassName() const override { return L"LumoraInstall"; }
    CDuiString GetSkinFile() override { return file_; }
    // The skin is read from a zip resource identified by GetResourceID.
    UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
    UINT GetResourceID() const override { return resourceId_; }
    void InitWindow() override { CenterWindow(); }
    // Counts OnFinalMessage calls; the failure test expects none.
    void OnFinalMessage(HWND) override { finalMessages++; }

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        // Each timer id is recorded and the message is still passed to the base class.
        if (uMsg == WM_TIMER) timers.push_back(wParam);
        return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
    }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) override {
        if (uMsg == kProgressMessage) posted.push_back(wParam);
        // Setting bHandled to false lets the base class go on processing the message.
        bHandled = false;
        return 0;
    }
    void Notify(TNotifyUI& msg) override {
        // Each notification is recorded as "type:name", with an empty name when there is no
        // sender.
        notifications.push_back(msg.sType.str() + L":" + (msg.pSender ? msg.pSender->GetName().str() : L""));
    }

    CPaintManagerUI& pm() { return m_pm; }

    std::vector<std::wstring> notifications;
    std::vector<WPARAM> timers;
    std::vector<WPARAM> posted;
    int finalMessages = 0;

private:
    UINT resourceId_;
    const wchar_t* file_;
};

// Dispatches the thread's messages for that long.
inline void pumpFor(DWORD milliseconds) {
    const DWORD start = ::GetTickCount();
    MSG msg;
    // Unsigned subtraction gives the right elapsed time even when the tick count wraps around.
    while (::GetTickCount() - start < milliseconds) {
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::Sleep(5);
    }
}

// A shown window with the installer's skin, made fresh for each test.
class SkinWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
        window_ = new TestWindow();
        // If creation fails, ASSERT ends SetUp, and TearDown still deletes the window.
        ASSERT_NE(window_->Create(nullptr, L"Lumora", UI_WNDSTYLE_SKIN, 0), nullptr);
        window_->ShowWindow(true, false);
        // The pump lets windowinit and the first layout and paint happen before the test body
        // runs.
        pumpFor(150);
    }
    void TearDown() override {
        // The window is destroyed only if there is one, and the object is freed afterwards.
        if (window_->GetHWND()) ::DestroyWindow(window_->GetHWND());
        delete window_;
    }
    // find returns null for an unknown name, and most callers do not check for it.
    CControlUI* find(const wchar_t* name) { return window_->pm().FindControl(name); }
    void showAndArrange(const wchar_t* name) {
        // A control that starts hidden gets its place only after it is made visible and the layout
        // is run again.
        find(name)->SetVisible(true);
        window_->pm().UpdateLayout();
    }

    TestWindow* window_ = nullptr;
};

}  // namespace test_support
}  // namespace uifw
