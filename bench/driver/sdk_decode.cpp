// sdk_decode <archive>...: the LZMA SDK's own 7z decoding loop, as its sample
// program drives it (file stream, look-ahead reader, SzArEx_Extract with the
// solid-block cache, CRCs checked), writing nothing. The benchmark's
// reference for what decoding alone costs on one thread in this Wine.
// Prints "<files> files, <bytes> bytes" per archive; exit 1 on a decoder error.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
#include "7z.h"
#include "7zCrc.h"
#include "7zFile.h"
}

namespace {
void* heapAlloc(ISzAllocPtr, size_t size) {
    return size ? std::malloc(size) : nullptr;
}
void heapFree(ISzAllocPtr, void* address) {
    std::free(address);
}
const ISzAlloc kHeap = {heapAlloc, heapFree};

int decode(const wchar_t* path) {
    CFileInStream file;
    CLookToRead2 look;
    FileInStream_CreateVTable(&file);
    File_Construct(&file.file);
    file.wres = 0;
    if (InFile_OpenW(&file.file, path) != 0) return 1;
    static Byte buffer[1 << 18];
    LookToRead2_CreateVTable(&look, False);
    look.buf = buffer;
    look.bufSize = sizeof buffer;
    look.realStream = &file.vt;
    LookToRead2_INIT(&look);

    CSzArEx db;
    SzArEx_Init(&db);
    SRes result = SzArEx_Open(&db, &look.vt, &kHeap, &kHeap);
    UInt32 block = 0xFFFFFFFF;
    Byte* out = nullptr;
    size_t outSize = 0;
    unsigned long long bytes = 0;
    UInt32 files = 0;
    for (UInt32 i = 0; result == SZ_OK && i < db.NumFiles; ++i) {
        if (SzArEx_IsDir(&db, i) || db.FileToFolder[i] == static_cast<UInt32>(-1)) continue;
        size_t offset = 0, processed = 0;
        result = SzArEx_Extract(&db, &look.vt, i, &block, &out, &outSize, &offset, &processed, &kHeap, &kHeap);
        bytes += processed;
        ++files;
    }
    std::free(out);
    SzArEx_Free(&db, &kHeap);
    File_Close(&file.file);
    std::printf("%lu files, %llu bytes, result %d\n", static_cast<unsigned long>(files), bytes, result);
    return result == SZ_OK ? 0 : 1;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
    CrcGenerateTable();
    int failed = 0;
    for (int i = 1; i < argc; ++i) failed |= decode(argv[i]);
    return failed;
}
