// The installer's window built from the real skin under Wine: every control
// the window uses is found by name, with the kind, place, font, text, colours
// and visibility the layout gives it; the window's own attributes, hit test,
// notifications, timers, posted messages and resizing; and creation failing
// cleanly when the skin cannot be loaded.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uifw/canvas.h"
#include "uifw/image_decoder.h"
#include "uifw/tests/test_window.h"
#include "uifw/uifw.h"

namespace uifw {
namespace {

using test_support::kProgressMessage;
using test_support::pumpFor;
using test_support::TestWindow;

// A control's rectangle relative to its parent's.
RECT relative(CControlUI* control) {
    // GetPos gives window-client coordinates. Subtracting the parent's top-left turns them into
    // offsets inside the parent. For example, a control at top 56 in a parent whose top is 40
    // comes out at top 16. A null control or a control with no parent is dereferenced here, so
    // callers pass names known to exist.
    RECT rc = control->GetPos();
    const RECT parent = control->GetParent()->GetPos();
    ::OffsetRect(&rc, -parent.left, -parent.top);
    return rc;
}

// The fixture adds nothing to SkinWindowTest. Each test gets its own freshly created and shown
// window, so a tab selection, visibility or enabled state changed by one test never reaches the
// next.
class LayoutTest : public test_support::SkinWindowTest {};

TEST_F(LayoutTest, EveryControlIsFoundWithItsKind) {
    const struct {
        const wchar_t* name;
        const wchar_t* kind;
    } controls[] = {
        {L"lumoralogo", L"Label"},
        {L"titletext", L"Label"},
        {L"closebtn", L"Button"},
        {L"installlayout", L"TabLayout"},
        {L"initlayout", L"VerticalLayout"},
        {L"sitenamelabel", L"Label"},
        {L"commentlabel", L"Label"},
        {L"lumoralog", L"Label"},
        {L"starinstallbtn", L"Button"},
        {L"installprogress", L"Progress"},
        {L"errortiplab", L"Label"},
        {L"finishlayout", L"HorizontalLayout"},
        {L"bootstartbtn", L"Option"},
        {L"runlumorabtn", L"Option"},
        {L"newattribbtn", L"Option"},
        {L"installprotlayout", L"VerticalLayout"},
        {L"portcontent", L"RichEdit"},
        {L"newinitlayout", L"VerticalLayout"},
        {L"setupptlab", L"Label"},
        {L"setuplinelab", L"Label"},
        {L"ninstallprogress", L"Progress"},
        {L"setupprogresslab", L"Label"},
        {L"sureportlayout", L"HorizontalLayout"},
        {L"protcheckbtn", L"Option"},
        {L"lookprotbtn", L"Button"},
        {L"hantbtn", L"Option"},
        {L"custombtn", L"Button"},
        {L"customlayout", L"HorizontalLayout"},
        {L"pahttext", L"Text"},
        {L"pathedit", L"Edit"},
        {L"browfilebtn", L"Button"},
        {L"tiptext", L"Label"},
    };
    // ASSERT rather than EXPECT on the lookup, because calling GetClass on a null control would
    // crash instead of failing with the missing name.
    for (const auto& expected : controls) {
        CControlUI* control = find(expected.name);
        // The narrow copy keeps only the low byte of each wide character, which is enough for
        // these ASCII control names.
        ASSERT_NE(control, nullptr) << "missing " << std::string(expected.name, expected.name + wcslen(expected.name));
        EXPECT_STREQ(control->GetClass(), expected.kind);
    }
    // Unknown and empty names both give null rather than some default control.
    EXPECT_EQ(find(L"nosuchcontrol"), nullptr);
    EXPECT_EQ(find(L""), nullptr);
    // FindControlAs checks the control's kind as well as its name, so one null check on its result
    // covers both a missing control and a control of another type.
    EXPECT_EQ(window_->pm().FindControlAs<CButtonUI>(L"pathedit"), nullptr);  // exists, but not a button
    EXPECT_NE(window_->pm().FindControlAs<CProgressUI>(L"ninstallprogress"), nullptr);
}

TEST_F(LayoutTest, WindowAttributesComeFromTheLayout) {
    HWND hwnd = window_->GetHWND();
    wchar_t className[64] = {};
    ::GetClassNameW(hwnd, className, 64);
    // The registered class name is the one TestWindow::GetWindowClassName returns.
    EXPECT_STREQ(className, L"LumoraInstall");
    RECT rc;
    ::GetWindowRect(hwnd, &rc);
    EXPECT_EQ(rc.right - rc.left, 600);
    EXPECT_EQ(rc.bottom - rc.top, 380);
    ::GetClientRect(hwnd, &rc);
    // The client rect is as large as the window rect, so the window has no non-client border at
    // all.
    EXPECT_EQ(rc.right, 600);  // no frame, no caption
    EXPECT_EQ(rc.bottom, 380);
    // There is no system caption, so dragging the window depends entirely on the framework's own
    // hit test.
    EXPECT_EQ(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CAPTION, 0);
    CPaintManagerUI& pm = window_->pm();
    EXPECT_EQ(pm.GetMinInfo().cx, 600);
    EXPECT_EQ(pm.GetMinInfo().cy, 380);
    // The largest size is 48 pixels taller than the startup size (428 - 380). The resizing test
    // grows the window by exactly that much to show the custom area.
    EXPECT_EQ(pm.GetMaxInfo().cx, 600);
    EXPECT_EQ(pm.GetMaxInfo().cy, 428);
    // The caption rectangle reaches the full height of 380. Which points actually drag is decided
    // by the controls under them, as the hit-test test checks.
    EXPECT_EQ(pm.GetCaptionRect().bottom, 380);
    EXPECT_EQ(pm.GetRoundCorner().cx, 3);
    EXPECT_EQ(pm.GetShadowSize(), 3);
    EXPECT_EQ(pm.GetShadowOffset().x, 1);
    EXPECT_EQ(pm.GetShadowOffset().y, 1);
    EXPECT_EQ(pm.GetShadowColor(), 0x00666666u);
    // Centred on the work area.
    RECT work;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ::GetWindowRect(hwnd, &rc);
    // Halving the left+right sum with integer division can round differently for the window and
    // for the work area, so the two centres may differ by a pixel; a tolerance of 2 allows for
    // that.
    EXPECT_NEAR((rc.left + rc.right) / 2, (work.left + work.right) / 2, 2);
    EXPECT_NEAR((rc.top + rc.bottom) / 2, (work.top + work.bottom) / 2, 2);
}

TEST_F(LayoutTest, FixedGeometryAsTheLayoutPlacesIt) {
    const struct {
        const wchar_t* name;
        RECT inParent;  // left, top, right, bottom relative to the parent
    } placed[] = {
        {L"starinstallbtn", {222, 16, 382, 66}},
        {L"errortiplab", {20, 80, 560, 104}},
        {L"lumoralogo", {10, 8, 30, 28}},
    };
    // EqualRect on its own would not say which edge is off, so a failure prints the actual
    // position and size.
    for (const auto& expected : placed) {
        const RECT rc = relative(find(expected.name));
        EXPECT_TRUE(::EqualRect(&rc, &expected.inParent))
            << std::string(expected.name, expected.name + wcslen(expected.name)) << " at " << rc.left << "," << rc.top
            << " " << rc.right - rc.left << "x" << rc.bottom - rc.top;
    }
    // Hidden at first: placed once shown.
    showAndArrange(L"installprogress");
    // installprogress starts hidden and is placed only after showAndArrange makes it visible and
    // reruns the layout. It then takes the same 160x50 box as starinstallbtn: 382 - 222 = 160 and
    // 66 - 16 = 50.
    RECT rc = relative(find(L"installprogress"));
    EXPECT_EQ(rc.left, 222);
    EXPECT_EQ(rc.top, 16);
    EXPECT_EQ(rc.right - rc.left, 160);
    EXPECT_EQ(rc.bottom - rc.top, 50);
    showAndArrange(L"lumoralog");
    rc = relative(find(L"lumoralog"));
    EXPECT_EQ(rc.left, 230);
    EXPECT_EQ(rc.top, 57);
    EXPECT_EQ(rc.right - rc.left, 142);
    EXPECT_EQ(rc.bottom - rc.top, 60);
    showAndArrange(L"tiptext");
    // tiptext is checked in window coordinates, not relative to its parent.
    rc = find(L"tiptext")->GetPos();
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 350);
    EXPECT_EQ(rc.right - rc.left, 580);
    EXPECT_EQ(rc.bottom - rc.top, 20);
    // The rows: title 40 high, agreement row 56 high at the bottom.
    EXPECT_EQ(find(L"installlayout")->GetPos().top, 40);
    rc = find(L"sureportlayout")->GetPos();
    // The agreement row fills the bottom 56 pixels of the window: 380 - 56 = 324.
    EXPECT_EQ(rc.top, 324);
    EXPECT_EQ(rc.bottom, 380);
    EXPECT_EQ(find(L"protcheckbtn")->GetPos().left, 21);
    // 338 is 14 pixels below the row's top of 324.
    EXPECT_EQ(find(L"protcheckbtn")->GetPos().top, 338);
    EXPECT_EQ(find(L"custombtn")->GetPos().right, 580);
    // A right edge of 580 and a width of 72 put the left edge at 508, which leaves a 20-pixel
    // margin to the window's edge at 600.
    EXPECT_EQ(find(L"custombtn")->GetPos().right - find(L"custombtn")->GetPos().left, 72);
    EXPECT_EQ(find(L"closebtn")->GetPos().right, 590);
}

TEST_F(LayoutTest, ProgressPageGeometry) {
    auto* tabs = window_->pm().FindControlAs<CTabLayoutUI>(L"installlayout");
    ASSERT_NE(tabs, nullptr);
    // Page 0 is the page selected at creation.
    EXPECT_EQ(tabs->GetCurSel(), 0);
    ASSERT_TRUE(tabs->SelectItem(2));
    // Index 3 is past the last page. The call fails and keeps page 2 selected, as the next line
    // confirms.
    EXPECT_FALSE(tabs->SelectItem(3));
    EXPECT_EQ(tabs->GetCurSel(), 2);
    // Arranges the page that was just selected, so that GetPos reports where its controls now are.
    window_->pm().UpdateLayout();
    // With the tab layout's top at 40, pageTop is 50. That puts the image at 50..270, the
    // one-pixel line at 270..271, the bar at 311..321 and the label at 341..361, all spanning x
    // 10..590.
    const LONG pageTop = find(L"installlayout")->GetPos().top + 10;
    const struct {
        const wchar_t* name;
        RECT pos;
    } placed[] = {
        {L"setupptlab", {10, pageTop, 590, pageTop + 220}},
        {L"setuplinelab", {10, pageTop + 220, 590, pageTop + 221}},
        {L"ninstallprogress", {10, pageTop + 261, 590, pageTop + 271}},
        {L"setupprogresslab", {10, pageTop + 291, 590, pageTop + 311}},
    };
    for (const auto& expected : placed) {
        const RECT rc = find(expected.name)->GetPos();
        EXPECT_TRUE(::EqualRect(&rc, &expected.pos))
            << std::string(expected.name, expected.name + wcslen(expected.name)) << " at " << rc.left << "," << rc.top
            << " " << rc.right - rc.left << "x" << rc.bottom - rc.top;
    }
    // The source rectangle picks the first 580x220 frame of the strip, which matches the label's
    // 580x220 size.
    EXPECT_EQ(find(L"setupptlab")->GetBkImage(), L"file='setup.webp' source='0,0,580,220'");
    // Controls of other pages are not shown.
    const POINT onStart = {300, 230};
    // While page 2 is selected, a point that would be on page 0's start button must not find that
    // button, because controls on hidden pages take no hits.
    EXPECT_NE(window_->pm().FindControl(onStart), find(L"starinstallbtn"));
    ASSERT_TRUE(tabs->SelectItem(1));
    window_->pm().UpdateLayout();
    const RECT agreement = find(L"portcontent")->GetPos();
    EXPECT_EQ(agreement.left, 24);
    EXPECT_EQ(agreement.right, 576);
    // On page 1 the agreement view spans x 24..576, which leaves 24 pixels on each side of the
    // 600-wide window, and is 270 pixels high.
    EXPECT_EQ(agreement.bottom - agreement.top, 270);
}

TEST_F(LayoutTest, FontsTextsColoursAndInitialState) {
    const struct {
        const wchar_t* name;
        int font;
    } fonts[] = {{L"titletext", 1},     {L"starinstallbtn", 2}, {L"installprogress", 2},
                 {L"sitenamelabel", 3}, {L"commentlabel", 4},   {L"errortiplab", -1}};
    // Index -1 means errortiplab sets no font of its own. The faces table below shows that
    // GetFont(-1) gives a 12-pixel normal face, the same as index 0.
    for (const auto& expected : fonts) EXPECT_EQ(find(expected.name)->GetFont(), expected.font);
    const struct {
        int index;
        LONG height;
        LONG weight;
    } faces[] = {{0, 12, FW_NORMAL}, {1, 14, FW_NORMAL}, {2, 22, FW_NORMAL},
                 {3, 40, FW_BOLD},   {4, 16, FW_NORMAL}, {-1, 12, FW_NORMAL}};
    for (const auto& expected : faces) {
        LOGFONTW font = {};
        ASSERT_NE(::GetObjectW(window_->pm().GetFont(expected.index), sizeof(font), &font), 0);
        EXPECT_STREQ(font.lfFaceName, L"\x5fae\x8f6f\x96c5\x9ed1");  // 微软雅黑
        // GDI stores a character height as a negative lfHeight, so negating it gives the pixel
        // size set for the font.
        EXPECT_EQ(-font.lfHeight, expected.height) << expected.index;
        EXPECT_EQ(font.lfWeight, expected.weight) << expected.index;
    }

    const struct {
        const wchar_t* name;
        const wchar_t* text;
    } texts[] = {
        {L"titletext", L"\x5b89\x88c5\x7a0b\x5e8f"},                             // 安装程序
        {L"commentlabel", L"\x591a\x4eba\x89c6\x9891\x4ea4\x53cb\x793e\x533a"},  // 多人视频交友社区
        {L"starinstallbtn", L"\x5f00\x59cb\x5b89\x88c5"},                        // 开始安装
        {L"installprogress", L"\x6b63\x5728\x8f7d\x5165"},                       // 正在载入
        {L"setupprogresslab", L"\x6b63\x5728\x8f7d\x5165"},
        {L"bootstartbtn", L"\x5f00\x673a\x542f\x52a8"},  // 开机启动
        {L"runlumorabtn", L"\x7acb\x5373\x542f\x52a8Lumora"},
        {L"newattribbtn", L"\x663e\x793a\x65b0\x7279\x6027"},              // 显示新特性
        {L"protcheckbtn", L"\x6211\x5df2\x9605\x8bfb\x5e76\x540c\x610f"},  // 我已阅读并同意
        {L"lookprotbtn", L"\x5b89\x88c5\x8bb8\x53ef\x534f\x8bae"},         // 安装许可协议
        {L"hantbtn", L"\x7e41\x9ad4\x4e2d\x6587"},                         // 繁體中文
        {L"custombtn", L"\x81ea\x5b9a\x4e49\x5b89\x88c5"},                 // 自定义安装
        {L"pahttext", L"\x9009\x62e9\x5b89\x88c5\x4f4d\x7f6e"},            // 选择安装位置
        {L"browfilebtn", L"\x6d4f\x89c8\x2026\x2026"},                     // 浏览……
        {L"tiptext", L"\x5c0f\x8d34\x58eb:\x4f60\x53ef\x4ee5\x901a\x8fc7\x626b\x7801\x5feb\x901f\x767b\x5f55Lumora"},
        {L"errortiplab", L""},
        {L"pathedit", L""},
        {L"portcontent", L""},
    };
    // The entries with empty text check that those controls start out blank.
    for (const auto& expected : texts) EXPECT_EQ(find(expected.name)->GetText(), expected.text);

    EXPECT_EQ(find(L"titletext")->GetTextColor(), 0xFFB4B4B4u);
    EXPECT_EQ(find(L"sitenamelabel")->GetTextColor(), 0xFFFF4B4Bu);
    EXPECT_EQ(find(L"errortiplab")->GetTextColor(), 0xFFFF0000u);
    EXPECT_EQ(find(L"lookprotbtn")->GetTextColor(), 0xFFEE0000u);
    EXPECT_EQ(find(L"custombtn")->GetTextColor(), 0xFF7F7F7Fu);
    EXPECT_EQ(find(L"protcheckbtn")->GetTextColor(), 0xFF7F7F7Fu);  // option default
    EXPECT_EQ(find(L"setupprogresslab")->GetTextColor(), 0xFFFF3B3Bu);
    EXPECT_EQ(find(L"customlayout")->GetBkColor(), 0xFFF8F8F8u);
    EXPECT_EQ(find(L"ninstallprogress")->GetBkColor(), 0xFFEEEEEEu);
    EXPECT_EQ(find(L"setuplinelab")->GetBkColor(), 0xFFF0F0F0u);
    EXPECT_EQ(find(L"lumoralog")->GetBkImage(), L"installlog.png");

    const struct {
        const wchar_t* name;
        bool visible;
    } visibility[] = {{L"sitenamelabel", true},  {L"commentlabel", true},     {L"lumoralog", false},
                      {L"starinstallbtn", true}, {L"installprogress", false}, {L"finishlayout", false},
                      {L"sureportlayout", true}, {L"customlayout", false},    {L"tiptext", false},
                      {L"custombtn", true}};
    // Several of these controls share a place with others: installprogress sits in
    // starinstallbtn's box and only one of them is visible at start.
    for (const auto& expected : visibility) EXPECT_EQ(find(expected.name)->IsVisible(), expected.visible);
    // The start button is visible but disabled at start.
    EXPECT_FALSE(find(L"starinstallbtn")->IsEnabled());
    const struct {
        const wchar_t* name;
        bool selected;
    } options[] = {{L"protcheckbtn", false},
                   {L"hantbtn", false},
                   {L"bootstartbtn", true},
                   {L"runlumorabtn", true},
                   {L"newattribbtn", true}};
    // FindControlAs is not null-checked here; the first test already confirmed these names as
    // Options.
    for (const auto& expected : options) {
        EXPECT_EQ(window_->pm().FindControlAs<COptionUI>(expected.name)->IsSelected(), expected.selected);
    }
}

TEST_F(LayoutTest, HitTestDragsOnTheBackgroundOnly) {
    HWND hwnd = window_->GetHWND();
    // WM_NCHITTEST carries screen coordinates, so the control's centre (plus an offset) is
    // converted from client to screen coordinates before the synchronous send.
    auto hit = [hwnd](CControlUI* control, int dx = 0, int dy = 0) {
        const RECT rc = control->GetPos();
        POINT pt = {(rc.left + rc.right) / 2 + dx, (rc.top + rc.bottom) / 2 + dy};
        ::ClientToScreen(hwnd, &pt);
        return ::SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    };
    EXPECT_EQ(hit(find(L"titletext")), HTCAPTION);
    // A point well to the right of the page's centre, away from its controls, falls through to the
    // background and drags the window.
    EXPECT_EQ(hit(find(L"installlayout"), 250, 0), HTCAPTION);  // background
    EXPECT_EQ(hit(find(L"starinstallbtn")), HTCLIENT);          // even while disabled
    EXPECT_EQ(hit(find(L"closebtn")), HTCLIENT);
    EXPECT_EQ(hit(find(L"protcheckbtn")), HTCLIENT);
    EXPECT_EQ(hit(find(L"lookprotbtn")), HTCLIENT);
    window_->pm().FindControlAs<CTabLayoutUI>(L"installlayout")->SelectItem(1);
    window_->pm().UpdateLayout();
    EXPECT_EQ(hit(find(L"portcontent")), HTCLIENT);
    // The view's centre x is (24 + 576) / 2 = 300, so +270 lands at x 570. That is inside its
    // right edge at 576, on the scroll bar, which still counts as client.
    EXPECT_EQ(hit(find(L"portcontent"), 270, 0), HTCLIENT);  // its scroll bar
}

TEST_F(LayoutTest, NotificationsReachTheWindow) {
    ASSERT_FALSE(window_->notifications.empty());
    // windowinit was raised during Create and ShowWindow in SetUp, before any other notification.
    EXPECT_EQ(window_->notifications[0], L"windowinit:");
    // Pumping more messages must not raise windowinit a second time.
    pumpFor(100);
    int inits = 0;
    // Each bool comparison adds 1 or 0 to the count.
    for (const auto& n : window_->notifications) inits += n == L"windowinit:";
    EXPECT_EQ(inits, 1);

    window_->notifications.clear();
    auto* check = window_->pm().FindControlAs<COptionUI>(L"protcheckbtn");
    check->Selected(true);
    // Selected notifies synchronously from inside the call, so the record is there as soon as the
    // call returns.
    ASSERT_EQ(window_->notifications.size(), 1u);  // at once, not later
    EXPECT_EQ(window_->notifications[0], L"selectchanged:protcheckbtn");
    check->Selected(true);  // no change, no notification
    EXPECT_EQ(window_->notifications.size(), 1u);

    // A press and release of the mouse on an option: its selection flips, then "click".
    window_->notifications.clear();
    HWND hwnd = window_->GetHWND();
    const RECT rc = find(L"hantbtn")->GetPos();
    // Mouse button and move messages take client coordinates, unlike WM_NCHITTEST above.
    const LPARAM at = MAKELPARAM(rc.left + 5, rc.top + 5);
    ::SendMessageW(hwnd, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
    // The selection change is reported before the click.
    ASSERT_EQ(window_->notifications.size(), 2u);
    EXPECT_EQ(window_->notifications[0], L"selectchanged:hantbtn");
    EXPECT_EQ(window_->notifications[1], L"click:hantbtn");
    EXPECT_TRUE(window_->pm().FindControlAs<COptionUI>(L"hantbtn")->IsSelected());

    // A disabled button raises nothing; released elsewhere raises nothing.
    window_->notifications.clear();
    // Positions are read before the button is disabled, and the same point is reused for each
    // press that follows.
    const RECT start = find(L"starinstallbtn")->GetPos();
    const LPARAM onStart = MAKELPARAM(start.left + 10, start.top + 10);
    find(L"starinstallbtn")->SetEnabled(false);
    ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, onStart);
    ::SendMessageW(hwnd, WM_LBUTTONUP, 0, onStart);
    EXPECT_TRUE(window_->notifications.empty());
    find(L"starinstallbtn")->SetEnabled(true);
    ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, onStart);
    ::SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 200));
    ::SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 200));
    EXPECT_TRUE(window_->notifications.empty());
    ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, onStart);
    ::SendMessageW(hwnd, WM_LBUTTONUP, 0, onStart);
    // A press and a release both on the enabled button raise exactly one click.
    ASSERT_EQ(window_->notifications.size(), 1u);
    EXPECT_EQ(window_->notifications[0], L"click:starinstallbtn");
}

TEST_F(LayoutTest, TimersAndPostedMessagesArriveOnTheWindow) {
    HWND hwnd = window_->GetHWND();
    // SetTimer returns nonzero on success. The 10 ms period lets the timer fire several times
    // within the 120 ms pump.
    ASSERT_NE(::SetTimer(hwnd, 2027, 10, nullptr), 0u);
    ::PostMessageW(hwnd, kProgressMessage, 41, 100);
    ::PostMessageW(hwnd, kProgressMessage, 42, 100);
    pumpFor(120);
    ::KillTimer(hwnd, 2027);
    ASSERT_FALSE(window_->timers.empty());
    // Only the first entry is checked, because how many ticks arrive depends on timing.
    EXPECT_EQ(window_->timers[0], 2027u);
    ASSERT_EQ(window_->posted.size(), 2u);
    // Posted messages arrive in the order they were posted: wParam 41 first, then 42.
    EXPECT_EQ(window_->posted[0], 41u);
    EXPECT_EQ(window_->posted[1], 42u);
}

TEST_F(LayoutTest, ResizingKeepsThePositionAndArrangesTheCustomArea) {
    HWND hwnd = window_->GetHWND();
    RECT before;
    ::GetWindowRect(hwnd, &before);
    // The custom area is made visible first, so the extra 48 pixels of height have a control to
    // fill.
    find(L"customlayout")->SetVisible(true);
    // 428 is the largest height set in the layout. With no frame, the client size and the window
    // size are the same.
    window_->ResizeClient(600, 428);
    pumpFor(50);
    RECT after;
    ::GetWindowRect(hwnd, &after);
    // The top-left corner stays where it was, so the window grows downward only.
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - after.left, 600);
    EXPECT_EQ(after.bottom - after.top, 428);
    window_->pm().UpdateLayout();
    const RECT area = find(L"customlayout")->GetPos();
    EXPECT_EQ(area.top, 380);
    // The custom area takes exactly the new strip from y 380 to y 428.
    EXPECT_EQ(area.bottom, 428);
    EXPECT_EQ(find(L"sureportlayout")->GetPos().top, 324);  // the rows above stay put
    const RECT edit = find(L"pathedit")->GetPos();
    // The edit starts at x 154 (38 + 116) and is 264 wide, so its right edge is at 418.
    EXPECT_EQ(edit.left, 38 + 116);
    EXPECT_EQ(edit.right - edit.left, 264);
    EXPECT_EQ(edit.bottom - edit.top, 30);
    // Shrinking back to 380 restores the original height and keeps the top edge where it was.
    window_->ResizeClient(600, 380);
    pumpFor(50);
    ::GetWindowRect(hwnd, &after);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.bottom - after.top, 380);
}

TEST_F(LayoutTest, ProgressValueIsClampedToItsRange) {
    auto* bar = window_->pm().FindControlAs<CProgressUI>(L"ninstallprogress");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetMinValue(), 0);
    EXPECT_EQ(bar->GetMaxValue(), 100);
    // A value inside [0, 100] is kept as given. 130 is clamped to the maximum of 100 and -3 to the
    // minimum of 0.
    bar->SetValue(45);
    EXPECT_EQ(bar->GetValue(), 45);
    bar->SetValue(130);
    EXPECT_EQ(bar->GetValue(), 100);
    bar->SetValue(-3);
    EXPECT_EQ(bar->GetValue(), 0);
}

TEST_F(LayoutTest, WindowIconFromTheResource) {
    HWND hwnd = window_->GetHWND();
    // WM_GETICON returns 0 while no big icon has been set.
    EXPECT_EQ(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
    // One SetIcon call with resource 107 gives the window both a big and a small icon, as the next
    // two checks show.
    window_->SetIcon(107);
    EXPECT_NE(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(LayoutTest, BackgroundImagesDrawTheirSourceOrNothing) {
    window_->pm().FindControlAs<CTabLayoutUI>(L"installlayout")->SelectItem(2);
    CControlUI* frame = find(L"setupptlab");
    Canvas canvas;
    // The canvas is the size of the client area, 600x380.
    ASSERT_TRUE(canvas.Resize(600, 380));
    // GetImage returns the decoded pixels for a file in the skin and null for a name that is not
    // in it.
    const ImageData* strip = window_->pm().GetImage(L"setup.webp");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(window_->pm().GetImage(L"missing.png"), nullptr);

    // Frame 2 of the strip, the way the window's animation sets it.
    frame->SetBkImage(L"file='setup.webp' source='0,440,580,660'");
    window_->pm().PaintTo(canvas);
    const RECT pos = frame->GetPos();
    int differing = 0;
    // Every 7th pixel is sampled in each direction: 32 rows by 83 columns, 2656 samples in all.
    for (int y = 0; y < 220; y += 7) {
        for (int x = 0; x < 580; x += 7) {
            // The strip is 580 pixels wide, so row 440 + y starts at (440 + y) × 580. The canvas
            // reports colours without the top byte, so the strip's alpha is masked off before
            // comparing.
            const uint32_t expected = strip->pixels[static_cast<size_t>(440 + y) * 580 + x] & 0xFFFFFF;
            differing += canvas.PixelAt(pos.left + x, pos.top + y) != expected;
        }
    }
    EXPECT_EQ(differing, 0);

    // A missing or undecodable image draws nothing: the page stays white.
    for (const wchar_t* image : {L"file='missing.webp' source='0,0,580,220'", L"skininfo.txt", L""}) {
        frame->SetBkImage(image);
        window_->pm().PaintTo(canvas);
        int coloured = 0;
        // Every 5th pixel inside the frame's rectangle is sampled, and any pixel that is not white
        // counts.
        for (int y = pos.top; y < pos.bottom; y += 5) {
            for (int x = pos.left; x < pos.right; x += 5) coloured += canvas.PixelAt(x, y) != 0xFFFFFFu;
        }
        EXPECT_EQ(coloured, 0);
    }
}

TEST_F(LayoutTest, AgreementViewScrollsByWheelArrowsTrackAndThumb) {
    window_->pm().FindControlAs<CTabLayoutUI>(L"installlayout")->SelectItem(1);
    window_->pm().UpdateLayout();
    auto* view = window_->pm().FindControlAs<CRichEditUI>(L"portcontent");
    ASSERT_NE(view, nullptr);
    std::wstring text;
    // 80 lines are more than the 270-pixel view can show, so the scroll range must be positive.
    for (int i = 0; i < 80; ++i)
        text += L"\x7b2c" + std::to_wstring(i) + L"\x6761 Lumora\x8f6f\x4ef6\x8bb8\x53ef\x534f\x8bae\n";
    view->SetText(text.c_str());
    EXPECT_GE(view->GetLineCount(), 80);
    const int range = view->GetScrollRange();
    ASSERT_GT(range, 0);
    EXPECT_EQ(view->GetScrollPos(), 0);

    HWND hwnd = window_->GetHWND();
    const RECT rc = view->GetPos();
    POINT middle = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ::ClientToScreen(hwnd, &middle);
    // Wheel towards the user scrolls down, away scrolls back up.
    ::SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(middle.x, middle.y));
    const int afterWheel = view->GetScrollPos();
    EXPECT_GT(afterWheel, 0);
    ::SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(middle.x, middle.y));
    // One notch back the other way returns exactly to position 0.
    EXPECT_EQ(view->GetScrollPos(), 0);

    auto press = [hwnd](LONG x, LONG y) {
        ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ::SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    };
    const LONG barX = rc.right - 3 - 5;  // the middle of the 10-pixel bar inside the border
    // 6 pixels above the bottom edge is on the down arrow.
    press(barX, rc.bottom - 6);          // down arrow: one line
    const int line = view->GetScrollPos();
    EXPECT_GT(line, 0);
    // One arrow step moves less than one wheel notch.
    EXPECT_LT(line, afterWheel);
    press(barX, rc.top + 6);  // up arrow
    EXPECT_EQ(view->GetScrollPos(), 0);
    // 30 pixels above the bottom, with the view at the top, is on the track below the thumb. A
    // page step moves further than a wheel notch.
    press(barX, rc.bottom - 30);  // the track below the thumb: one page
    EXPECT_GT(view->GetScrollPos(), afterWheel);

    // Dragging the thumb to the bottom reaches the end and no further.
    view->SetScrollPos(0);
    // With the view at position 0 the thumb is at the top of the bar, so 20 pixels below the top
    // edge is on it.
    const LPARAM thumb = MAKELPARAM(barX, rc.top + 20);
    ::SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, thumb);
    ::SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(barX, rc.bottom + 200));
    ::SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(barX, rc.bottom + 200));
    EXPECT_EQ(view->GetScrollPos(), range);
    // New text starts at the top again.
    view->SetText(L"short");
    // New text resets the position to 0. Text that fits in the view leaves a range of 0.
    EXPECT_EQ(view->GetScrollPos(), 0);
    EXPECT_EQ(view->GetScrollRange(), 0);
}

TEST(LayoutFailureTest, CreationFailsWhenTheSkinCannotBeLoaded) {
    // There is no fixture in this test, so the instance must be set here.
    CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    const struct {
        UINT id;
        const wchar_t* file;
    } cases[] = {{999, L"InstallDailog.xml"}, {141, L"Missing.xml"}, {141, L"skininfo.txt"}};
    for (const auto& c : cases) {
        TestWindow window(c.id, c.file);
        // Create returns null and leaves no window handle behind.
        EXPECT_EQ(window.Create(nullptr, L"Lumora", UI_WNDSTYLE_SKIN, 0), nullptr);
        EXPECT_EQ(window.GetHWND(), nullptr);
        // No window was ever made, so OnFinalMessage never runs. The object on the stack is then
        // destroyed normally at the end of each loop pass.
        EXPECT_EQ(window.finalMessages, 0);  // the caller still owns the object
    }
}

}  // namespace
}  // namespace uifw
