#include "engine/sevenzip_archive.h"

#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include "7z.h"
#include "7zCrc.h"
#include "7zFile.h"
}

namespace lumora {

namespace {

void* heapAlloc(ISzAllocPtr, size_t size) {
    return size ? std::malloc(size) : nullptr;
}
void heapFree(ISzAllocPtr, void* address) {
    std::free(address);
}
const ISzAlloc kHeap = {heapAlloc, heapFree};

// Read-ahead buffer of the look-ahead reader. Larger buffers save little once
// reads are this big (measured with bench/).
constexpr size_t kLookBufferSize = size_t(1) << 20;
// Chunk used to compare the archive file with the expected bytes.
constexpr size_t kCompareChunk = size_t(1) << 20;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

struct SevenZipArchive::State {
    CFileInStream fileStream;
    CLookToRead2 lookStream;
    CSzArEx database;
    bool fileOpen = false;
    bool databaseInitialised = false;
    std::unique_ptr<Byte, FreeDeleter> lookBuffer;

    // The solid-block cache, kept from one entry to the next.
    UInt32 blockIndex = 0xFFFFFFFF;
    Byte* blockBuffer = nullptr;
    size_t blockBufferSize = 0;

    State() {
        FileInStream_CreateVTable(&fileStream);
        File_Construct(&fileStream.file);
        fileStream.wres = 0;
        LookToRead2_CreateVTable(&lookStream, False);
        lookStream.buf = nullptr;
        lookStream.bufSize = 0;
        lookStream.realStream = &fileStream.vt;
        LookToRead2_INIT(&lookStream);
    }
    ~State() {
        ISzAlloc_Free(&kHeap, blockBuffer);
        if (databaseInitialised) SzArEx_Free(&database, &kHeap);
        if (fileOpen) File_Close(&fileStream.file);
    }
};

SevenZipArchive::SevenZipArchive() : state_(new (std::nothrow) State) {}
SevenZipArchive::~SevenZipArchive() = default;

unsigned long SevenZipArchive::openFile(const wchar_t* path) {
    if (!state_) return ERROR_NOT_ENOUGH_MEMORY;
    if (state_->fileOpen) return ERROR_ALREADY_EXISTS;
    WRes result = InFile_OpenW(&state_->fileStream.file, path);
    state_->fileOpen = result == 0;
    return result;
}

bool SevenZipArchive::contentEquals(const void* data, size_t size) {
    if (!state_ || !state_->fileOpen) return false;
    CSzFile* file = &state_->fileStream.file;
    UInt64 length = 0;
    if (File_GetLength(file, &length) != 0 || length != size) return false;
    std::unique_ptr<Byte, FreeDeleter> chunk(static_cast<Byte*>(std::malloc(kCompareChunk)));
    if (!chunk) return false;
    Int64 position = 0;
    if (File_Seek(file, &position, SZ_SEEK_SET) != 0) return false;

    const Byte* expected = static_cast<const Byte*>(data);
    size_t done = 0;
    bool same = true;
    while (same && done < size) {
        size_t want = size - done < kCompareChunk ? size - done : kCompareChunk;
        size_t got = want;
        if (File_Read(file, chunk.get(), &got) != 0 || got != want) {
            same = false;
            break;
        }
        same = std::memcmp(chunk.get(), expected + done, got) == 0;
        done += got;
    }
    position = 0;
    if (File_Seek(file, &position, SZ_SEEK_SET) != 0) return false;
    return same;
}

int SevenZipArchive::openDatabase() {
    if (!state_ || !state_->fileOpen) return SZ_ERROR_FAIL;
    if (state_->databaseInitialised) return SZ_ERROR_FAIL;
    state_->lookBuffer.reset(static_cast<Byte*>(std::malloc(kLookBufferSize)));
    if (!state_->lookBuffer) return SZ_ERROR_MEM;
    state_->lookStream.buf = state_->lookBuffer.get();
    state_->lookStream.bufSize = kLookBufferSize;
    LookToRead2_INIT(&state_->lookStream);

    CrcGenerateTable();
    SzArEx_Init(&state_->database);
    state_->databaseInitialised = true;
    SRes result = SzArEx_Open(&state_->database, &state_->lookStream.vt, &kHeap, &kHeap);
    if (result != SZ_OK) {
        // A failed open leaves a database without entries.
        SzArEx_Free(&state_->database, &kHeap);
        SzArEx_Init(&state_->database);
    }
    return result;
}

uint32_t SevenZipArchive::entryCount() const {
    return state_ && state_->databaseInitialised ? state_->database.NumFiles : 0;
}

bool SevenZipArchive::isFolder(uint32_t index) const {
    return index < entryCount() && SzArEx_IsDir(&state_->database, index);
}

bool SevenZipArchive::attributes(uint32_t index, uint32_t& value) const {
    if (index >= entryCount() || !SzBitWithVals_Check(&state_->database.Attribs, index)) return false;
    value = state_->database.Attribs.Vals[index];
    return true;
}

size_t SevenZipArchive::nameLength(uint32_t index) const {
    return index < entryCount() ? SzArEx_GetFileNameUtf16(&state_->database, index, nullptr) : 0;
}

void SevenZipArchive::copyName(uint32_t index, wchar_t* dest) const {
    static_assert(sizeof(wchar_t) == sizeof(UInt16), "UTF-16 wchar_t expected");
    if (index < entryCount()) SzArEx_GetFileNameUtf16(&state_->database, index, reinterpret_cast<UInt16*>(dest));
}

int SevenZipArchive::extract(uint32_t index, const uint8_t*& data, size_t& size) {
    data = nullptr;
    size = 0;
    if (index >= entryCount()) return SZ_ERROR_PARAM;
    State& s = *state_;
    // An entry outside every block (an empty file or a folder) would make the
    // decoder drop the cached block; it has no bytes to fetch anyway.
    if (s.database.FileToFolder[index] == static_cast<UInt32>(-1)) return SZ_OK;
    size_t offset = 0;
    size_t processed = 0;
    SRes result = SzArEx_Extract(&s.database, &s.lookStream.vt, index, &s.blockIndex, &s.blockBuffer,
                                 &s.blockBufferSize, &offset, &processed, &kHeap, &kHeap);
    if (result != SZ_OK) return result;
    data = s.blockBuffer + offset;
    size = processed;
    return SZ_OK;
}

size_t SevenZipArchive::cachedBlockSize() const {
    return state_ && state_->blockBuffer ? state_->blockBufferSize : 0;
}

struct SevenZipOutputFile::State {
    CSzFile file;
    bool open = false;
    State() { File_Construct(&file); }
    ~State() {
        if (open) File_Close(&file);
    }
};

SevenZipOutputFile::SevenZipOutputFile() : state_(new (std::nothrow) State) {}
SevenZipOutputFile::~SevenZipOutputFile() = default;

unsigned long SevenZipOutputFile::open(const wchar_t* path) {
    if (!state_) return ERROR_NOT_ENOUGH_MEMORY;
    if (state_->open) close();
    WRes result = OutFile_OpenW(&state_->file, path);
    state_->open = result == 0;
    return result;
}

unsigned long SevenZipOutputFile::write(const void* data, size_t size) {
    if (!state_ || !state_->open) return ERROR_INVALID_HANDLE;
    size_t written = size;
    WRes result = File_Write(&state_->file, data, &written);
    if (result != 0) return result;
    return written == size ? 0 : ERROR_WRITE_FAULT;
}

unsigned long SevenZipOutputFile::close() {
    if (!state_ || !state_->open) return 0;
    state_->open = false;
    return File_Close(&state_->file);
}

}  // namespace lumora
