// CPaintManagerUI: one per window. Holds the window's skin (the archive or
// folder its files come from), the control tree built from its layout, the
// layout's window attributes and fonts, the decoded image cache, and the
// notifiers; it paints the tree and turns mouse and keyboard messages into
// control events and notifications. It keeps the keyboard focus among the
// controls and answers screen readers (accessible.h).
//
// Units: everything the layout gives and every control position is in layout
// units (96-DPI pixels, dpi.h); the manager paints them at the window's DPI
// (SetDpi) and converts window messages' device pixels on the way in. Fonts
// are made for the current DPI; images are taken from the skin's "@2x" copy
// (name@2x.png for name.png) where that is the closer size and it exists.
//
// Keyboard: Tab and Shift+Tab move the focus through the shown, enabled
// controls that take it (buttons, options, edit fields, text views) in
// reading order (focus_order.h); the focused control gets Space, Enter and the
// arrow keys (buttons press on Space and Enter, options toggle on Space, text
// views scroll); Enter that no control takes presses the default button, Esc
// presses the cancel button, each only while shown and enabled. A mark is
// drawn around the focused control once the keyboard has been used. Mouse
// presses on a control that takes the focus move it there.
//
// Process-wide settings are static: the instance (module of the program,
// used for its icon and as the default resource module) and the resource
// module and path the skins are read from.
//
// Everything runs on the window's UI thread.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "uifw/control.h"
#include "uifw/handle_owner.h"
#include "uifw/notify.h"
#include "uifw/ui_string.h"

namespace uifw {

class Canvas;
class SkinSource;
class WindowAccessibility;
struct ImageData;

// Where a window's skin files come from (WindowImplBase::GetResourceType).
enum UILIB_RESOURCETYPE {
    UILIB_FILE = 1,         // files in the folder GetResourcePath() + GetSkinFolder()
    UILIB_ZIP = 2,          // a zip file: GetResourcePath() + GetSkinFolder() names it
    UILIB_RESOURCE = 3,     // not supported: creation fails
    UILIB_ZIPRESOURCE = 4,  // a zip held in resource type "ZIPRES", id GetResourceID(), of GetResourceDll()
};

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // --- process-wide -------------------------------------------------------
    static void SetInstance(HINSTANCE instance);  // also the resource module until SetResourceDll
    static HINSTANCE GetInstance();
    static CDuiString GetInstancePath();               // folder of the instance's file, ending in '\'
    static void SetResourcePath(const wchar_t* path);  // a trailing '\' is added when missing
    static const CDuiString& GetResourcePath();
    static void SetResourceDll(HINSTANCE module);
    static HINSTANCE GetResourceDll();
    // Runs the thread's message loop until WM_QUIT.
    // Returns the exit code the quit message carried.
    static int MessageLoop();

    // --- the window ---------------------------------------------------------
    void Init(HWND window);
    HWND GetPaintWindow() const { return window_; }

    // Skin: chooses the source of the skin files; false when it cannot be read
    // (missing resource, damaged zip).
    bool OpenSkin(UILIB_RESOURCETYPE type, const wchar_t* folder, UINT resourceId);
    // Reads one skin file whole; false when missing or damaged.
    bool ReadSkinFile(const wchar_t* name, std::vector<unsigned char>& data) const;
    // Loads the layout file into the control tree and applies its window
    // attributes; false (and no tree) when it is missing or does not parse.
    bool LoadLayout(const wchar_t* file, IDialogBuilderCallback* callback = nullptr);

    CControlUI* GetRoot() const { return root_.get(); }
    CControlUI* FindControl(const wchar_t* name) const;  // null when missing
    CControlUI* FindControl(POINT pt) const;             // deepest visible control there
    // The named control when it exists and is of type T, else null.
    template <class T>
    T* FindControlAs(const wchar_t* name) const {
        return dynamic_cast<T*>(FindControl(name));
    }

    // Display scale: the DPI the window is painted at (default 96). Setting
    // another one makes the fonts for it, picks the images for it and
    // arranges and repaints the window; control positions do not change.
    void SetDpi(int dpi);
    int GetDpi() const { return dpi_; }
    // Layout units to device pixels at the current DPI, and back (a point to
    // the layout unit it lies in).
    int ScaleValue(int layoutUnits) const;
    SIZE ScaleSize(SIZE layout) const;
    RECT ToDevice(const RECT& layout) const;
    POINT ToLayout(POINT device) const;

    // Window attributes from the layout, in layout units (zero when the layout
    // has none).
    SIZE GetInitSize() const { return initSize_; }
    SIZE GetMinInfo() const { return minInfo_; }
    SIZE GetMaxInfo() const { return maxInfo_; }
    RECT GetCaptionRect() const { return caption_; }
    SIZE GetRoundCorner() const { return roundCorner_; }
    int GetShadowSize() const { return shadowSize_; }
    POINT GetShadowOffset() const { return shadowOffset_; }
    DWORD GetShadowColor() const { return shadowColor_; }

    // Fonts by layout index, made for the current DPI; an unknown index gives
    // the default font.
    HFONT GetFont(int index) const;
    int GetFontHeight(int index) const;  // line height in layout units
    // The decoded image for a skin file name (cached), or null: its "@2x"
    // copy (ImageData::scale 2) when the DPI is nearer 192 than 96 and the
    // skin has one, else the file itself.
    const ImageData* GetImage(const wchar_t* file);
    // Default attributes for a control class ("Option"), applied before the
    // control's own; null when none.
    const std::vector<std::pair<std::wstring, std::wstring>>* GetDefaultAttributes(const wchar_t* controlClass) const;

    // Notifications.
    void AddNotifier(INotifyUI* notifier);
    void RemoveNotifier(INotifyUI* notifier);
    void AddMessageFilter(IMessageFilterUI* filter);
    void RemoveMessageFilter(IMessageFilterUI* filter);
    void SendNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam = 0, LPARAM lParam = 0);

    // Layout and painting.
    void NeedUpdate();                  // re-arrange before the next paint
    void Invalidate(const RECT& rect);  // repaint that part
    void UpdateLayout();                // arrange now when needed
    // Paints the whole tree into a 32-bit top-down DIB section (for tests).
    void PaintTo(Canvas& canvas);
    void SetCapture(CControlUI* control);  // mouse capture to a control (null releases)
    CControlUI* GetCapture() const { return capture_; }

    // Keyboard focus among the controls (null: none). SetFocus takes any
    // control; keys and the mark only reach it while it is shown and enabled.
    void SetFocus(CControlUI* control);
    CControlUI* GetFocus() const { return focus_; }
    // The focused control when it can take keys now, else null.
    CControlUI* GetActiveFocus() const;
    bool IsFocusMarkShown() const { return focusMarkShown_; }
    // Named buttons that Enter (when no focused control takes it) and Esc press.
    void SetDefaultButton(const wchar_t* name) { defaultButton_ = name ? name : L""; }
    const std::wstring& GetDefaultButton() const { return defaultButton_; }
    void SetCancelButton(const wchar_t* name) { cancelButton_ = name ? name : L""; }

    // Window hit test at a point in device pixels of the client area:
    // HTCAPTION over the caption area except on controls that take the mouse,
    // else HTCLIENT.
    LRESULT HitTest(POINT pt) const;
    // Filters, then the framework's handling of paint and mouse messages;
    // true when handled (result in lResult).
    bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);

    // Used by the layout loader.
    void SetWindowAttribute(const wchar_t* name, const wchar_t* value);
    void AddFont(int index, const wchar_t* face, int size, bool bold, bool underline, bool italic, bool isDefault);
    void AddDefaultAttributes(const wchar_t* controlClass,
                              std::vector<std::pair<std::wstring, std::wstring>> attributes);
    void RemovedControl(CControlUI* control);  // forgets hot/captured/focused references
    // Tells screen readers that a control changed (EVENT_OBJECT_* of NotifyWinEvent).
    void AccessibleEvent(CControlUI* control, DWORD event);

private:
    struct FontSpec {
        std::wstring face;
        int size = 0;
        bool bold = false, underline = false, italic = false;
    };
    struct Font {
        FontSpec spec;
        UniqueFont handle;
        int height = 0;  // device pixels
    };

    void Paint();
    void PaintFocusMark(Canvas& canvas);
    void InvalidateFocusMark();
    void MakeFont(Font& font);
    void HandleMouse(UINT uMsg, WPARAM wParam, LPARAM lParam);
    bool HandleKey(WPARAM key, LPARAM flags);
    void PressNamedButton(const std::wstring& name);
    void SetHot(CControlUI* control, POINT pt);
    bool HasWindowFocus() const;

    HWND window_ = nullptr;
    std::unique_ptr<SkinSource> skin_;
    std::unique_ptr<CControlUI> root_;
    std::vector<INotifyUI*> notifiers_;
    std::vector<IMessageFilterUI*> filters_;
    std::map<int, Font> fonts_;
    const Font* defaultFont_ = nullptr;                          // one of fonts_
    std::map<std::wstring, std::unique_ptr<ImageData>> images_;  // null entry: failed to load
    std::map<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>> defaults_;
    std::unique_ptr<Canvas> backBuffer_;
    CControlUI* hot_ = nullptr;
    CControlUI* capture_ = nullptr;
    CControlUI* focus_ = nullptr;
    bool focusMarkShown_ = false;
    std::wstring defaultButton_;
    std::wstring cancelButton_;
    std::unique_ptr<WindowAccessibility> accessibility_;
    int dpi_ = 96;
    SIZE initSize_ = {0, 0};
    SIZE minInfo_ = {0, 0};
    SIZE maxInfo_ = {0, 0};
    RECT caption_ = {0, 0, 0, 0};
    SIZE roundCorner_ = {0, 0};
    int shadowSize_ = 0;
    POINT shadowOffset_ = {0, 0};
    DWORD shadowColor_ = 0;
    bool needUpdate_ = true;
    bool trackingMouse_ = false;
};

}  // namespace uifw
