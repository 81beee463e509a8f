// file_ops <folder> [count]: what one file-system call costs here, per file,
// for the calls an install makes per entry (not a test; for the benchmark).
// In <folder>, for `count` files (default 2000) of 2 KB each, 50 to a
// subfolder (as an install spreads them), times:
//   create new           CreateFileW (CREATE_ALWAYS) of a new name, WriteFile,
//                        CloseHandle
//   create, attributes   the same, FILE_ATTRIBUTE_READONLY given to CreateFileW
//   replace              the same over an existing file
//   set attributes       SetFileAttributesW on a closed file
//   create folder again  CreateDirectoryW of a folder that exists
//   rename over a file   MoveFileExW(MOVEFILE_REPLACE_EXISTING) onto a file
//   rename aside         MoveFileExW of a file into another folder
//   post message         PostMessageW to a window of this thread
//   journal record       WriteFile of one install-journal line (about 60
//                        bytes) to an open file, as the transaction appends it
//   journal, batches     the same lines written 64 to a WriteFile
// Prints one line per call: "<name>: <microseconds per file> us".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    ::QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1e6 / frequency.QuadPart;
}

template <typename Step>
void timeIt(const char* name, int count, Step step) {
    const double start = now();
    for (int i = 0; i < count; ++i) step(i);
    std::printf("%-20s %8.1f us\n", name, (now() - start) / count);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: file_ops <folder> [count]\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    const int count = argc > 2 ? _wtoi(argv[2]) : 2000;
    ::CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < count; i += 50) {
        ::CreateDirectoryW((folder + L"\\" + std::to_wstring(i / 50)).c_str(), nullptr);
        ::CreateDirectoryW((folder + L"\\aside" + std::to_wstring(i / 50)).c_str(), nullptr);
    }
    std::vector<char> bytes(2048, 'x');
    auto name = [&](const wchar_t* prefix, int i) {
        return folder + L"\\" + std::to_wstring(i / 50) + L"\\" + prefix + std::to_wstring(i) + L".bin";
    };
    auto write = [&](const std::wstring& path, DWORD attributes) {
        HANDLE file =
            ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, attributes, nullptr);
        DWORD written = 0;
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        ::CloseHandle(file);
    };

    timeIt("create new", count, [&](int i) { write(name(L"a", i), FILE_ATTRIBUTE_NORMAL); });
    timeIt("create, attributes", count, [&](int i) { write(name(L"r", i), FILE_ATTRIBUTE_READONLY); });
    timeIt("replace", count, [&](int i) { write(name(L"a", i), FILE_ATTRIBUTE_NORMAL); });
    timeIt("set attributes", count,
           [&](int i) { ::SetFileAttributesW(name(L"a", i).c_str(), FILE_ATTRIBUTE_ARCHIVE); });
    for (int i = 0; i < count; ++i) write(name(L"b", i), FILE_ATTRIBUTE_NORMAL);
    timeIt("create folder again", count, [&](int) { ::CreateDirectoryW(folder.c_str(), nullptr); });
    timeIt("rename over a file", count,
           [&](int i) { ::MoveFileExW(name(L"b", i).c_str(), name(L"a", i).c_str(), MOVEFILE_REPLACE_EXISTING); });
    timeIt("rename aside", count, [&](int i) {
        ::MoveFileExW(name(L"a", i).c_str(),
                      (folder + L"\\aside" + std::to_wstring(i / 50) + L"\\" + std::to_wstring(i)).c_str(), 0);
    });
    {
        const std::string line = "1234abcd N client\\res\\images\\some_file_name_123.png\n";
        const std::string batch = [&] {
            std::string lines;
            for (int k = 0; k < 64; ++k) lines += line;
            return lines;
        }();
        for (int batched = 0; batched < 2; ++batched) {
            const std::wstring path = folder + L"\\journal";
            ::DeleteFileW(path.c_str());
            HANDLE journal =
                ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
            DWORD written = 0;
            if (batched)
                timeIt("journal, batches", count, [&](int i) {
                    if (i % 64 == 0) ::WriteFile(journal, batch.data(), DWORD(batch.size()), &written, nullptr);
                });
            else
                timeIt("journal record", count,
                       [&](int) { ::WriteFile(journal, line.data(), DWORD(line.size()), &written, nullptr); });
            ::CloseHandle(journal);
            ::DeleteFileW(path.c_str());
        }
    }
    HWND window = ::CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    timeIt("post message", count, [&](int i) { ::PostMessageW(window, WM_USER + 1, i, count); });
    MSG message;
    while (::PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
    }
    ::DestroyWindow(window);
    return 0;
}
