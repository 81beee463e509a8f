// A small program over the skinned framework: the installer's skin with a
// stand-in of the window behaviour (pages, custom area, agreement, a fake
// progress), for a person to look at, for the end-to-end screenshots and for
// the start-up benchmark.
//
//   skin_demo.exe [--page=N] [--custom] [--frame=N] [--progress=P] [--update]
//                 [--finish] [--check-glyphs] [--exit-after-paint]
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "uifw/uifw.h"

namespace {

// onTimer tells the two timers apart by id: the frame timer cycles the setup picture and the
// progress timer advances the percentage.
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT_PTR kProgressTimer = 2;
const wchar_t kTitle[] = L"Lumora\x5b89\x88c5\x7a0b\x5e8f";  // Lumora安装程序

struct Options {
    int page = 0;
    bool custom = false;
    int frame = 0;
    // Stays -1 unless --progress gives a fixed percentage, which also keeps the progress timer
    // from starting.
    int progress = -1;
    bool update = false;
    bool exitAfterPaint = false;
    bool checkGlyphs = false;
    bool finish = false;
};

// Each key is searched anywhere in the line, so order does not matter: "--custom --page=2" gives
// page 2 and custom true.
Options parseOptions(const std::wstring& line) {
    Options options;
    // Reads the integer right after the first occurrence of the key; a missing key keeps the
    // default, and non-digits after it give 0.
    auto value = [&line](const wchar_t* key, int& out) {
        const size_t at = line.find(key);
        if (at != std::wstring::npos) out = _wtoi(line.c_str() + at + wcslen(key));
    };
    value(L"--page=", options.page);
    value(L"--frame=", options.frame);
    value(L"--progress=", options.progress);
    options.custom = line.find(L"--custom") != std::wstring::npos;
    options.update = line.find(L"--update") != std::wstring::npos;
    options.exitAfterPaint = line.find(L"--exit-after-paint") != std::wstring::npos;
    options.checkGlyphs = line.find(L"--check-glyphs") != std::wstring::npos;
    options.finish = line.find(L"--finish") != std::wstring::npos;
    return options;
}

std::wstring agreementText() {
    HRSRC info = ::FindResourceW(nullptr, MAKEINTRESOURCEW(200), MAKEINTRESOURCEW(10));  // RT_RCDATA
    // A missing or empty resource gives an empty string.
    if (!info) return std::wstring();
    const DWORD size = ::SizeofResource(nullptr, info);
    const char* data = static_cast<const char*>(::LockResource(::LoadResource(nullptr, info)));
    if (!data || size == 0) return std::wstring();
    // The first call only measures the converted length; the second fills a string of exactly that
    // size.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(size), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(size), &text[0], length);
    return text;
}

class DemoWindow : public uifw::WindowImplBase {
public:
    explicit DemoWindow(const Options& options) : options_(options) {}

    const wchar_t* GetWindowClassName() const override { return L"LumoraInstall"; }
    uifw::CDuiString GetSkinFile() override { return L"InstallDailog.xml"; }
    uifw::UILIB_RESOURCETYPE GetResourceType() const override { return uifw::UILIB_ZIPRESOURCE; }
    UINT GetResourceID() const override { return 141; }
    void InitWindow() override { CenterWindow(); }
    void OnFinalMessage(HWND) override { ::PostQuitMessage(0); }

    // Timer messages are handled here and never reach the base class; every other message goes
    // through it first.
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_TIMER) {
            onTimer(wParam);
            return 0;
        }
        const LRESULT result = WindowImplBase::HandleMessage(uMsg, wParam, lParam);
        // Checked after the base class has painted, so the marker follows the first real paint;
        // painted_ limits it to one report before closing.
        if (uMsg == WM_PAINT && options_.exitAfterPaint && !painted_) {
            painted_ = true;
            ::GdiFlush();
            std::printf("first paint\n");
            std::fflush(stdout);
            Close();
        }
        return result;
    }

    void Notify(uifw::TNotifyUI& msg) override {
        if (msg.sType.CompareNoCase(L"windowinit") == 0) {
            onInit();
        } else if (msg.sType.CompareNoCase(L"selectchanged") == 0) {
            // The start button is enabled only while protcheckbtn is selected.
            if (msg.pSender && msg.pSender->GetName() == L"protcheckbtn") {
                if (auto* start = m_pm.FindControl(L"starinstallbtn")) {
                    start->SetEnabled(static_cast<uifw::COptionUI*>(msg.pSender)->IsSelected());
                }
            }
        } else if (msg.sType.CompareNoCase(L"click") == 0 && msg.pSender) {
            onClick(msg.pSender->GetName());
        }
    }

private:
    template <class T>
    T* find(const wchar_t* name) {
        return m_pm.FindControlAs<T>(name);
    }

    // Runs on the windowinit notification, once the skin's controls exist; options are applied in
    // order, so later ones override earlier ones.
    void onInit() {
        SetIcon(107);
        m_pm.SetDefaultButton(L"starinstallbtn");
        m_pm.SetCancelButton(L"closebtn");
        if (auto* check = find<uifw::COptionUI>(L"protcheckbtn")) check->Selected(true);
        uifw::CDuiString title;
        title.Format(L"%s\x5b89\x88c5\x7a0b\x5e8f", L"Lumora");
        if (auto* text = m_pm.FindControl(L"titletext")) text->SetText(title);
        if (auto* c = m_pm.FindControl(L"commentlabel")) c->SetVisible(false);
        if (auto* c = m_pm.FindControl(L"sitenamelabel")) c->SetVisible(false);
        if (auto* c = m_pm.FindControl(L"lumoralog")) c->SetVisible(true);
        if (auto* c = m_pm.FindControl(L"pathedit")) c->SetText(L"C:\\Program Files\\Taldo\\Lumora");
        // Applied before the page switches, which close the custom area again: --custom with
        // --page=1 or --page=2 ends with it closed.
        if (options_.custom) toggleCustomArea();
        if (options_.page == 1) openAgreement();
        if (options_.page == 2) startProgress(false);
        if (options_.update) startProgress(true);
        // Only when --frame is positive; the index wraps at 5, so --frame=7 shows frame 2.
        if (auto* frame = m_pm.FindControl(L"setupptlab"); frame && options_.frame > 0) {
            frame_ = options_.frame % 5;
            showFrame();
        }
        if (options_.progress >= 0) showPercent(options_.progress);
        // Last, so the finish page hides progress controls that earlier options showed.
        if (options_.finish) showFinishPage();
        if (options_.checkGlyphs) reportMissingGlyphs();
    }

    void showFinishPage() {
        for (const wchar_t* name : {L"installprogress", L"sureportlayout", L"custombtn", L"tiptext"}) {
            if (auto* c = m_pm.FindControl(name)) c->SetVisible(false);
        }
        if (auto* c = m_pm.FindControl(L"finishlayout")) c->SetVisible(true);
        if (auto* c = m_pm.FindControl(L"starinstallbtn")) {
            c->SetText(L"\x5f00\x59cb\x4f53\x9a8c");  // 开始体验
            // Re-enabled because protcheckbtn may have disabled it.
            c->SetEnabled(true);
            c->SetVisible(true);
        }
    }

    // Prints how many characters of the controls' texts the fonts cannot
    // draw (they would show as boxes): "glyphs missing: N".
    void reportMissingGlyphs() {
        static const wchar_t* const names[] = {
            L"titletext", L"starinstallbtn", L"protcheckbtn", L"lookprotbtn", L"hantbtn",      L"custombtn",
            L"pahttext",  L"browfilebtn",    L"commentlabel", L"tiptext",     L"bootstartbtn", L"setupprogresslab"};
        int missing = 0, checked = 0;
        HDC dc = ::GetDC(hwnd_);
        for (const wchar_t* name : names) {
            uifw::CControlUI* control = m_pm.FindControl(name);
            // Controls absent from the skin or with empty text are skipped and add to neither
            // count.
            if (!control || control->GetText().IsEmpty()) continue;
            const uifw::CDuiString text = control->GetText();
            // The control's own font is selected so the lookup uses the font it is drawn with; the
            // previous object is restored after each control.
            HGDIOBJ old = ::SelectObject(dc, m_pm.GetFont(control->GetFont()));
            std::vector<WORD> glyphs(static_cast<size_t>(text.GetLength()));
            ::GetGlyphIndicesW(dc, text, text.GetLength(), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
            // With GGI_MARK_NONEXISTING_GLYPHS a character the font lacks gets index 0xFFFF;
            // checked counts all characters examined.
            for (WORD glyph : glyphs) missing += glyph == 0xFFFF;
            checked += text.GetLength();
            ::SelectObject(dc, old);
        }
        ::ReleaseDC(hwnd_, dc);
        std::printf("glyphs checked: %d\nglyphs missing: %d\n", checked, missing);
        std::fflush(stdout);
    }

    void onClick(const uifw::CDuiString& name) {
        if (name == L"closebtn") {
            auto* tabs = find<uifw::CTabLayoutUI>(L"installlayout");
            // On any tab but the first the close button acts as back: it returns to tab 0, shows
            // custombtn and stops both timers; only on tab 0 does it close the window.
            if (tabs && tabs->GetCurSel() != 0) {
                tabs->SelectItem(0);
                if (auto* c = m_pm.FindControl(L"custombtn")) c->SetVisible(true);
                ::KillTimer(hwnd_, kFrameTimer);
                ::KillTimer(hwnd_, kProgressTimer);
            } else {
                Close();
            }
        } else if (name == L"custombtn") {
            toggleCustomArea();
        } else if (name == L"lookprotbtn") {
            openAgreement();
        } else if (name == L"starinstallbtn") {
            startProgress(false);
        }
    }

    // Flips customlayout's visibility and resizes the client area to the manager's max info when
    // opening or min info when closing, passed through ScaleSize.
    void toggleCustomArea() {
        auto* area = m_pm.FindControl(L"customlayout");
        if (!area) return;
        const bool open = !area->IsVisible();
        area->SetVisible(open);
        const SIZE size = m_pm.ScaleSize(open ? m_pm.GetMaxInfo() : m_pm.GetMinInfo());
        ResizeClient(size.cx, size.cy);
    }

    // Toggles only when the area is open, so it never opens it.
    void closeCustomArea() {
        auto* area = m_pm.FindControl(L"customlayout");
        if (area && area->IsVisible()) toggleCustomArea();
    }

    void openAgreement() {
        closeCustomArea();
        if (auto* tabs = find<uifw::CTabLayoutUI>(L"installlayout")) tabs->SelectItem(1);
        if (auto* c = m_pm.FindControl(L"custombtn")) c->SetVisible(false);
        if (auto* c = m_pm.FindControl(L"portcontent")) c->SetText(agreementText().c_str());
    }

    void startProgress(bool update) {
        closeCustomArea();
        if (auto* c = m_pm.FindControl(L"sureportlayout")) c->SetVisible(false);
        if (auto* c = m_pm.FindControl(L"custombtn")) c->SetVisible(false);
        // Update mode stays on the current tab and shows the bar in place of the start button; a
        // normal install switches to tab 2 and starts the frame timer.
        if (update) {
            if (auto* c = m_pm.FindControl(L"starinstallbtn")) c->SetVisible(false);
            if (auto* c = m_pm.FindControl(L"installprogress")) c->SetVisible(true);
            if (auto* c = m_pm.FindControl(L"tiptext")) c->SetVisible(true);
            update_ = true;
        } else {
            if (auto* tabs = find<uifw::CTabLayoutUI>(L"installlayout")) tabs->SelectItem(2);
            ::SetTimer(hwnd_, kFrameTimer, 3000, nullptr);
        }
        // No progress timer when --progress fixes the value or --exit-after-paint is set;
        // otherwise 300 ms per step takes about 30 s from 0 to 100.
        if (options_.progress < 0 && !options_.exitAfterPaint) ::SetTimer(hwnd_, kProgressTimer, 300, nullptr);
    }

    void showFrame() {
        uifw::CDuiString image;
        // Frames are stacked 220 high in one 580-wide image; frame 2 takes rows 440 to 660.
        image.Format(L"file='setup.webp' source='0,%d,580,%d'", frame_ * 220, frame_ * 220 + 220);
        if (auto* c = m_pm.FindControl(L"setupptlab")) c->SetBkImage(image);
    }

    void showPercent(int value) {
        percent_ = value > 100 ? 100 : value;
        uifw::CDuiString text;
        text.Format(update_ ? L"\x6b63\x5728\x66f4\x65b0%d%%" : L"\x6b63\x5728\x5b89\x88c5%d%%", percent_);
        // Update mode shows the percentage on installprogress itself; otherwise ninstallprogress
        // gets the value and setupprogresslab the text.
        if (update_) {
            if (auto* bar = find<uifw::CProgressUI>(L"installprogress")) {
                bar->SetValue(percent_);
                bar->SetText(text);
            }
        } else {
            if (auto* bar = find<uifw::CProgressUI>(L"ninstallprogress")) bar->SetValue(percent_);
            if (auto* label = m_pm.FindControl(L"setupprogresslab")) label->SetText(text);
        }
    }

    void onTimer(WPARAM id) {
        if (id == kFrameTimer) {
            // Cycles frames 0 to 4; this timer runs until the close button stops it.
            frame_ = (frame_ + 1) % 5;
            showFrame();
        } else if (id == kProgressTimer) {
            showPercent(percent_ + 1);
            if (percent_ >= 100) ::KillTimer(hwnd_, kProgressTimer);
        }
    }

    Options options_;
    // frame_ is the shown frame index, percent_ the last shown percentage, update_ picks the bar
    // showPercent writes, and painted_ keeps the paint report to one.
    int frame_ = 0;
    int percent_ = 0;
    bool update_ = false;
    bool painted_ = false;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
    uifw::EnableDpiAwareness();
    uifw::CPaintManagerUI::SetInstance(instance);
    const Options options = parseOptions(arguments ? arguments : L"");
    // Heap-allocated: OnFinalMessage only posts the quit message, so the window is deleted here
    // once the message loop ends.
    auto* window = new DemoWindow(options);
    // If Create fails, the window is deleted, an error box is shown and the program returns 1.
    if (!window->Create(nullptr, kTitle, uifw::UI_WNDSTYLE_SKIN, 0)) {
        delete window;
        ::MessageBoxW(nullptr, L"The skin could not be loaded.", kTitle, MB_OK | MB_ICONERROR);
        return 1;
    }
    window->ShowWindow(true);
    uifw::CPaintManagerUI::MessageLoop();
    delete window;
    return 0;
}
