/*
 * Implements CPaintManagerUI, the per-window link between a Win32 window and its control tree.
 * Process-wide settings (instance, resource module, resource path) live in file-level globals that
 * every window shares. Each manager owns the skin source, the root control, the fonts, an image
 * cache, the default attributes, the back buffer and the pointers to the hot, captured and focused
 * controls. MessageHandler turns paint, key, mouse, focus and accessibility messages into layout,
 * painting and TEventUI calls on controls, all in layout units that are converted at the DPI given
 * to SetDpi. Init supplies the window, and layouts and images are read from the skin that OpenSkin
 * opened.
 */
#include "uifw/paint_manager.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "uifw/accessible.h"
#include "uifw/attribute_values.h"
#include "uifw/canvas.h"
#include "uifw/controls.h"
#include "uifw/dialog_builder.h"
#include "uifw/dpi.h"
#include "uifw/focus_order.h"
#include "uifw/image_decoder.h"
#include "uifw/markup.h"
#include "uifw/skin_source.h"

namespace uifw {

namespace {

// Process-wide: shared by every window's manager.
HINSTANCE g_instance = nullptr;
HINSTANCE g_resourceDll = nullptr;
CDuiString g_resourcePath;

// The focus mark: a frame this far outside the focused control, one unit thick.
constexpr int kFocusMarkGap = 2;
constexpr uint32_t kFocusMarkColor = 0xFF404040;

// From this DPI on (96 times the square root of 2) the "@2x" image is the
// closer one: it is reduced less than the plain one would be enlarged.
constexpr int kDoubleImageDpi = 136;

HFONT createFont(const wchar_t* face, int size, bool bold, bool underline, bool italic) {
    LOGFONTW font = {};
    font.lfHeight = -size;  // character height in device pixels
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfUnderline = underline ? TRUE : FALSE;
    font.lfItalic = italic ? TRUE : FALSE;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = CLEARTYPE_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // Copies at most LF_FACESIZE - 1 characters and always terminates the string, so a long face
    // name is cut short rather than overrunning the field.
    lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
    return ::CreateFontIndirectW(&font);
}

int lineHeight(HFONT font) {
    HDC dc = ::GetDC(nullptr);
    // A null font measures the stock GUI font, the same fallback that GetFont uses.
    HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics = {};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    // Falls back to 16 device pixels when the metrics are unusable.
    return metrics.tmHeight > 0 ? metrics.tmHeight : 16;
}

}  // namespace

// --- process-wide ------------------------------------------------------------

void CPaintManagerUI::SetInstance(HINSTANCE instance) {
    g_instance = instance;
}

HINSTANCE CPaintManagerUI::GetInstance() {
    // Falls back to the executable's own module when SetInstance was never called.
    return g_instance ? g_instance : ::GetModuleHandleW(nullptr);
}

CDuiString CPaintManagerUI::GetInstancePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(GetInstance(), &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) return CDuiString();
        // A result equal to the buffer size means the path was cut off, so the buffer doubles; the
        // search gives up once a buffer of 32768 characters or more is still too small.
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768) return CDuiString();
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    // Keeps the trailing separator so that names can be appended directly; the result is empty
    // when the path has no separator.
    return CDuiString(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1));
}

void CPaintManagerUI::SetResourcePath(const wchar_t* path) {
    g_resourcePath = path;
    if (!g_resourcePath.IsEmpty()) {
        const wchar_t last = g_resourcePath.GetAt(g_resourcePath.GetLength() - 1);
        // A separator is appended so that OpenSkin can join a folder name directly: 'skins'
        // becomes 'skins\'.
        if (last != L'\\' && last != L'/') g_resourcePath += L'\\';
    }
}

const CDuiString& CPaintManagerUI::GetResourcePath() {
    return g_resourcePath;
}

void CPaintManagerUI::SetResourceDll(HINSTANCE module) {
    g_resourceDll = module;
}

HINSTANCE CPaintManagerUI::GetResourceDll() {
    return g_resourceDll ? g_resourceDll : GetInstance();
}

int CPaintManagerUI::MessageLoop() {
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    // GetMessageW returns -1 on error, which also ends the loop; only WM_QUIT yields its exit
    // code.
    return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
}

// --- per window --------------------------------------------------------------

CPaintManagerUI::CPaintManagerUI() = default;

CPaintManagerUI::~CPaintManagerUI() {
    // Screen readers holding our objects are cut off first.
    accessibility_.reset();
    // Controls tell us when they go; nothing of ours may be touched after this.
    hot_ = capture_ = focus_ = nullptr;
    // Moved out first, so root_ is already empty while the controls are deleted, and anything they
    // call back into finds no tree.
    std::unique_ptr<CControlUI> root = std::move(root_);
    root.reset();
}

void CPaintManagerUI::Init(HWND window) {
    window_ = window;
}

bool CPaintManagerUI::OpenSkin(UILIB_RESOURCETYPE type, const wchar_t* folder, UINT resourceId) {
    // The resource path and the folder form a folder or zip file path; a zip resource ignores them
    // and reads resourceId from the resource module.
    const std::wstring base = std::wstring(GetResourcePath().GetData()) + (folder ? folder : L"");
    switch (type) {
        case UILIB_FILE:
            skin_ = SkinSource::FromFolder(base);
            break;
        case UILIB_ZIP:
            skin_ = SkinSource::FromZipFile(base);
            break;
        case UILIB_ZIPRESOURCE:
            skin_ = SkinSource::FromZipResource(GetResourceDll(), resourceId);
            break;
        default:
            // An unknown type drops any earlier skin, so later reads fail.
            skin_.reset();
            break;
    }
    // The previous skin is replaced in every case, even when opening fails.
    return skin_ != nullptr;
}

bool CPaintManagerUI::ReadSkinFile(const wchar_t* name, std::vector<unsigned char>& data) const {
    // Cleared first, so a failed read never leaves old bytes behind.
    data.clear();
    return skin_ && skin_->Read(name, data);
}

bool CPaintManagerUI::LoadLayout(const wchar_t* file, IDialogBuilderCallback* callback) {
    std::vector<unsigned char> bytes;
    if (!ReadSkinFile(file, bytes)) return false;
    MarkupNode document;
    if (!ParseMarkup(bytes.data(), bytes.size(), document)) return false;
    // Failures leave the previous tree in place, because root_ is replaced only after the build
    // succeeds.
    std::unique_ptr<CControlUI> root = BuildDialog(document, *this, callback);
    if (!root) return false;
    root_ = std::move(root);
    // Attaches the new tree to this manager, with no parent; containers pass the manager on to
    // their children.
    root_->SetManager(this, nullptr);
    // The arrangement waits for the next paint.
    NeedUpdate();
    return true;
}

CControlUI* CPaintManagerUI::FindControl(const wchar_t* name) const {
    // An empty name matches nothing, not even a control whose name is empty.
    if (!root_ || !name || !*name) return nullptr;
    return root_->FindControlByName(name);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
    return root_ ? root_->FindControlAt(pt) : nullptr;
}

void CPaintManagerUI::SetWindowAttribute(const wchar_t* name, const wchar_t* value) {
    const std::wstring n(name ? name : L"");
    if (n == L"size") {
        initSize_ = ParseSize(value);
    } else if (n == L"mininfo") {
        minInfo_ = ParseSize(value);
    } else if (n == L"maxinfo") {
        maxInfo_ = ParseSize(value);
    } else if (n == L"caption") {
        caption_ = ParseRect(value);
    } else if (n == L"roundcorner") {
        const RECT r = ParseRect(value);
        // Only the first two numbers are used, as the corner's width and height.
        roundCorner_ = {r.left, r.top};
    } else if (n == L"shadowsize") {
        // The shadow size is clamped to the range 0 to 32.
        shadowSize_ = std::max(0, std::min(ParseInt(value), 32));
    } else if (n == L"shadowposition") {
        shadowOffset_ = ParsePoint(value);
    } else if (n == L"shadowcolor") {
        shadowColor_ = ParseColor(value);
    }
}

void CPaintManagerUI::AddFont(int index, const wchar_t* face, int size, bool bold, bool underline, bool italic,
                              bool isDefault) {
    Font made;
    made.spec = {face ? face : L"", size, bold, underline, italic};
    MakeFont(made);
    // A font that cannot be created is dropped, and any earlier font at this index stays.
    if (!made.handle.valid()) return;
    Font& font = fonts_[index];  // a repeated index replaces the earlier font
    font = std::move(made);
    // defaultFont_ points at the map entry, so replacing that index later keeps the entry as the
    // default, now with the new font.
    if (isDefault) defaultFont_ = &font;
}

void CPaintManagerUI::MakeFont(Font& font) {
    const FontSpec& spec = font.spec;
    // spec.size is in layout units and is scaled to device pixels at the current DPI.
    UniqueFont handle(createFont(spec.face.c_str(), ScaleValue(spec.size), spec.bold, spec.underline, spec.italic));
    // On failure the font keeps its previous handle and height, so a failed rebuild after a DPI
    // change still leaves a working font.
    if (!handle.valid()) return;
    font.height = lineHeight(handle.get());
    font.handle = std::move(handle);
}

HFONT CPaintManagerUI::GetFont(int index) const {
    auto found = fonts_.find(index);
    if (found != fonts_.end()) return found->second.handle.get();
    // For an unknown index: the default font, or the stock GUI font when no font was marked
    // default.
    return defaultFont_ ? defaultFont_->handle.get() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

int CPaintManagerUI::GetFontHeight(int index) const {
    auto found = fonts_.find(index);
    const int device = found != fonts_.end() ? found->second.height : (defaultFont_ ? defaultFont_->height : 16);
    // The height is stored in device pixels and reported back in layout units.
    return UnscaleFromDpiCeil(device, dpi_);
}

void CPaintManagerUI::SetDpi(int dpi) {
    // A zero, negative or unchanged DPI is ignored, which also spares the font rebuild.
    if (dpi <= 0 || dpi == dpi_) return;
    dpi_ = dpi;
    // Every font is re-created at the new DPI before the relayout.
    for (auto& entry : fonts_) MakeFont(entry.second);
    NeedUpdate();
}

int CPaintManagerUI::ScaleValue(int layoutUnits) const {
    return ScaleToDpi(layoutUnits, dpi_);
}

SIZE CPaintManagerUI::ScaleSize(SIZE layout) const {
    return {ScaleValue(layout.cx), ScaleValue(layout.cy)};
}

RECT CPaintManagerUI::ToDevice(const RECT& layout) const {
    return {ScaleValue(layout.left), ScaleValue(layout.top), ScaleValue(layout.right), ScaleValue(layout.bottom)};
}

POINT CPaintManagerUI::ToLayout(POINT device) const {
    return {UnscaleFromDpi(device.x, dpi_), UnscaleFromDpi(device.y, dpi_)};
}

const ImageData* CPaintManagerUI::GetImage(const wchar_t* file) {
    if (!file || !*file) return nullptr;
    // Looks the name up in images_; otherwise reads and decodes the file once and tags it with the
    // given scale.
    auto load = [this](const std::wstring& name, int scale) -> const ImageData* {
        auto found = images_.find(name);
        if (found != images_.end()) return found->second.get();
        std::unique_ptr<ImageData> image;
        std::vector<unsigned char> bytes;
        if (ReadSkinFile(name.c_str(), bytes)) {
            image = std::make_unique<ImageData>();
            if (DecodeImage(bytes.data(), bytes.size(), *image))
                image->scale = scale;
            else
                image.reset();
        }
        // A failed image is remembered too: it is not read again on every paint.
        const ImageData* result = image.get();
        // Failures are stored as null, so a missing '@2x' file is tried only once and later calls
        // go straight to the plain image.
        images_[name] = std::move(image);
        return result;
    };
    const std::wstring name(file);
    if (dpi_ >= kDoubleImageDpi) {
        const size_t dot = name.find_last_of(L'.');
        const size_t slash = name.find_last_of(L"\\/");
        const bool hasExtension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
        const std::wstring doubled = hasExtension ? name.substr(0, dot) + L"@2x" + name.substr(dot) : name + L"@2x";
        // Falls back to the plain image when no '@2x' copy decodes.
        if (const ImageData* image = load(doubled, 2)) return image;
    }
    return load(name, 1);
}

void CPaintManagerUI::AddDefaultAttributes(const wchar_t* controlClass,
                                           std::vector<std::pair<std::wstring, std::wstring>> attributes) {
    // A second call for the same class replaces the earlier list.
    defaults_[controlClass] = std::move(attributes);
}

const std::vector<std::pair<std::wstring, std::wstring>>* CPaintManagerUI::GetDefaultAttributes(
    const wchar_t* controlClass) const {
    // A null class is looked up as the empty name.
    auto found = defaults_.find(controlClass ? controlClass : L"");
    return found == defaults_.end() ? nullptr : &found->second;
}

void CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    // Null and already registered notifiers are ignored, so each notifier is called once per
    // message.
    if (notifier && std::find(notifiers_.begin(), notifiers_.end(), notifier) == notifiers_.end()) {
        notifiers_.push_back(notifier);
    }
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    // Removes every copy of the notifier; a pointer that was never added is ignored.
    notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), notifier), notifiers_.end());
}

void CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    if (filter && std::find(filters_.begin(), filters_.end(), filter) == filters_.end()) filters_.push_back(filter);
}

void CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
    filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

void CPaintManagerUI::SendNotify(CControlUI* sender, const wchar_t* type, WPARAM wParam, LPARAM lParam) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.dwTimestamp = ::GetTickCount();
    msg.wParam = wParam;
    msg.lParam = lParam;
    if (window_) {
        ::GetCursorPos(&msg.ptMouse);
        ::ScreenToClient(window_, &msg.ptMouse);
        // The mouse position is given in layout units, like control rectangles.
        msg.ptMouse = ToLayout(msg.ptMouse);
    }
    // A copy: a notifier may register or remove notifiers while handling.
    const std::vector<INotifyUI*> notifiers = notifiers_;
    // A notifier removed while handling still receives this message, because the copy was taken
    // before delivery began.
    for (INotifyUI* notifier : notifiers) notifier->Notify(msg);
}

void CPaintManagerUI::NeedUpdate() {
    needUpdate_ = true;
    // The whole client area is invalidated, and UpdateLayout re-arranges the tree during the next
    // WM_PAINT.
    if (window_) ::InvalidateRect(window_, nullptr, FALSE);
}

void CPaintManagerUI::Invalidate(const RECT& rect) {
    // Empty or inverted rectangles are ignored; others are converted to device pixels before they
    // are invalidated.
    if (window_ && rect.right > rect.left && rect.bottom > rect.top) {
        const RECT device = ToDevice(rect);
        ::InvalidateRect(window_, &device, FALSE);
    }
}

void CPaintManagerUI::UpdateLayout() {
    // Does nothing until NeedUpdate has been called, so repeated paints do not re-arrange the
    // tree.
    if (!needUpdate_ || !root_) return;
    needUpdate_ = false;
    // Without a window, the layout uses the size window attribute.
    RECT client = {0, 0, initSize_.cx, initSize_.cy};
    if (window_) {
        ::GetClientRect(window_, &client);
        // The client size is converted to layout units so that the last, partly covered layout
        // unit is still included.
        client.right = UnscaleFromDpiCeil(client.right, dpi_);
        client.bottom = UnscaleFromDpiCeil(client.bottom, dpi_);
    }
    root_->SetPos(client);
}

// Paints the whole tree into any canvas, with or without a window; without one, PaintFocusMark
// skips its window-focus test.
void CPaintManagerUI::PaintTo(Canvas& canvas) {
    UpdateLayout();
    canvas.SetDpi(dpi_);
    const RECT all = {0, 0, UnscaleFromDpiCeil(canvas.width(), dpi_), UnscaleFromDpiCeil(canvas.height(), dpi_)};
    // A white base, so translucent controls blend over a known color.
    canvas.FillRect(all, 0xFFFFFFFF);
    if (root_) root_->DoPaint(canvas, all);
    PaintFocusMark(canvas);
}

void CPaintManagerUI::Paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(window_, &ps);
    UpdateLayout();
    RECT client;
    ::GetClientRect(window_, &client);
    // Created on the first paint and reused afterwards.
    if (!backBuffer_) backBuffer_ = std::make_unique<Canvas>();
    backBuffer_->SetDpi(dpi_);
    // When the buffer cannot take the client size, nothing is drawn, but EndPaint still validates
    // the region.
    if (backBuffer_->Resize(client.right, client.bottom)) {
        // The controls that touch the damaged device pixels, in layout units.
        const RECT layout = {UnscaleFromDpi(ps.rcPaint.left, dpi_), UnscaleFromDpi(ps.rcPaint.top, dpi_),
                             UnscaleFromDpiCeil(ps.rcPaint.right, dpi_), UnscaleFromDpiCeil(ps.rcPaint.bottom, dpi_)};
        // Drawing stays inside the damaged device pixels, even though the layout rectangle above
        // was rounded outwards.
        backBuffer_->PushDeviceClip(ps.rcPaint);
        backBuffer_->FillRect(layout, 0xFFFFFFFF);
        if (root_) root_->DoPaint(*backBuffer_, layout);
        PaintFocusMark(*backBuffer_);
        backBuffer_->PopClip();
        // Only the damaged part is copied to the window.
        backBuffer_->BlitTo(dc, ps.rcPaint);
    }
    ::EndPaint(window_, &ps);
}

CControlUI* CPaintManagerUI::GetActiveFocus() const {
    // A remembered focus that now cannot take the focus counts as none, and it becomes active
    // again once it can.
    return focus_ && CanTakeFocus(focus_) ? focus_ : nullptr;
}

bool CPaintManagerUI::HasWindowFocus() const {
    return window_ && ::GetFocus() == window_;
}

void CPaintManagerUI::PaintFocusMark(Canvas& canvas) {
    CControlUI* focused = GetActiveFocus();
    // The mark shows only after a navigation key has been used, and only while the window holds
    // the keyboard focus; without a window the second test is skipped.
    if (!focused || !focusMarkShown_ || (window_ && !HasWindowFocus())) return;
    RECT mark = focused->GetPos();
    ::InflateRect(&mark, kFocusMarkGap + 1, kFocusMarkGap + 1);
    canvas.FrameRect(mark, kFocusMarkColor, 1);
}

void CPaintManagerUI::InvalidateFocusMark() {
    if (!focus_) return;
    // The same inflated rectangle as in PaintFocusMark, so the old mark is erased completely.
    RECT mark = focus_->GetPos();
    ::InflateRect(&mark, kFocusMarkGap + 1, kFocusMarkGap + 1);
    Invalidate(mark);
}

void CPaintManagerUI::SetFocus(CControlUI* control) {
    if (control == focus_) return;
    // The old mark is invalidated before focus_ changes and the new one after.
    InvalidateFocusMark();
    focus_ = control;
    InvalidateFocusMark();
    // Screen readers are told only while the window itself holds the keyboard focus; otherwise
    // WM_SETFOCUS tells them later.
    if (focus_ && HasWindowFocus()) AccessibleEvent(focus_, EVENT_OBJECT_FOCUS);
}

void CPaintManagerUI::AccessibleEvent(CControlUI* control, DWORD event) {
    if (window_) NotifyAccessibleEvent(window_, root_.get(), control, event);
}

void CPaintManagerUI::PressNamedButton(const std::wstring& name) {
    if (name.empty()) return;
    // Only a shown, enabled CButtonUI is pressed; any other control with that name is ignored.
    auto* button = dynamic_cast<CButtonUI*>(FindControl(name.c_str()));
    if (button && button->IsShown() && button->IsEnabled()) button->Activate();  // may close the window: last
}

// Returns true when the key was used.
bool CPaintManagerUI::HandleKey(WPARAM key, LPARAM flags) {
    // Keys outside this set go back to default handling.
    if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE && key != VK_SPACE && key != VK_UP && key != VK_DOWN &&
        key != VK_PRIOR && key != VK_NEXT && key != VK_HOME && key != VK_END)
        return false;
    // A key held down presses or toggles once, not again with every repeat.
    const bool repeated = (flags & (1L << 30)) != 0;
    // Bit 30 of a WM_KEYDOWN lParam is the key's previous state; the other keys in the set still
    // act on every repeat.
    if (repeated && (key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE)) return true;
    // The first key in the set switches the focus mark on and repaints the current focus to show
    // it.
    if (!focusMarkShown_) {
        focusMarkShown_ = true;
        InvalidateFocusMark();
    }
    if (key == VK_TAB) {
        const bool backwards = ::GetKeyState(VK_SHIFT) < 0;
        // From no active focus, Tab goes to the first candidate and Shift+Tab to the last; when
        // there is no candidate, the focus is kept.
        if (CControlUI* next = NextInFocusOrder(root_.get(), GetActiveFocus(), !backwards)) SetFocus(next);
        return true;
    }
    if (key == VK_ESCAPE) {
        // Escape presses the cancel button, whichever control has the focus.
        PressNamedButton(cancelButton_);
        return true;
    }
    if (CControlUI* focused = GetActiveFocus()) {
        TEventUI event;
        event.type = UiEventType::KeyDown;
        event.key = static_cast<UINT>(key);
        focused->DoEvent(event);  // may close the window: nothing of ours after it when used
        if (event.handled) return true;
    }
    // A Return that the focused control did not use presses the default button.
    if (key == VK_RETURN) PressNamedButton(defaultButton_);
    // Every key in the set is reported as handled, even when nothing used it.
    return true;
}

void CPaintManagerUI::SetCapture(CControlUI* control) {
    capture_ = control;
    if (!window_) return;
    // The system capture is released only when this window holds it, so another window's capture
    // is left alone.
    if (control) {
        ::SetCapture(window_);
    } else if (::GetCapture() == window_) {
        ::ReleaseCapture();
    }
}

void CPaintManagerUI::RemovedControl(CControlUI* control) {
    // Called as controls go, so that no pointer to a deleted control is kept.
    if (hot_ == control) hot_ = nullptr;
    if (capture_ == control) capture_ = nullptr;
    if (focus_ == control) focus_ = nullptr;
}

LRESULT CPaintManagerUI::HitTest(POINT devicePt) const {
    const POINT pt = ToLayout(devicePt);
    RECT client = {0, 0, initSize_.cx, initSize_.cy};
    if (window_) {
        ::GetClientRect(window_, &client);
        client.right = UnscaleFromDpiCeil(client.right, dpi_);
        client.bottom = UnscaleFromDpiCeil(client.bottom, dpi_);
    }
    // The caption band: caption_ left/right are insets from the sides, top and
    // bottom are offsets from the top.
    const RECT caption = {client.left + caption_.left, client.top + caption_.top, client.right - caption_.right,
                          client.top + caption_.bottom};
    // With caption_ = {0, 0, 0, 32}, the band spans the full width and the top 32 units; an empty
    // band makes every point client.
    if (!::PtInRect(&caption, pt)) return HTCLIENT;
    CControlUI* control = FindControl(pt);
    // Controls that want the mouse stay clickable inside the band; the rest of the band drags the
    // window.
    if (control && control->WantsMouse(pt)) return HTCLIENT;
    return HTCAPTION;
}

void CPaintManagerUI::SetHot(CControlUI* control, POINT pt) {
    // For the same control, no leave and enter pair is sent.
    if (control == hot_) return;
    if (hot_) {
        TEventUI leave;
        leave.type = UiEventType::MouseLeave;
        leave.ptMouse = pt;
        // The old control gets its leave before the new one is entered.
        hot_->DoEvent(leave);
    }
    hot_ = control;
    if (hot_) {
        TEventUI enter;
        enter.type = UiEventType::MouseEnter;
        enter.ptMouse = pt;
        hot_->DoEvent(enter);
    }
}

void CPaintManagerUI::HandleMouse(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    POINT pt = ToLayout({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    TEventUI event;
    event.ptMouse = pt;
    switch (uMsg) {
        case WM_MOUSEMOVE: {
            // Asks once for a WM_MOUSELEAVE, and the request is renewed after each leave.
            if (!trackingMouse_) {
                TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window_, 0};
                trackingMouse_ = ::TrackMouseEvent(&track) != FALSE;
            }
            event.type = UiEventType::MouseMove;
            // While a control holds the capture, it gets every move and the hot control stays the
            // same.
            if (capture_) {
                capture_->DoEvent(event);
                return;
            }
            CControlUI* control = FindControl(pt);
            SetHot(control, pt);
            if (control) control->DoEvent(event);
            return;
        }
        case WM_MOUSELEAVE:
            trackingMouse_ = false;
            if (!capture_) SetHot(nullptr, pt);
            return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            event.type = uMsg == WM_LBUTTONDOWN ? UiEventType::ButtonDown : UiEventType::DoubleClick;
            CControlUI* control = FindControl(pt);
            SetHot(control, pt);
            // The focus moves before the event is delivered, so the control is already focused
            // while it handles the press.
            if (control && CanTakeFocus(control)) SetFocus(control);
            // A disabled control still becomes hot but gets no press.
            if (control && control->IsEnabled()) control->DoEvent(event);
            return;
        }
        case WM_LBUTTONUP: {
            event.type = UiEventType::ButtonUp;
            // A captured control gets the release even when the mouse is outside it.
            CControlUI* control = capture_ ? capture_ : FindControl(pt);
            if (control) control->DoEvent(event);
            // capture_ is cleared when the window no longer holds the system capture, for example
            // after the control has released it.
            if (capture_ && ::GetCapture() != window_) capture_ = nullptr;
            return;
        }
        case WM_MOUSEWHEEL: {
            // Wheel coordinates arrive in screen pixels, unlike those of the other mouse messages.
            POINT screen = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ScreenToClient(window_, &screen);
            pt = ToLayout(screen);
            event.ptMouse = pt;
            event.type = UiEventType::ScrollWheel;
            event.wheelDelta = GET_WHEEL_DELTA_WPARAM(wParam);
            // The control under the mouse, or the nearest parent that wants it.
            for (CControlUI* control = FindControl(pt); control; control = control->GetParent()) {
                if (control->WantsMouse(pt)) {
                    control->DoEvent(event);
                    break;
                }
            }
            return;
        }
        default:
            return;
    }
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    // A copy, so filters may add or remove filters while handling.
    const std::vector<IMessageFilterUI*> filters = filters_;
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        const LRESULT result = filter->MessageHandler(uMsg, wParam, lParam, handled);
        // The first filter that handles the message ends the search.
        if (handled) {
            lResult = result;
            return true;
        }
    }
    return false;
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    // Nothing is handled before Init has supplied the window.
    if (!window_) return false;
    switch (uMsg) {
        case WM_ERASEBKGND:
            // Reports the background as erased: the back buffer paints every pixel, so an erase
            // would only flicker.
            lResult = 1;
            return true;
        case WM_PAINT:
            Paint();
            lResult = 0;
            return true;
        case WM_SIZE:
            NeedUpdate();
            // Returns false so that the default handling of the resize still runs.
            return false;
        case WM_KEYDOWN:
            if (HandleKey(wParam, lParam)) {
                lResult = 0;
                return true;
            }
            return false;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // The mark depends on the window holding the focus, so it is redrawn for both
            // messages.
            InvalidateFocusMark();
            if (uMsg == WM_SETFOCUS && GetActiveFocus()) AccessibleEvent(focus_, EVENT_OBJECT_FOCUS);
            return false;
        case WM_DESTROY:
            accessibility_.reset();  // screen readers still holding the window's object are cut off
            return false;
        case WM_GETOBJECT:
            // Both sides are compared as LONG, so the match does not depend on the upper bits of a
            // 64-bit lParam.
            if (static_cast<LONG>(lParam) == static_cast<LONG>(OBJID_CLIENT) && root_) {
                // Created on the first request and kept until WM_DESTROY or the destructor.
                if (!accessibility_) accessibility_ = std::make_unique<WindowAccessibility>(*this);
                lResult = accessibility_->Answer(wParam);
                // A zero answer falls back to default handling.
                return lResult != 0;
            }
            return false;
        case WM_MOUSEMOVE:
        case WM_MOUSELEAVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_MOUSEWHEEL:
            HandleMouse(uMsg, wParam, lParam);
            lResult = 0;
            return true;
        case WM_CAPTURECHANGED:
            // lParam names the window gaining the capture; when that is this window itself, the
            // press continues.
            if (capture_ && reinterpret_cast<HWND>(lParam) != window_) {
                // Lost the mouse to someone else: end the press without a click.
                CControlUI* control = capture_;
                capture_ = nullptr;
                TEventUI event;
                event.type = UiEventType::ButtonUp;
                // The point is far outside any control, so the release cannot land on the pressed
                // control.
                event.ptMouse = {-32000, -32000};
                control->DoEvent(event);
            }
            return false;
        default:
            // Accessibility actions arrive as this message and are carried out during the window's
            // message handling, with wParam saying which one.
            if (uMsg == AccessibleActionMessage()) {
                CarryOutAccessibleAction(root_.get(), wParam);
                lResult = 0;
                return true;
            }
            return false;
    }
}

}  // namespace uifw
