// installer_messages close|end-session [file]: messages another program, or
// Windows, sends the installer's window (class "LumoraInstall"), each sent
// (not posted), so they are handled before the window's queued messages.
// With a file named, waits (up to two minutes) for the window and that file
// to exist first, and sends at once: a moment in the install is hit more
// closely than by starting this program then.
//
//   close        WM_CLOSE, as another program closing the window would.
//   end-session  what Windows sends when the user shuts down and then
//                chooses to shut down anyway: WM_QUERYENDSESSION, then
//                WM_ENDSESSION with TRUE (the session ends; Windows ends the
//                process once the message has returned). Wine's own end of
//                session sends FALSE after a refusal.
//
// Prints the answers ("closed"; "query <answer> ended"); exit code 1 when
// the window is not found or the argument is unknown.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
    HWND window = ::FindWindowW(L"LumoraInstall", nullptr);
    if (argc == 3) {
        for (int waited = 0; waited < 120000; waited += 1) {
            window = ::FindWindowW(L"LumoraInstall", nullptr);
            if (window && ::GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES) break;
            ::Sleep(1);
        }
    }
    if (!window || argc < 2 || argc > 3) {
        std::printf("no window\n");
        return 1;
    }
    DWORD_PTR answer = 0;
    if (std::wcscmp(argv[1], L"close") == 0) {
        ::SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 60000, &answer);
        std::printf("closed\n");
        return 0;
    }
    if (std::wcscmp(argv[1], L"end-session") == 0) {
        ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &answer);
        std::printf("query %lu\n", static_cast<unsigned long>(answer));
        ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 120000, &answer);
        std::printf("ended\n");
        return 0;
    }
    return 1;
}
