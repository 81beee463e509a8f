// The start-up benchmark's reference: a plain Win32 window that paints once
// (a white background) and ends — or, with --stay, stays open. bench/startup.sh
// compares the skinned window's time to first paint with this one's.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

bool g_stay = false;

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only the first WM_PAINT prints the marker and posts the close; later repaints, such as with
    // --stay, just fill white again.
    static bool painted = false;
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(hwnd, &ps);
            ::FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
            ::EndPaint(hwnd, &ps);
            if (!painted) {
                painted = true;
                ::GdiFlush();
                std::printf("first paint\n");
                std::fflush(stdout);
                // Posted, not sent, so WM_CLOSE is handled after this paint returns; its default
                // handling destroys the window, and WM_DESTROY then ends the loop.
                if (!g_stay) ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
            }
            return 0;
        }
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
    // A substring test: any argument containing --stay sets the flag, and a null command line
    // leaves it false.
    g_stay = arguments && std::wcsstr(arguments, L"--stay");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"EmptyWindow";
    if (!::RegisterClassExW(&wc)) return 1;
    HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"Empty", WS_POPUP | WS_MINIMIZEBOX, 100, 100, 600, 380, nullptr,
                                  nullptr, instance, nullptr);
    if (!hwnd) return 1;
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on failure, and either one ends the loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}
