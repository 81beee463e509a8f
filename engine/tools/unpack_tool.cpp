// lumora_unpack <archive> <destination> [<archive> <destination>...]: unpacks
// each archive the way the installer does (the file mapped into memory, as
// the installer's own resources are) and checks the progress messages it
// posts. Prints "entries <N> result <code> messages <ok|wrong>" per archive
// and exits with 0 only when every result is 0 and the messages ran 0..N-1,
// each with LPARAM N. Used by the comparison with `7z x` and by the
// benchmark.
//
// lumora_unpack --decode-only ...: the same, with an output that writes
// nothing (what decoding and hand-over cost alone).
// lumora_unpack --profile ...: the same, and prints the time spent in the
// output's calls (writing) against the whole extraction.
// lumora_unpack --transaction ...: the same through the installer's install
// transaction (install_transaction.h), committed after each archive; may
// come before --profile.
//
// lumora_unpack --time-temp-copy <archive>...: what the temporary archive
// copies the installer no longer makes would cost here: for each archive,
// twice a heap copy written to a file in the temporary folder and read back
// whole, then deleted. Prints "temporary copy <ms> ms".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/archive_extraction.h"
#include "engine/install_transaction.h"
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

// Takes every entry and writes nothing.
class NoOutput : public lumora::EntryOutput {
public:
    lumora::OutputResult createFolder(const wchar_t*) override { return {}; }
    lumora::OutputResult writeFile(const lumora::OutputFile&) override { return {}; }
};

double microseconds() {
    LARGE_INTEGER frequency, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    return double(now.QuadPart) * 1e6 / frequency.QuadPart;
}

// An output, timed.
class TimedOutput : public lumora::EntryOutput {
public:
    lumora::EntryOutput* inner = &plain_;

    lumora::OutputResult createFolder(const wchar_t* path) override {
        const double start = microseconds();
        lumora::OutputResult result = inner->createFolder(path);
        folders += microseconds() - start;
        return result;
    }
    lumora::OutputResult writeFile(const lumora::OutputFile& file) override {
        const double start = microseconds();
        lumora::OutputResult result = inner->writeFile(file);
        files += microseconds() - start;
        ++count;
        return result;
    }
    double folders = 0, files = 0;
    int count = 0;

private:
    lumora::PlainEntryOutput plain_;
};

double milliseconds(const LARGE_INTEGER& from) {
    LARGE_INTEGER frequency, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    return double(now.QuadPart - from.QuadPart) * 1000 / frequency.QuadPart;
}

int timeTemporaryCopy(int count, wchar_t** archives) {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring path = std::wstring(temp) + L"lumora-copy-bench.7z";
    std::vector<char> chunk(size_t(1) << 20);
    LARGE_INTEGER start;
    ::QueryPerformanceCounter(&start);
    for (int a = 0; a < count; ++a) {
        MappedFile archive(archives[a]);
        if (!archive.view) return 1;
        for (int pass = 0; pass < 2; ++pass) {
            void* copy = std::malloc(archive.size);
            if (!copy) return 1;
            std::memcpy(copy, archive.view, archive.size);
            {
                lumora::UniqueHandle out(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                       FILE_ATTRIBUTE_NORMAL, nullptr));
                DWORD written = 0;
                if (!out || !::WriteFile(out.get(), copy, static_cast<DWORD>(archive.size), &written, nullptr))
                    return 1;
            }
            std::free(copy);
            lumora::UniqueHandle in(
                ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            DWORD got = 0;
            while (in && ::ReadFile(in.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got) {
            }
        }
        ::DeleteFileW(path.c_str());
    }
    std::printf("temporary copy %.0f ms\n", milliseconds(start));
    return 0;
}

// Unpacks one archive; prints its line. True when all went well.
bool unpackOne(const wchar_t* archivePath, const wchar_t* destination, const lumora::UnzipOptions& options,
               TimedOutput* timed) {
    MappedFile archive(archivePath);
    if (!archive.view) {
        std::fprintf(stderr, "cannot map the archive\n");
        return false;
    }
    constexpr UINT kMessage = WM_USER + 2000;
    HWND sink = ::CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const double started = microseconds();
    const int result = lumora::unzip_7z_file({archive.view, archive.size}, destination, sink, kMessage, options);
    const double elapsed = microseconds() - started;

    unsigned long expected = 0;
    long count = -1;
    bool ordered = true;
    MSG message;
    while (::PeekMessageW(&message, sink, kMessage, kMessage, PM_REMOVE)) {
        ordered = ordered && message.wParam == expected && (count < 0 || message.lParam == count);
        count = static_cast<long>(message.lParam);
        ++expected;
    }
    ordered = ordered && (expected == 0 || static_cast<long>(expected) == count);
    std::printf("entries %lu result %d messages %s\n", expected, result, ordered ? "ok" : "wrong");
    if (timed) {
        std::printf("extraction %.0f ms; in the output: files %.0f ms (%d, %.0f us each), folders %.0f ms\n",
                    elapsed / 1000, timed->files / 1000, timed->count, timed->files / (timed->count ? timed->count : 1),
                    timed->folders / 1000);
        timed->folders = timed->files = 0;
        timed->count = 0;
    }
    ::DestroyWindow(sink);
    return result == 0 && ordered;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wstring(argv[1]) == L"--time-temp-copy") return timeTemporaryCopy(argc - 2, argv + 2);
    NoOutput noOutput;
    TimedOutput timedOutput;
    lumora::UnzipOptions options;
    bool transaction = false;
    if (argc > 1 && std::wstring(argv[1]) == L"--transaction") {
        transaction = true;
        ++argv;
        --argc;
    }
    if (argc > 1 && std::wstring(argv[1]) == L"--decode-only") options.output = &noOutput;
    if (argc > 1 && std::wstring(argv[1]) == L"--profile") options.output = &timedOutput;
    if (options.output) {
        ++argv;
        --argc;
    }
    if (argc < 3 || argc % 2 != 1 || (transaction && options.output == &noOutput)) {
        std::fprintf(stderr,
                     "usage: lumora_unpack [--transaction] [--decode-only|--profile] <archive> <destination>...\n");
        return 2;
    }
    bool good = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        lumora::InstallTransaction installTransaction(argv[i + 1]);
        if (transaction) {
            if (options.output == &timedOutput)
                timedOutput.inner = &installTransaction;
            else
                options.output = &installTransaction;
        }
        good =
            unpackOne(argv[i], argv[i + 1], options, options.output == &timedOutput ? &timedOutput : nullptr) && good;
        if (transaction) {
            good = installTransaction.commit() && good;
            if (options.output == &installTransaction) options.output = nullptr;
            timedOutput.inner = nullptr;
        }
    }
    return good ? 0 : 1;
}
