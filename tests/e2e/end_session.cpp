// end_session: what Windows sends the installer's window when the user shuts
// down and then chooses to shut down anyway: WM_QUERYENDSESSION, and
// WM_ENDSESSION with TRUE (the session ends; Windows ends the process once
// the message has returned). Wine's own end of session sends FALSE after a
// refusal, so the tests send these themselves. Prints the answer to the
// query and "ended" once WM_ENDSESSION has returned; exit code 1 when the
// window is not found.
#include <windows.h>

#include <cstdio>

int wmain() {
    HWND window = ::FindWindowW(L"LumoraInstall", nullptr);
    if (!window) {
        std::printf("no window\n");
        return 1;
    }
    DWORD_PTR answer = 0;
    ::SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 10000, &answer);
    std::printf("query %lu\n", static_cast<unsigned long>(answer));
    ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 120000, &answer);
    std::printf("ended\n");
    return 0;
}
