// install_driver <install folder> [wait ms]: runs the install worker
// unattended, the way the installer's window does in update mode (display
// requests carried out in order on this thread), for the benchmark. The
// worker is released after `wait ms` (default 0), as the window releases it
// after widening its bar or when the user starts the install: what the worker
// decodes meanwhile shows as a shorter time from the release to the end.
// The payload archives are this program's own INSTALLSOFT resources. Prints
// the phase times (from the release) and "installed" or "failed".
#include <windows.h>
#include <process.h>

#include <cstdio>

#include "engine/install_worker.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: install_driver <install folder> [wait ms]\n");
        return 2;
    }
    const DWORD wait = argc == 3 ? static_cast<DWORD>(_wtoi(argv[2])) : 0;
    lumora::InstallContext context(/*update=*/true);
    context.installDir = argv[1];
    context.window = ::CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    context.installGoEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE worker =
        reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, lumora::InstallWorkerProc, &context, 0, nullptr));
    ::Sleep(wait);
    ::SetEvent(context.installGoEvent);

    // Phase times (ms since the release), printed for the benchmark.
    LARGE_INTEGER frequency, started, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&started);
    auto elapsed = [&] {
        ::QueryPerformanceCounter(&now);
        return static_cast<long>((now.QuadPart - started.QuadPart) * 1000 / frequency.QuadPart);
    };
    long released = -1, firstSite = -1, firstClient = -1, lastClient = -1;

    bool completed = false;
    for (;;) {
        DWORD woke = ::MsgWaitForMultipleObjects(1, &worker, FALSE, INFINITE, QS_ALLPOSTMESSAGE);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            lumora::DisplayRequest request;
            if (message.message == lumora::MSG_DISPLAY_REQUEST && context.display.pop(request)) {
                if (request.kind == lumora::DisplayRequest::Kind::StartTimer && released < 0) released = elapsed();
                if (request.kind == lumora::DisplayRequest::Kind::ShowPercent && request.value == 100) completed = true;
            }
            if (message.message == lumora::MSG_SITE_ENTRY && firstSite < 0) firstSite = elapsed();
            if (message.message == lumora::MSG_CLIENT_ENTRY) {
                if (firstClient < 0) firstClient = elapsed();
                lastClient = elapsed();
            }
        }
        if (woke == WAIT_OBJECT_0) break;
    }
    std::printf(
        "phases (ms): progress started %ld, first site entry %ld, first client entry %ld, last client entry %ld, "
        "end %ld\n",
        released, firstSite, firstClient, lastClient, elapsed());
    ::CloseHandle(worker);
    ::CloseHandle(context.installGoEvent);
    ::DestroyWindow(context.window);
    std::printf(completed ? "installed\n" : "failed\n");
    return completed ? 0 : 1;
}
