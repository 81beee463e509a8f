// lumora_unpack [--expect <file>] <archive> <destination>: unpacks one archive
// the way the installer does and checks the progress messages it posts.
// With --expect, the archive must equal <file>, mapped into memory as the
// installer's own resources are (the temporary-archive check).
// lumora_unpack --time-check <file> <archive> only times that check: it
// prints "check <ms> ms" (best of three) and whether the two are equal.
// Otherwise it prints
// "entries <N> result <code> messages <ok|wrong>" and exits with 0 only when
// the result is 0 and the messages ran 0..N-1, each with LPARAM N.
// Used by the comparison with `7z x` and by the benchmark.
#include <windows.h>

#include <cstdio>
#include <string>

#include "engine/archive_extraction.h"
#include "engine/sevenzip_archive.h"
#include "support/unique_resource.h"

namespace {
// A read-only view of a whole file; empty when it cannot be mapped.
struct MappedFile {
    lumora::UniqueHandle file, mapping;
    const void* view = nullptr;
    size_t size = 0;
    explicit MappedFile(const wchar_t* path) {
        file.reset(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file) return;
        size = ::GetFileSize(file.get(), nullptr);
        mapping.reset(::CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (mapping) view = ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
    }
    ~MappedFile() {
        if (view) ::UnmapViewOfFile(view);
    }
};
}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"--time-check") {
        MappedFile expected(argv[2]);
        lumora::SevenZipArchive archive;
        if (!expected.view || archive.openFile(argv[3]) != 0) return 1;
        LARGE_INTEGER frequency, before, after;
        ::QueryPerformanceFrequency(&frequency);
        double best = 1e9;
        bool equal = false;
        for (int run = 0; run < 3; ++run) {
            ::QueryPerformanceCounter(&before);
            equal = archive.contentEquals(expected.view, expected.size);
            ::QueryPerformanceCounter(&after);
            double ms = double(after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart;
            if (ms < best) best = ms;
        }
        std::printf("check %.1f ms %s\n", best, equal ? "equal" : "different");
        return equal ? 0 : 1;
    }
    const wchar_t* expectPath = nullptr;
    if (argc == 5 && std::wstring(argv[1]) == L"--expect") {
        expectPath = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumora_unpack [--expect <file>] <archive> <destination>\n");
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
    int result;
    if (expectPath) {
        MappedFile expected(expectPath);
        lumora::PayloadView view{expected.view, expected.size};
        result = lumora::unzip_7z_file(argv[1], argv[2], sink, kMessage, &view);
    } else {
        result = lumora::unzip_7z_file(argv[1], argv[2], sink, kMessage);
    }
    drain();
    ordered = ordered && (expected == 0 || static_cast<long>(expected) == count);
    std::printf("entries %lu result %d messages %s\n", expected, result, ordered ? "ok" : "wrong");
    ::DestroyWindow(sink);
    return result == 0 && ordered ? 0 : 1;
}
