// Screen readers' view of the installer's window, read the way they read it
// (AccessibleObjectFromWindow, AccessibleChildren): roles, names, states and
// values of the controls, their places at 144 DPI, hit testing, the default
// action, focus through accSelect, the focus events, and a client left holding
// the object after the window has gone.
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uifw/tests/test_window.h"
#include "uifw/uifw.h"

namespace uifw {
namespace {

using test_support::pumpFor;

// One child of the client object as the Get calls below report it; a field keeps its default (0 or
// empty) when its query fails.
struct Element {
    LONG id = 0;
    LONG role = 0;
    LONG state = 0;
    std::wstring name;
    std::wstring value;
};

// Takes ownership of the BSTR: copies it by SysStringLen, so embedded nulls are kept, then frees
// it; a null BSTR gives an empty string.
std::wstring takeText(BSTR text) {
    std::wstring result = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    ::SysFreeString(text);
    return result;
}

// Builds the VT_I4 VARIANT that IAccessible takes to name a child by id; CHILDID_SELF (0) names
// the client object itself.
VARIANT child(LONG id) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

class AccessibleTest : public test_support::SkinWindowTest {
protected:
    // OLE is initialised before the object is fetched, and the default button is set first so its
    // STATE_SYSTEM_DEFAULT can be checked; if the ASSERT fails, accessible_ stays null, which
    // TearDown allows for.
    void SetUp() override {
        ::OleInitialize(nullptr);
        SkinWindowTest::SetUp();
        window_->pm().SetDefaultButton(L"starinstallbtn");
        ASSERT_EQ(::AccessibleObjectFromWindow(window_->GetHWND(), OBJID_CLIENT, IID_IAccessible,
                                               reinterpret_cast<void**>(&accessible_)),
                  S_OK);
    }
    // Undoes SetUp in reverse order: the object's reference is released before the window goes,
    // and OLE is uninitialised last.
    void TearDown() override {
        if (accessible_) accessible_->Release();
        SkinWindowTest::TearDown();
        ::OleUninitialize();
    }
    // Asks for the count, then fetches that many children through AccessibleChildren; only the
    // `got` actually returned are read, each taken by its lVal as a child id.
    std::vector<Element> elements() {
        long count = 0;
        EXPECT_EQ(accessible_->get_accChildCount(&count), S_OK);
        std::vector<VARIANT> children(static_cast<size_t>(count));
        long got = 0;
        EXPECT_EQ(::AccessibleChildren(accessible_, 0, count, children.data(), &got), S_OK);
        std::vector<Element> found;
        for (long i = 0; i < got; ++i) {
            Element e;
            e.id = children[static_cast<size_t>(i)].lVal;
            const VARIANT id = child(e.id);
            VARIANT v;
            // Role and state are read only on S_OK, while name and value take any success code, so
            // a value reported as absent still leaves an empty string.
            if (accessible_->get_accRole(id, &v) == S_OK) e.role = v.lVal;
            if (accessible_->get_accState(id, &v) == S_OK) e.state = v.lVal;
            BSTR text = nullptr;
            if (SUCCEEDED(accessible_->get_accName(id, &text))) e.name = takeText(text);
            text = nullptr;
            if (SUCCEEDED(accessible_->get_accValue(id, &text))) e.value = takeText(text);
            found.push_back(e);
        }
        return found;
    }
    // Linear search by exact name over a fresh snapshot; a missing name records a non-fatal
    // failure and returns a default Element whose id 0 is CHILDID_SELF.
    Element element(const wchar_t* name) {
        for (const Element& e : elements()) {
            if (e.name == name) return e;
        }
        ADD_FAILURE() << "no element named " << std::string(name, name + wcslen(name));
        return Element();
    }

    // The reference from AccessibleObjectFromWindow, owned by the fixture until TearDown.
    IAccessible* accessible_ = nullptr;
};

TEST_F(AccessibleTest, ControlsHaveRolesNamesStatesAndValues) {
    // Selected and filled before reading, so the check box must report STATE_SYSTEM_CHECKED and
    // the field its path as value.
    window_->pm().FindControlAs<COptionUI>(L"protcheckbtn")->Selected(true);
    find(L"pathedit")->SetText(L"C:\\Program Files\\Taldo\\Lumora");
    // Per control: every bit of `set` must be on and every bit of `clear` off; `value` must match
    // exactly, empty where none is expected.
    const struct {
        const wchar_t* name;
        LONG role;
        LONG set;    // states that must be set
        LONG clear;  // states that must not be
        const wchar_t* value;
    } expected[] = {
        {L"开始安装", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_DEFAULT | STATE_SYSTEM_FOCUSABLE,
         STATE_SYSTEM_INVISIBLE, L""},
        {L"我已阅读并同意", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_CHECKED | STATE_SYSTEM_FOCUSABLE,
         STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE, L""},
        {L"繁體中文", ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_CHECKED | STATE_SYSTEM_INVISIBLE,
         L""},
        {L"关闭", ROLE_SYSTEM_PUSHBUTTON, 0, STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_DEFAULT, L""},
        {L"安装位置", ROLE_SYSTEM_TEXT, STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_READONLY, 0,
         L"C:\\Program Files\\Taldo\\Lumora"},
        {L"许可协议全文", ROLE_SYSTEM_TEXT, STATE_SYSTEM_INVISIBLE, 0, L""},  // the agreement text, on page 1
        {L"安装许可协议", ROLE_SYSTEM_PUSHBUTTON, 0, STATE_SYSTEM_INVISIBLE, L""},
        {L"选择安装位置", ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_INVISIBLE, 0, L""},
        {L"Lumora", ROLE_SYSTEM_STATICTEXT, STATE_SYSTEM_INVISIBLE, 0, L""},  // the logo picture, by its tooltip
    };
    for (const auto& e : expected) {
        const Element got = element(e.name);
        const std::string label(e.name, e.name + wcslen(e.name));
        EXPECT_EQ(got.role, e.role) << label;
        // `state & set == set` fails if any wanted bit is missing; the message prints the whole
        // state in hex to show which.
        EXPECT_EQ(got.state & e.set, e.set) << label << " state " << std::hex << got.state;
        EXPECT_EQ(got.state & e.clear, 0) << label << " state " << std::hex << got.state;
        EXPECT_EQ(got.value, e.value) << label;
    }
    // The progress bar's value is its percentage; a picture without a name is a graphic.
    window_->pm().FindControlAs<CProgressUI>(L"ninstallprogress")->SetValue(45);
    // These two are found by role alone, not by name.
    bool progress = false, graphic = false;
    for (const Element& e : elements()) {
        if (e.role == ROLE_SYSTEM_PROGRESSBAR && e.value == L"45%") progress = true;
        if (e.role == ROLE_SYSTEM_GRAPHIC) graphic = true;
    }
    EXPECT_TRUE(progress);
    EXPECT_TRUE(graphic);
    // Ids stay with their controls: the custom area shown, the field keeps its id.
    const LONG field = element(L"安装位置").id;
    find(L"customlayout")->SetVisible(true);
    EXPECT_EQ(element(L"安装位置").id, field);
    EXPECT_EQ(element(L"安装位置").state & STATE_SYSTEM_INVISIBLE, 0);
    // The client area itself.
    VARIANT role;
    // CHILDID_SELF asks about the client object, not a child.
    ASSERT_EQ(accessible_->get_accRole(child(CHILDID_SELF), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_CLIENT);
}

TEST_F(AccessibleTest, PlacesHitTestActionAndFocus) {
    HWND hwnd = window_->GetHWND();
    RECT suggested;
    ::GetWindowRect(hwnd, &suggested);
    // A 900×570 suggestion is the 600×380 layout at 144 DPI (factor 1.5).
    suggested.right = suggested.left + 900;
    suggested.bottom = suggested.top + 570;
    ::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    // GetPos stays in layout units after the DPI change, so the expectations scale it with
    // ScaleToDpi.
    window_->pm().UpdateLayout();

    // Screen places in device pixels.
    const Element option = element(L"繁體中文");
    long left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(accessible_->accLocation(&left, &top, &width, &height, child(option.id)), S_OK);
    const RECT layout = find(L"hantbtn")->GetPos();
    POINT origin = {0, 0};
    ::ClientToScreen(hwnd, &origin);
    // Screen device pixels: the client origin plus the scaled layout left edge.
    EXPECT_EQ(left, origin.x + ScaleToDpi(layout.left, 144));
    // Width is the difference of the scaled edges, so it matches where the edges land after
    // rounding, not a scaled width.
    EXPECT_EQ(width, ScaleToDpi(layout.right, 144) - ScaleToDpi(layout.left, 144));
    EXPECT_EQ(height, 27);  // 18 units

    VARIANT hit;
    // The centre of the reported rectangle must hit the same child, returned as VT_I4.
    ASSERT_EQ(accessible_->accHitTest(left + width / 2, top + height / 2, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, option.id);
    // A point on the background hits no child and returns CHILDID_SELF.
    ASSERT_EQ(accessible_->accHitTest(origin.x + 300, origin.y + 5, &hit), S_OK);  // background
    EXPECT_EQ(hit.lVal, CHILDID_SELF);

    // The default action toggles the option, after the call has returned.
    BSTR action = nullptr;
    ASSERT_EQ(accessible_->get_accDefaultAction(child(option.id), &action), S_OK);
    EXPECT_EQ(takeText(action), L"选中");
    // Cleared so only the action's own notifications are compared.
    window_->notifications.clear();
    ASSERT_EQ(accessible_->accDoDefaultAction(child(option.id)), S_OK);
    EXPECT_TRUE(window_->notifications.empty());  // carried out from the message loop
    pumpFor(30);
    // Both arrive only after pumping: selectchanged first, then click.
    EXPECT_EQ(window_->notifications, (std::vector<std::wstring>{L"selectchanged:hantbtn", L"click:hantbtn"}));
    // A disabled button has no action to do.
    EXPECT_EQ(accessible_->accDoDefaultAction(child(element(L"开始安装").id)), E_FAIL);

    // Focus: accSelect moves it; get_accFocus and the state report it.
    ::SetFocus(hwnd);
    // The window takes keyboard focus first; SELFLAG_TAKEFOCUS then moves the framework's focus to
    // the option, seen through GetFocus, get_accFocus and the FOCUSED state alike.
    ASSERT_EQ(accessible_->accSelect(SELFLAG_TAKEFOCUS, child(option.id)), S_OK);
    EXPECT_EQ(window_->pm().GetFocus(), find(L"hantbtn"));
    VARIANT focus;
    ASSERT_EQ(accessible_->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.lVal, option.id);
    EXPECT_NE(element(L"繁體中文").state & STATE_SYSTEM_FOCUSED, 0);
}

// Global because a WinEvent callback receives no context pointer.
std::vector<LONG> g_focusEvents;

// Keeps only focus events on the client object, recording the child id of each.
void CALLBACK onFocusEvent(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG childId, DWORD, DWORD) {
    if (event == EVENT_OBJECT_FOCUS && object == OBJID_CLIENT) g_focusEvents.push_back(childId);
}

TEST_F(AccessibleTest, FocusChangesAreAnnounced) {
    HWND hwnd = window_->GetHWND();
    ::SetFocus(hwnd);
    // Lets the focus events from the window gaining focus pass before the hook is installed, so
    // only Tab's event is counted.
    pumpFor(20);
    // An out-of-context hook on this process delivers through this thread's message queue, so
    // events arrive only while pumpFor runs.
    HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, &onFocusEvent,
                                           ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    g_focusEvents.clear();
    ::SendMessageW(hwnd, WM_KEYDOWN, VK_TAB, 1);  // to the close button
    pumpFor(50);
    ::UnhookWinEvent(hook);
    // Exactly one event: the move to the close button.
    ASSERT_EQ(g_focusEvents.size(), 1u);
    EXPECT_EQ(g_focusEvents[0], element(L"关闭").id);
}

TEST_F(AccessibleTest, AClientHoldingTheObjectAfterTheWindowHasGoneGetsAnError) {
    ::DestroyWindow(window_->GetHWND());
    long count = 0;
    // The object outlives the window through the client's reference, but calls on it fail with
    // CO_E_OBJNOTCONNECTED.
    EXPECT_EQ(accessible_->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    BSTR name = nullptr;
    EXPECT_TRUE(FAILED(accessible_->get_accName(child(1), &name)));
    // The out parameter stays null on failure, so the caller has nothing to free.
    EXPECT_EQ(name, nullptr);
}

}  // namespace
}  // namespace uifw
