// The keyboard in the installer's window: Tab order in reading order over
// the shown, enabled controls, Space and Enter on the focused control, the
// default and cancel buttons, the focus mark, and the agreement text's keys.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uifw/canvas.h"
#include "uifw/focus_order.h"
#include "uifw/tests/test_window.h"
#include "uifw/uifw.h"

namespace uifw {
namespace {

using test_support::pumpFor;

class KeyboardTest : public test_support::SkinWindowTest {
protected:
    void SetUp() override {
        SkinWindowTest::SetUp();
        CPaintManagerUI& pm = window_->pm();
        pm.SetDefaultButton(L"starinstallbtn");
        pm.SetCancelButton(L"closebtn");
        find(L"starinstallbtn")->SetEnabled(true);
        ::SetFocus(window_->GetHWND());
        pumpFor(20);
        window_->notifications.clear();
    }
    void key(UINT vk, bool shift = false) {
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        state[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(state);
        ::SendMessageW(window_->GetHWND(), WM_KEYDOWN, vk, 1);
        ::SendMessageW(window_->GetHWND(), WM_KEYUP, vk, 0xC0000001);
        state[VK_SHIFT] = 0;
        ::SetKeyboardState(state);
    }
    std::vector<std::wstring> order() {
        window_->pm().UpdateLayout();
        std::vector<std::wstring> names;
        for (CControlUI* control : FocusOrder(window_->pm().GetRoot())) names.push_back(control->GetName().str());
        return names;
    }
    std::wstring focused() {
        CControlUI* control = window_->pm().GetActiveFocus();
        return control ? control->GetName().str() : L"";
    }
};

TEST_F(KeyboardTest, TabOrderIsReadingOrderOfTheShownEnabledControls) {
    using Names = std::vector<std::wstring>;
    EXPECT_EQ(order(),
              (Names{L"closebtn", L"starinstallbtn", L"protcheckbtn", L"lookprotbtn", L"hantbtn", L"custombtn"}));
    find(L"starinstallbtn")->SetEnabled(false);
    EXPECT_EQ(order(), (Names{L"closebtn", L"protcheckbtn", L"lookprotbtn", L"hantbtn", L"custombtn"}));
    // The custom-location area adds its field and button at the end.
    find(L"customlayout")->SetVisible(true);
    window_->ResizeClient(600, 428);
    pumpFor(30);
    EXPECT_EQ(order(), (Names{L"closebtn", L"protcheckbtn", L"lookprotbtn", L"hantbtn", L"custombtn", L"pathedit",
                              L"browfilebtn"}));
    // Another page: only its own controls, and the rows around it.
    window_->pm().FindControlAs<CTabLayoutUI>(L"installlayout")->SelectItem(1);
    find(L"customlayout")->SetVisible(false);
    EXPECT_EQ(order(), (Names{
                           L"closebtn",
                           L"portcontent",
                           L"protcheckbtn",
                           L"lookprotbtn",
                           L"hantbtn",
                           L"custombtn",
                       }));
}

TEST_F(KeyboardTest, TabAndShiftTabMoveAndWrapAround) {
    EXPECT_EQ(focused(), L"");
    key(VK_TAB);
    EXPECT_EQ(focused(), L"closebtn");
    key(VK_TAB);
    EXPECT_EQ(focused(), L"starinstallbtn");
    key(VK_TAB, true);
    EXPECT_EQ(focused(), L"closebtn");
    key(VK_TAB, true);
    EXPECT_EQ(focused(), L"custombtn");  // wraps to the last
    key(VK_TAB);
    EXPECT_EQ(focused(), L"closebtn");
    // A focused control that goes away leaves nothing focused; Tab starts over.
    key(VK_TAB);
    find(L"starinstallbtn")->SetVisible(false);
    EXPECT_EQ(focused(), L"");
    key(VK_TAB);
    EXPECT_EQ(focused(), L"closebtn");
    EXPECT_TRUE(window_->notifications.empty());  // moving the focus presses nothing
}

TEST_F(KeyboardTest, SpaceAndEnterActOnTheFocusedControlThenTheDefaultButton) {
    auto* traditional = window_->pm().FindControlAs<COptionUI>(L"hantbtn");
    window_->pm().SetFocus(traditional);
    key(VK_SPACE);
    ::SendMessageW(window_->GetHWND(), WM_KEYDOWN, VK_SPACE, (1L << 30) | 1);  // held down: repeats do nothing
    EXPECT_TRUE(traditional->IsSelected());
    ASSERT_EQ(window_->notifications.size(), 2u);
    EXPECT_EQ(window_->notifications[0], L"selectchanged:hantbtn");
    EXPECT_EQ(window_->notifications[1], L"click:hantbtn");

    // Enter on an option is the default button's.
    window_->notifications.clear();
    key(VK_RETURN);
    EXPECT_TRUE(traditional->IsSelected());
    ASSERT_EQ(window_->notifications.size(), 1u);
    EXPECT_EQ(window_->notifications[0], L"click:starinstallbtn");

    // Enter and Space on a focused button press it.
    window_->notifications.clear();
    window_->pm().SetFocus(find(L"custombtn"));
    key(VK_RETURN);
    key(VK_SPACE);
    EXPECT_EQ(window_->notifications, (std::vector<std::wstring>{L"click:custombtn", L"click:custombtn"}));

    // Nothing focused: Enter presses the default button, unless it is disabled or hidden.
    window_->notifications.clear();
    window_->pm().SetFocus(nullptr);
    key(VK_RETURN);
    find(L"starinstallbtn")->SetEnabled(false);
    key(VK_RETURN);
    find(L"starinstallbtn")->SetEnabled(true);
    window_->pm().FindControlAs<CTabLayoutUI>(L"installlayout")->SelectItem(2);
    key(VK_RETURN);
    EXPECT_EQ(window_->notifications, (std::vector<std::wstring>{L"click:starinstallbtn"}));
}

TEST_F(KeyboardTest, EscapePressesTheCancelButtonWhileItIsEnabled) {
    key(VK_ESCAPE);
    EXPECT_EQ(window_->notifications, (std::vector<std::wstring>{L"click:closebtn"}));
    window_->notifications.clear();
    find(L"closebtn")->SetEnabled(false);
    key(VK_ESCAPE);
    EXPECT_TRUE(window_->notifications.empty());
}

TEST_F(KeyboardTest, AltF4IsLeftToTheSystemAndClosesTheWindow) {
    HWND hwnd = window_->GetHWND();
    ::SendMessageW(hwnd, WM_SYSKEYDOWN, VK_F4, (KF_ALTDOWN << 16) | 1);
    pumpFor(50);
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(window_->finalMessages, 1);
    EXPECT_TRUE(window_->notifications.empty());  // not through the close button
}

TEST_F(KeyboardTest, TheFocusMarkShowsOnceTheKeyboardIsUsed) {
    const uint32_t markColour = 0x404040;
    CControlUI* start = find(L"starinstallbtn");
    auto markAt = [&] {
        Canvas canvas;
        EXPECT_TRUE(canvas.Resize(600, 380));
        window_->pm().PaintTo(canvas);
        const RECT rc = start->GetPos();
        return canvas.PixelAt(rc.left - 3, (rc.top + rc.bottom) / 2) == markColour &&
               canvas.PixelAt((rc.left + rc.right) / 2, rc.bottom + 2) == markColour;
    };
    // A mouse press moves the focus, but shows no mark: mouse use looks as before.
    const RECT rc = start->GetPos();
    const LPARAM at = MAKELPARAM(rc.left + 10, rc.top + 10);
    ::SendMessageW(window_->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(window_->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(5, 200));  // released elsewhere: no click
    EXPECT_EQ(focused(), L"starinstallbtn");
    EXPECT_FALSE(markAt());
    key(VK_TAB, true);
    key(VK_TAB);
    EXPECT_EQ(focused(), L"starinstallbtn");
    EXPECT_TRUE(markAt());
}

TEST_F(KeyboardTest, TheAgreementTextScrollsWithTheKeys) {
    window_->pm().FindControlAs<CTabLayoutUI>(L"installlayout")->SelectItem(1);
    window_->pm().UpdateLayout();
    auto* view = window_->pm().FindControlAs<CRichEditUI>(L"portcontent");
    std::wstring text;
    for (int i = 0; i < 80; ++i) text += L"Lumora line " + std::to_wstring(i) + L"\n";
    view->SetText(text.c_str());
    key(VK_TAB);
    key(VK_TAB);
    ASSERT_EQ(focused(), L"portcontent");
    key(VK_DOWN);
    const int line = view->GetScrollPos();
    EXPECT_GT(line, 0);
    key(VK_NEXT);
    EXPECT_GT(view->GetScrollPos(), line * 3);
    key(VK_END);
    EXPECT_EQ(view->GetScrollPos(), view->GetScrollRange());
    key(VK_HOME);
    EXPECT_EQ(view->GetScrollPos(), 0);
    key(VK_RETURN);  // not the text view's: the default button is on a hidden page
    EXPECT_TRUE(window_->notifications.empty());
}

}  // namespace
}  // namespace uifw
