// lumora_unpack <archive> <destination>: unpacks one archive the way the
// installer does and checks the progress messages it posts. Prints
// "entries <N> result <code> messages <ok|wrong>" and exits with 0 only when
// the result is 0 and the messages ran 0..N-1, each with LPARAM N.
// Used by the comparison with `7z x` and by the benchmark.
#include <windows.h>

#include <cstdio>
#include <string>

#include "engine/archive_extraction.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumora_unpack <archive> <destination>\n");
        return 2;
    }
    constexpr UINT kMessage = WM_USER + 2000;
    HWND sink = ::CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

    // Drain the queue as the window would, so it never fills up.
    unsigned long expected = 0;
    long count = -1;
    bool ordered = true;
    auto drain = [&] {
        MSG message;
        while (::PeekMessageW(&message, sink, kMessage, kMessage, PM_REMOVE)) {
            ordered = ordered && message.wParam == expected && (count < 0 || message.lParam == count);
            count = static_cast<long>(message.lParam);
            ++expected;
        }
    };
    int result = lumora::unzip_7z_file(argv[1], argv[2], sink, kMessage);
    drain();
    ordered = ordered && (expected == 0 || static_cast<long>(expected) == count);
    std::printf("entries %lu result %d messages %s\n", expected, result, ordered ? "ok" : "wrong");
    ::DestroyWindow(sink);
    return result == 0 && ordered ? 0 : 1;
}
