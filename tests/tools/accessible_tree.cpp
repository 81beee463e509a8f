// Prints what a screen reader sees of the installer's window: the client
// area's accessible object (AccessibleObjectFromWindow, as screen readers
// get it, across processes) and each of its children, one line each, UTF-8:
//
//   child <id> <role> <states> <left>,<top>,<width>,<height> <name> <value>
//   focus <id>                      (0: the client area; none: no focus here)
//
// fields separated by tabs; roles and states as lower-case words
// (pushbutton, checkbutton, text, statictext, progressbar, graphic;
// focused, focusable, checked, unavailable, invisible, readonly, default).
//
//   accessible_tree.exe [window class]    (default "LumoraInstall"; waits up to 20 s for it)
// Exit code 0 when the tree was read, 1 when the window or its object was not found.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring text(HRESULT hr, BSTR value) {
    std::wstring result = SUCCEEDED(hr) && value ? std::wstring(value, ::SysStringLen(value)) : std::wstring();
    ::SysFreeString(value);
    // One line per element.
    for (wchar_t& c : result) {
        if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
    }
    return result;
}

const char* roleWord(LONG role) {
    switch (role) {
        case ROLE_SYSTEM_PUSHBUTTON:
            return "pushbutton";
        case ROLE_SYSTEM_CHECKBUTTON:
            return "checkbutton";
        case ROLE_SYSTEM_TEXT:
            return "text";
        case ROLE_SYSTEM_STATICTEXT:
            return "statictext";
        case ROLE_SYSTEM_PROGRESSBAR:
            return "progressbar";
        case ROLE_SYSTEM_GRAPHIC:
            return "graphic";
        case ROLE_SYSTEM_CLIENT:
            return "client";
        default:
            return "other";
    }
}

std::string stateWords(LONG state) {
    static const struct {
        LONG flag;
        const char* word;
    } words[] = {{STATE_SYSTEM_FOCUSED, "focused"},     {STATE_SYSTEM_FOCUSABLE, "focusable"},
                 {STATE_SYSTEM_CHECKED, "checked"},     {STATE_SYSTEM_UNAVAILABLE, "unavailable"},
                 {STATE_SYSTEM_INVISIBLE, "invisible"}, {STATE_SYSTEM_READONLY, "readonly"},
                 {STATE_SYSTEM_DEFAULT, "default"}};
    std::string out;
    for (const auto& w : words) {
        if (state & w.flag) out += std::string(out.empty() ? "" : ",") + w.word;
    }
    return out.empty() ? "-" : out;
}

VARIANT childId(LONG id) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* windowClass = argc > 1 ? argv[1] : L"LumoraInstall";
    ::CoInitialize(nullptr);
    HWND window = nullptr;
    for (int i = 0; i < 200 && !window; ++i) {
        window = ::FindWindowW(windowClass, nullptr);
        if (!window) ::Sleep(100);
    }
    if (!window) {
        std::fprintf(stderr, "no window of class %ls\n", windowClass);
        return 1;
    }
    IAccessible* client = nullptr;
    const HRESULT hr =
        ::AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&client));
    if (FAILED(hr) || !client) {
        std::fprintf(stderr, "AccessibleObjectFromWindow failed: 0x%08lx\n", static_cast<unsigned long>(hr));
        return 1;
    }
    long count = 0;
    client->get_accChildCount(&count);
    for (LONG id = 1; id <= count; ++id) {
        const VARIANT child = childId(id);
        VARIANT role, state;
        ::VariantInit(&role);
        ::VariantInit(&state);
        client->get_accRole(child, &role);
        client->get_accState(child, &state);
        long left = 0, top = 0, width = 0, height = 0;
        client->accLocation(&left, &top, &width, &height, child);
        BSTR name = nullptr, value = nullptr;
        const HRESULT named = client->get_accName(child, &name);
        const HRESULT valued = client->get_accValue(child, &value);
        std::printf("child\t%ld\t%s\t%s\t%ld,%ld,%ld,%ld\t%s\t%s\n", static_cast<long>(id),
                    roleWord(role.vt == VT_I4 ? role.lVal : 0), stateWords(state.vt == VT_I4 ? state.lVal : 0).c_str(),
                    left, top, width, height, utf8(text(named, name)).c_str(), utf8(text(valued, value)).c_str());
    }
    VARIANT focus;
    ::VariantInit(&focus);
    if (client->get_accFocus(&focus) == S_OK && focus.vt == VT_I4)
        std::printf("focus\t%ld\n", static_cast<long>(focus.lVal));
    else
        std::printf("focus\tnone\n");
    std::fflush(stdout);
    client->Release();
    ::CoUninitialize();
    return 0;
}
