/*
 * Gives a skinned window's drawn controls to screen readers through one IAccessible for the client
 * area. AccessibleControls flattens the control tree, depth first, into a list in which each
 * control's child id is its index plus one. Every lookup (childIdOf, controlOf and
 * ClientObject::resolve) rebuilds that list from the root, so ids follow the tree as it is at the
 * time of the call. ClientObject answers questions about controls itself and forwards questions
 * about the client area (CHILDID_SELF) to the system's standard object when oleacc supplies one.
 * Default actions are posted as AccessibleActionMessage and carried out later by
 * CarryOutAccessibleAction.
 */
#include "uifw/accessible.h"

#include <oleacc.h>

#include <string>

#include "uifw/controls.h"
#include "uifw/focus_order.h"
#include "uifw/layouts.h"
#include "uifw/paint_manager.h"
#include "uifw/rich_edit.h"
#include "uifw/system_dll.h"

namespace uifw {

namespace {

using CreateStdObjectFn = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
using LresultFromObjectFn = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);

// Entry points looked up in oleacc.dll. Either one stays null when the library or that export is
// missing, and every caller tests it before calling.
struct Oleacc {
    CreateStdObjectFn createStdObject = nullptr;
    LresultFromObjectFn lresultFromObject = nullptr;
};

// Loaded once, from System32 only, and kept: the objects it hands out live on.
const Oleacc& oleacc() {
    // A function-local static initialised by a lambda runs the load once, on the first request,
    // and C++11 makes that initialisation thread-safe; the module is never freed here, so the
    // function pointers stay valid.
    static const Oleacc functions = [] {
        Oleacc f;
        // When LoadSystemDll fails, both pointers stay null: the constructor then creates no
        // standard object and Answer returns 0.
        if (HMODULE module = LoadSystemDll(L"oleacc.dll")) {
            f.createStdObject = reinterpret_cast<CreateStdObjectFn>(
                reinterpret_cast<void*>(::GetProcAddress(module, "CreateStdAccessibleObject")));
            f.lresultFromObject = reinterpret_cast<LresultFromObjectFn>(
                reinterpret_cast<void*>(::GetProcAddress(module, "LresultFromObject")));
        }
        return f;
    }();
    return functions;
}

// Pre-order walk: a control is listed before its items, and a container's items are visited in
// GetItemAt order. A container without a role is not listed but is still searched, so a button
// inside a layout gets an id while the layout itself does not.
void collect(CControlUI* control, std::vector<CControlUI*>& found) {
    if (!control) return;
    if (AccessibleRole(control) != 0) found.push_back(control);
    if (auto* container = dynamic_cast<CContainerUI*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) collect(container->GetItemAt(i), found);
    }
}

// Edit fields and rich-edit views count as text fields. Their text is reported as their value,
// which is why controlName prefers their tooltip as the name.
bool isTextField(const CControlUI* control) {
    return dynamic_cast<const CEditUI*>(control) || dynamic_cast<const CRichEditUI*>(control);
}

// The name is chosen in order: a text field's tooltip, then the control's text, then the tooltip
// (possibly empty, which answerText reports as S_FALSE). Example: an edit field holding "abc" with
// the tooltip "User" is named "User"; a button with the text "OK" is named "OK".
std::wstring controlName(const CControlUI* control) {
    if (isTextField(control) && !control->GetToolTip().IsEmpty()) return control->GetToolTip().str();
    if (!control->GetText().IsEmpty()) return control->GetText().str();
    return control->GetToolTip().str();
}

// Returns false for controls that have no value, which get_accValue maps to DISP_E_MEMBERNOTFOUND.
bool controlValue(const CControlUI* control, std::wstring& value) {
    if (const auto* bar = dynamic_cast<const CProgressUI*>(control)) {
        const int range = bar->GetMaxValue() - bar->GetMinValue();
        // Integer division truncates: min 0, max 200 and value 91 give 91*100/200 = 45, read as
        // "45%". A range of zero or less gives 0 instead of dividing by zero.
        const int percent = range > 0 ? (bar->GetValue() - bar->GetMinValue()) * 100 / range : 0;
        value = std::to_wstring(percent) + L"%";
        return true;
    }
    if (isTextField(control)) {
        value = control->GetText().str();
        return true;
    }
    return false;
}

// Answers a string property: S_OK with a copy, or S_FALSE and null for none.
HRESULT answerText(const std::wstring& text, BSTR* out) {
    *out = nullptr;
    // Empty text counts as no value, so the caller gets S_FALSE and a null BSTR rather than an
    // allocated empty string.
    if (text.empty()) return S_FALSE;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    // A null result from SysAllocStringLen means that allocation failed.
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Writes a VT_I4 VARIANT and is used for child ids, roles and state bits. Callers run VariantInit
// first, so there is no earlier content to clear.
void setChild(VARIANT* out, LONG id) {
    out->vt = VT_I4;
    out->lVal = id;
}

}  // namespace

// The checks run in order and the first match wins, so a control that is both a COptionUI and a
// CButtonUI reports a check button. Returning 0 leaves a control out of AccessibleControls and
// makes hit testing skip it.
DWORD AccessibleRole(const CControlUI* control) {
    if (dynamic_cast<const COptionUI*>(control)) return ROLE_SYSTEM_CHECKBUTTON;
    if (dynamic_cast<const CButtonUI*>(control)) return ROLE_SYSTEM_PUSHBUTTON;
    if (dynamic_cast<const CProgressUI*>(control)) return ROLE_SYSTEM_PROGRESSBAR;
    if (isTextField(control)) return ROLE_SYSTEM_TEXT;
    if (dynamic_cast<const CLabelUI*>(control)) {
        // A label counts as a graphic only when it has a background image and neither text nor a
        // tooltip, which leaves nothing to name it by.
        const bool pictureOnly =
            control->GetText().IsEmpty() && control->GetToolTip().IsEmpty() && !control->GetBkImage().IsEmpty();
        return pictureOnly ? ROLE_SYSTEM_GRAPHIC : ROLE_SYSTEM_STATICTEXT;
    }
    return 0;
}

// The list is rebuilt on each call, so every call costs a full walk of the tree below root.
std::vector<CControlUI*> AccessibleControls(CControlUI* root) {
    std::vector<CControlUI*> found;
    collect(root, found);
    return found;
}

namespace {

// Linear search. Returns 0 when the control is not in the list (null, without a role, or not under
// root), and callers treat 0 as no id.
LONG childIdOf(CControlUI* root, const CControlUI* control) {
    const std::vector<CControlUI*> controls = AccessibleControls(root);
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i] == control) return static_cast<LONG>(i + 1);
    }
    return 0;
}

CControlUI* controlOf(CControlUI* root, LONG id) {
    const std::vector<CControlUI*> controls = AccessibleControls(root);
    // Ids outside 1..N, including 0 and negative values, give null. The size_t cast happens only
    // after id >= 1 has been checked, so a negative id can never wrap to a huge index.
    return id >= 1 && static_cast<size_t>(id) <= controls.size() ? controls[static_cast<size_t>(id - 1)] : nullptr;
}

}  // namespace

// Events for a control without a role, or for one no longer under root, are dropped because
// childIdOf returns 0.
void NotifyAccessibleEvent(HWND window, CControlUI* root, CControlUI* control, DWORD event) {
    if (!window || !root || !control) return;
    const LONG id = childIdOf(root, control);
    if (id > 0) ::NotifyWinEvent(event, window, OBJID_CLIENT, id);
}

// The name is registered once per process. RegisterWindowMessageW gives the same message id for
// the same name in every process, and returns 0 if it fails.
UINT AccessibleActionMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"uifw.accessibleaction");
    return message;
}

void CarryOutAccessibleAction(CControlUI* root, WPARAM childId) {
    // The child id is resolved again when the message arrives, so a control that was removed or
    // hidden after the post is not pressed. An id that now belongs to a non-button is ignored.
    auto* button = dynamic_cast<CButtonUI*>(controlOf(root, static_cast<LONG>(childId)));
    if (button && button->IsShown() && button->IsEnabled()) button->Activate();  // may close the window: last
}

// The client area's IAccessible. Reference counted; the WindowAccessibility
// holds one reference and detaches it when the window goes.
class WindowAccessibility::ClientObject final : public IAccessible {
public:
    // window_ is captured once from the manager. The standard client object is created only when
    // oleacc exports CreateStdAccessibleObject; otherwise standard_ stays null and the fallbacks
    // in each method answer.
    explicit ClientObject(CPaintManagerUI& manager) : manager_(&manager), window_(manager.GetPaintWindow()) {
        if (oleacc().createStdObject)
            oleacc().createStdObject(window_, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&standard_));
    }

    void Detach() {
        // manager_ is cleared first, so every later client call returns CO_E_OBJNOTCONNECTED.
        // CoDisconnectObject cuts connections held by other processes, and standard_'s reference
        // is dropped. The object itself lives on until its last reference is released.
        manager_ = nullptr;
        ::CoDisconnectObject(static_cast<IAccessible*>(this), 0);
        if (standard_) {
            standard_->Release();
            standard_ = nullptr;
        }
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        // IDispatch and IUnknown are answered with the IAccessible pointer, which derives from
        // both. Each success adds a reference that the caller must release.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because after delete this no member may be read.
        const LONG left = ::InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch: not offered (clients use the vtable).
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        // A type-info count of 0 tells clients there is no type library, which is why the other
        // IDispatch methods return E_NOTIMPL.
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        if (!manager_) return CO_E_OBJNOTCONNECTED;
        // The client area's parent is the window's frame, which only the standard object knows.
        return standard_ ? standard_->get_accParent(parent) : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        if (!count) return E_POINTER;
        if (!manager_) return CO_E_OBJNOTCONNECTED;
        *count = static_cast<long>(controls().size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        CControlUI* control = nullptr;
        const HRESULT hr = resolve(child, control);
        if (FAILED(hr)) return hr;
        // resolve accepts CHILDID_SELF (control stays null) and valid ids. A valid id gets S_FALSE
        // with a null IDispatch because children are simple elements; CHILDID_SELF is not a child
        // of itself and gets E_INVALIDARG.
        return control ? S_FALSE : E_INVALIDARG;  // children are simple elements
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!name) return E_POINTER;
        *name = nullptr;
        CControlUI* control = nullptr;
        const HRESULT hr = resolve(child, control);
        if (FAILED(hr)) return hr;
        // For the client area itself, the original VARIANT is passed on to the standard object.
        if (!control) return standard_ ? standard_->get_accName(child, name) : S_FALSE;
        return answerText(controlName(control), name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        if (!value) return E_POINTER;
        *value = nullptr;
        CControlUI* control = nullptr;
        const HRESULT hr = resolve(child, control);
        if (FAILED(hr)) return hr;
        if (!control) return standard_ ? standard_->get_accValue(child, value) : S_FALSE;
        std::wstring text;
        if (!controlValue(control, text)) return DISP_E_MEMBERNOTFOUND;
        const HRESULT answered = answerText(text, value);
        // A field with no text makes answerText return S_FALSE with a null BSTR, and turning that
        // into S_OK reports an empty value instead of no value.
        return answered == S_FALSE ? S_OK : answered;  // an empty field has the empty value
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (!description) return E_POINTER;
        *description = nullptr;
        CControlUI* control = nullptr;
        const HRESULT hr = resolve(child, control);
        // Descriptions are never supplied, but the id is still checked, so an invalid child fails
        // rather than getting S_FALSE.
        return FAILED(hr) ? hr : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        ::VariantInit(role);
        CControlUI* control = nullptr;
        const HRESULT hr = resolve(child, control);
        if (FAILED(hr)) return hr;
        // The client area reports ROLE_SYSTEM_CLIENT itself. A resolved control always has a
        // nonzero role because it came from the AccessibleControls list.
        setChild(role, static_cast<LONG>(control ? AccessibleRole(control) : ROLE_SYSTEM_CLIENT));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) return E_POINTER;
        ::VariantInit(state);
        CControlUI* control = nullptr;
        const HRESULT hr = resolve(child, control);
        if (FAILED(hr)) return hr;
        if (!control) {
            if (standard_) return standard_->get_accState(child, state);
            // With no standard object, the client area counts as focused when this window has
            // keyboard focus.
            setChild(state, ::GetFocus() == window_ ? STATE_SYSTEM_FOCUSED : 0);
            return S_OK;
        }
        setChild(state, static_cast<LONG>(stateOf(control)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
        if (!help) return E_POINTER;
        *help = nullptr;
        // Help, help topics and shortcuts are never supplied, but a detached object still reports
        // CO_E_OBJNOTCONNECTED.
        return manager_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
        if (!file || !topic) return E_POINTER;
        *file = nullptr;
        *topic = 0;
        return manager_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
        if (!shortcut) return E_POINTER;
        *shortcut = nullptr;
        return manager_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        if (!focus) return E_POINTER;
        ::VariantInit(focus);
        if (!manager_) return CO_E_OBJNOTCONNECTED;
        // When another window has the keyboard focus, S_FALSE with VT_EMPTY means that nothing in
        // this object has focus.
        if (::GetFocus() != window_) return S_FALSE;
        CControlUI* focused = manager_->GetActiveFocus();
        const LONG id = focused ? childIdOf(manager_->GetRoot(), focused) : 0;
        // A focused control without a role (id 0) falls back to CHILDID_SELF, so the client area
        // is reported as focused.
        setChild(focus, id > 0 ? id : CHILDID_SELF);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        if (!selection) return E_POINTER;
        ::VariantInit(selection);
        return manager_ ? S_FALSE : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        if (!action) return E_POINTER;
        *action = nullptr;
        CControlUI* control = nullptr;
        const HRESULT hr = resolve(child, control);
        if (FAILED(hr)) return hr;
        if (!control) return standard_ ? standard_->get_accDefaultAction(child, action) : S_FALSE;
        // The option's action text depends on whether it is selected. Options are tested before
        // buttons, in the same order as AccessibleRole.
        if (const auto* option = dynamic_cast<const COptionUI*>(control))
            return answerText(option->IsSelected() ? L"取消选中" : L"选中", action);
        if (dynamic_cast<const CButtonUI*>(control)) return answerText(L"按下", action);
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        CControlUI* control = nullptr;
        const HRESULT hr = resolve(child, control);
        if (FAILED(hr)) return hr;
        if (!control) return standard_ ? standard_->accSelect(flags, child) : S_FALSE;
        // Only SELFLAG_TAKEFOCUS is honoured, and only for controls that CanTakeFocus accepts;
        // every other request gets S_FALSE. manager_ is non-null here because resolve succeeded.
        if (!(flags & SELFLAG_TAKEFOCUS) || !CanTakeFocus(control)) return S_FALSE;
        manager_->SetFocus(control);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        if (!left || !top || !width || !height) return E_POINTER;
        *left = *top = *width = *height = 0;
        CControlUI* control = nullptr;
        const HRESULT hr = resolve(child, control);
        if (FAILED(hr)) return hr;
        if (!control) {
            if (standard_) return standard_->accLocation(left, top, width, height, child);
            // Fallback with no standard object: the client rectangle is mapped to screen
            // coordinates, and MapWindowPoints converts the RECT's two corners as a pair of
            // POINTs.
            RECT client;
            ::GetClientRect(window_, &client);
            ::MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
            *left = client.left;
            *top = client.top;
            *width = client.right - client.left;
            *height = client.bottom - client.top;
            return S_OK;
        }
        // Control positions are in layout units, so ToDevice scales them to device pixels before
        // they are mapped to the screen.
        RECT rc = manager_->ToDevice(control->GetPos());
        ::MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&rc), 2);
        *left = rc.left;
        *top = rc.top;
        *width = rc.right - rc.left;
        *height = rc.bottom - rc.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (!end) return E_POINTER;
        ::VariantInit(end);
        CControlUI* control = nullptr;
        const HRESULT hr = resolve(start, control);
        if (FAILED(hr)) return hr;
        const long count = static_cast<long>(controls().size());
        if (!control) {
            // From the client area, only first child and last child are answered here, as ids 1
            // and count; an empty list gives S_FALSE. Other directions go to the standard object.
            if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
                if (count == 0) return S_FALSE;
                setChild(end, direction == NAVDIR_FIRSTCHILD ? 1 : count);
                return S_OK;
            }
            return standard_ ? standard_->accNavigate(direction, start, end) : S_FALSE;
        }
        // start.lVal is a valid id because resolve succeeded, and siblings are the neighbouring
        // ids in layout order. With 5 controls, NEXT from 3 gives 4, while NEXT from 5 and
        // PREVIOUS from 1 give S_FALSE.
        const LONG id = start.lVal;
        if (direction == NAVDIR_NEXT && id < count) {
            setChild(end, id + 1);
            return S_OK;
        }
        if (direction == NAVDIR_PREVIOUS && id > 1) {
            setChild(end, id - 1);
            return S_OK;
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        if (!child) return E_POINTER;
        ::VariantInit(child);
        if (!manager_) return CO_E_OBJNOTCONNECTED;
        POINT pt = {x, y};
        ::ScreenToClient(window_, &pt);
        RECT client;
        ::GetClientRect(window_, &client);
        // The screen point is converted to client coordinates, and a point outside the client
        // rectangle gets S_FALSE because it is not in this object.
        if (!::PtInRect(&client, pt)) return S_FALSE;
        CControlUI* root = manager_->GetRoot();
        // FindControl takes layout coordinates. Walking up the parents finds the nearest ancestor
        // that has a role, so a point on a child without a role reports its nearest ancestor that
        // has one. If no ancestor has a role, the client area itself is reported.
        for (CControlUI* hit = manager_->FindControl(manager_->ToLayout(pt)); hit; hit = hit->GetParent()) {
            if (AccessibleRole(hit) == 0) continue;
            setChild(child, childIdOf(root, hit));
            return S_OK;
        }
        setChild(child, CHILDID_SELF);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        CControlUI* control = nullptr;
        const HRESULT hr = resolve(child, control);
        if (FAILED(hr)) return hr;
        if (!control) return standard_ ? standard_->accDoDefaultAction(child) : DISP_E_MEMBERNOTFOUND;
        if (!dynamic_cast<CButtonUI*>(control)) return DISP_E_MEMBERNOTFOUND;
        // Hidden or disabled buttons fail at once, and CarryOutAccessibleAction checks both again
        // when the posted message arrives.
        if (!control->IsShown() || !control->IsEnabled()) return E_FAIL;
        // After this call returns: the press may open a modal dialog or close the window.
        ::PostMessageW(window_, AccessibleActionMessage(), static_cast<WPARAM>(child.lVal), 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    ~ClientObject() = default;

    std::vector<CControlUI*> controls() const {
        // After Detach this is an empty list.
        return manager_ ? AccessibleControls(manager_->GetRoot()) : std::vector<CControlUI*>();
    }

    // control: null for the client area itself (CHILDID_SELF).
    HRESULT resolve(const VARIANT& child, CControlUI*& control) const {
        // control is cleared before any early return, so callers never act on a pointer left over
        // from earlier.
        control = nullptr;
        if (!manager_) return CO_E_OBJNOTCONNECTED;
        // Only VT_I4 child ids are accepted; any other VARIANT type gets E_INVALIDARG.
        if (child.vt != VT_I4) return E_INVALIDARG;
        if (child.lVal == CHILDID_SELF) return S_OK;
        control = controlOf(manager_->GetRoot(), child.lVal);
        return control ? S_OK : E_INVALIDARG;
    }

    DWORD stateOf(CControlUI* control) const {
        DWORD state = 0;
        if (!control->IsShown()) state |= STATE_SYSTEM_INVISIBLE;
        if (!control->IsEnabled()) state |= STATE_SYSTEM_UNAVAILABLE;
        if (control->WantsFocus()) state |= STATE_SYSTEM_FOCUSABLE;
        // Focused needs both conditions: the control is the manager's active focus, and this
        // window has the system keyboard focus.
        if (control == manager_->GetActiveFocus() && ::GetFocus() == window_) state |= STATE_SYSTEM_FOCUSED;
        if (const auto* option = dynamic_cast<const COptionUI*>(control)) {
            if (option->IsSelected()) state |= STATE_SYSTEM_CHECKED;
        } else if (dynamic_cast<const CButtonUI*>(control)) {
            // A button is the default when its name equals the manager's default button name.
            if (control->GetName() == manager_->GetDefaultButton().c_str()) state |= STATE_SYSTEM_DEFAULT;
        } else if (!dynamic_cast<const CProgressUI*>(control)) {
            // Every control that is not an option, a button or a progress bar gets this bit, edit
            // fields and rich-edit views included.
            state |= STATE_SYSTEM_READONLY;  // labels, and the fields the user cannot type into
        }
        return state;
    }

    // Starts at 1 for the reference held by WindowAccessibility, which its destructor releases.
    LONG references_ = 1;
    // Null after Detach. Each method checks it before use, either directly or through resolve.
    CPaintManagerUI* manager_;
    HWND window_;
    // An owned reference, released in Detach.
    IAccessible* standard_ = nullptr;
};

WindowAccessibility::WindowAccessibility(CPaintManagerUI& manager) : object_(new ClientObject(manager)) {}

WindowAccessibility::~WindowAccessibility() {
    // Detach comes before Release, so clients that still hold references keep a live object that
    // answers CO_E_OBJNOTCONNECTED.
    object_->Detach();
    object_->Release();
}

LRESULT WindowAccessibility::Answer(WPARAM wParam) {
    if (!oleacc().lresultFromObject) return 0;
    // LresultFromObject takes its own reference for the client, so object_ keeps the owner's
    // reference.
    const LRESULT result = oleacc().lresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(object_));
    // A negative result is an error HRESULT, so only positive results are returned; anything else
    // becomes 0 and the window falls back to DefWindowProc.
    return result > 0 ? result : 0;
}

}  // namespace uifw
