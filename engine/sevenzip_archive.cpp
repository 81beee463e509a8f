#include "engine/sevenzip_archive.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include "7z.h"
#include "7zCrc.h"
#include "Bra.h"
#include "Lzma2Dec.h"
#include "LzmaDec.h"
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

struct FreeDeleter {
    void operator()(Byte* p) const { std::free(p); }
};

// The coder ids of the format (as the SDK's 7zDec.c names them).
constexpr UInt32 kMethodLzma = 0x30101;
constexpr UInt32 kMethodLzma2 = 0x21;
constexpr UInt32 kMethodBcj = 0x3030103;

void generateCrcTableOnce() {
    static const bool generated = (CrcGenerateTable(), true);
    (void)generated;
}

// The SDK's look-in stream over bytes in memory: Look hands out a pointer
// into them, so the archive is never copied. Positions past the end read as
// the end of the stream, as a file would. With a `lookLimit`, Look hands out
// at most that many bytes at a time (the SDK's decoders ask again for more),
// and a `stop` is asked before each: the SDK's decoding loops end on the
// first Look that fails.
struct MemoryLookStream {
    ILookInStream vt;
    const Byte* data;
    size_t size;
    UInt64 position = 0;
    size_t lookLimit = 0;  // 0: no limit
    const DecodeStop* stop = nullptr;

    MemoryLookStream(const void* bytes, size_t length) : data(static_cast<const Byte*>(bytes)), size(length) {
        vt.Look = look;
        vt.Skip = skip;
        vt.Read = read;
        vt.Seek = seek;
    }

    static MemoryLookStream& self(ILookInStreamPtr p) {
        return *const_cast<MemoryLookStream*>(reinterpret_cast<const MemoryLookStream*>(p));
    }
    static SRes look(ILookInStreamPtr p, const void** buf, size_t* length) {
        MemoryLookStream& s = self(p);
        if (s.stop && (*s.stop)()) {
            *length = 0;
            return SZ_ERROR_PROGRESS;
        }
        if (s.lookLimit && *length > s.lookLimit) *length = s.lookLimit;
        const size_t left = s.position < s.size ? s.size - static_cast<size_t>(s.position) : 0;
        if (*length > left) *length = left;
        *buf = s.data + (left ? static_cast<size_t>(s.position) : s.size);
        return SZ_OK;
    }
    static SRes skip(ILookInStreamPtr p, size_t offset) {
        self(p).position += offset;
        return SZ_OK;
    }
    static SRes read(ILookInStreamPtr p, void* buf, size_t* length) {
        const void* from = nullptr;
        if (SRes result = look(p, &from, length)) return result;
        if (*length) std::memcpy(buf, from, *length);
        return skip(p, *length);
    }
    static SRes seek(ILookInStreamPtr p, Int64* position, ESzSeek origin) {
        MemoryLookStream& s = self(p);
        Int64 base = origin == SZ_SEEK_SET   ? 0
                     : origin == SZ_SEEK_CUR ? static_cast<Int64>(s.position)
                                             : static_cast<Int64>(s.size);
        Int64 target = base + *position;
        if (target < 0) return SZ_ERROR_READ;
        s.position = static_cast<UInt64>(target);
        *position = target;
        return SZ_OK;
    }
};
static_assert(offsetof(MemoryLookStream, vt) == 0, "the SDK hands back the vtable's address");

}  // namespace

struct SevenZipArchive::State {
    const void* data = nullptr;
    size_t size = 0;
    CSzArEx database;
    bool opened = false;

    State() { SzArEx_Init(&database); }
    ~State() { SzArEx_Free(&database, &kHeap); }
};

SevenZipArchive::SevenZipArchive() : state_(new (std::nothrow) State) {}
SevenZipArchive::~SevenZipArchive() = default;

int SevenZipArchive::open(const void* data, size_t size) {
    if (!state_) return SZ_ERROR_MEM;
    if (state_->opened) return SZ_ERROR_FAIL;
    state_->opened = true;
    state_->data = data;
    state_->size = data ? size : 0;
    generateCrcTableOnce();
    MemoryLookStream stream(state_->data, state_->size);
    SRes result = SzArEx_Open(&state_->database, &stream.vt, &kHeap, &kHeap);
    if (result != SZ_OK) {
        // A failed open leaves a database without entries.
        SzArEx_Free(&state_->database, &kHeap);
        SzArEx_Init(&state_->database);
    }
    return result;
}

uint32_t SevenZipArchive::entryCount() const {
    return state_ ? state_->database.NumFiles : 0;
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

uint32_t SevenZipArchive::blockCount() const {
    return state_ ? state_->database.db.NumFolders : 0;
}

uint32_t SevenZipArchive::blockOf(uint32_t index) const {
    return index < entryCount() ? state_->database.FileToFolder[index] : kNoBlock;
}

uint64_t SevenZipArchive::blockSize(uint32_t block) const {
    return block < blockCount() ? SzAr_GetFolderUnpackSize(&state_->database.db, block) : 0;
}

uint64_t SevenZipArchive::entryOffset(uint32_t index) const {
    const uint32_t block = blockOf(index);
    if (block == kNoBlock) return 0;
    const CSzArEx& db = state_->database;
    return db.UnpackPositions[index] - db.UnpackPositions[db.FolderToFile[block]];
}

uint64_t SevenZipArchive::entrySize(uint32_t index) const {
    return index < entryCount() ? SzArEx_GetFileSize(&state_->database, index) : 0;
}

int SevenZipArchive::checkEntry(uint32_t index, const uint8_t* bytes) const {
    if (index >= entryCount() || !SzBitWithVals_Check(&state_->database.CRCs, index)) return SZ_OK;
    return CrcCalc(bytes, static_cast<size_t>(entrySize(index))) == state_->database.CRCs.Vals[index] ? SZ_OK
                                                                                                      : SZ_ERROR_CRC;
}

bool SevenZipArchive::storedCrc(uint32_t index, uint32_t& value) const {
    if (index >= entryCount() || !SzBitWithVals_Check(&state_->database.CRCs, index)) return false;
    value = state_->database.CRCs.Vals[index];
    return true;
}

struct SevenZipBlockDecoder::State {
    const SevenZipArchive::State& archive;
    uint32_t block;
    Byte* out;
    size_t size;
    DecodeStop stop;

    int setupResult = SZ_OK;  // a fault found on construction, reported by the first step
    bool whole = true;
    bool lzma2 = false;
    bool x86Filter = false;
    bool blockCrc = false;
    const Byte* props = nullptr;
    unsigned propsSize = 0;
    const Byte* packed = nullptr;
    UInt64 packedSize = 0;       // as the archive declares it
    size_t packedAvailable = 0;  // what the archive really holds of it
    size_t packedUsed = 0;

    CLzmaDec lzmaDecoder;
    CLzma2Dec lzma2Decoder;
    bool decoderReady = false;
    std::unique_ptr<Byte, FreeDeleter> ring;  // the decoder's own dictionary, with the filter
    size_t produced = 0;                      // bytes of the block decoded so far
    UInt32 filterState = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
    size_t filtered = 0;
    size_t ready = 0;
    bool finished = false;

    State(const SevenZipArchive::State& a, uint32_t b, Byte* o, DecodeStop s)
        : archive(a),
          block(b),
          out(o),
          size(static_cast<size_t>(SzAr_GetFolderUnpackSize(&a.database.db, b))),
          stop(s) {
        LzmaDec_CONSTRUCT(&lzmaDecoder);
        Lzma2Dec_CONSTRUCT(&lzma2Decoder);
    }
    ~State() {
        LzmaDec_FreeProbs(&lzmaDecoder, &kHeap);
        Lzma2Dec_FreeProbs(&lzma2Decoder, &kHeap);
    }

    // Sees whether the block can be decoded in pieces, with the checks
    // SzAr_DecodeFolder makes before it decodes.
    void plan(bool inPieces) {
        const CSzAr& db = archive.database.db;
        CSzFolder folder;
        CSzData coders;
        const Byte* coderData = db.CodersData + db.FoCodersOffsets[block];
        coders.Data = coderData;
        coders.Size = db.FoCodersOffsets[block + 1] - db.FoCodersOffsets[block];
        if (SRes result = SzGetNextFolderItem(&folder, &coders)) {
            setupResult = result;
            return;
        }
        if (coders.Size != 0 || folder.UnpackStream != db.FoToMainUnpackSizeIndex[block]) {
            setupResult = SZ_ERROR_FAIL;
            return;
        }
        const CSzCoderInfo& main = folder.Coders[0];
        const bool mainOk = main.NumStreams == 1 && (main.MethodID == kMethodLzma || main.MethodID == kMethodLzma2);
        const bool onePackStream = folder.NumPackStreams == 1 && folder.PackStreams[0] == 0;
        bool chainOk = false;
        if (folder.NumCoders == 1) {
            chainOk = onePackStream && folder.NumBonds == 0;
        } else if (folder.NumCoders == 2) {
            const CSzCoderInfo& filter = folder.Coders[1];
            // Filter properties the SDK refuses fall to its own decoding, which
            // reports them after decoding, as it always did.
            chainOk = onePackStream && folder.NumBonds == 1 && folder.Bonds[0].InIndex == 1 &&
                      folder.Bonds[0].OutIndex == 0 && filter.NumStreams == 1 && filter.MethodID == kMethodBcj &&
                      filter.PropsSize == 0;
            x86Filter = chainOk;
        }
        if (!inPieces || !mainOk || !chainOk) {
            x86Filter = false;
            return;
        }
        whole = false;
        lzma2 = main.MethodID == kMethodLzma2;
        props = coderData + main.PropsOffset;
        propsSize = main.PropsSize;
        blockCrc = SzBitWithVals_Check(&db.FolderCRCs, block);

        const UInt64* packPositions = db.PackPositions + db.FoStartPackStreamIndex[block];
        packedSize = packPositions[1] - packPositions[0];
        const UInt64 start = archive.database.dataPos + packPositions[0];
        if (start < archive.size) {
            const UInt64 left = archive.size - start;
            packed = static_cast<const Byte*>(archive.data) + static_cast<size_t>(start);
            packedAvailable = static_cast<size_t>(left < packedSize ? left : packedSize);
        }
    }

    int startDecoder() {
        CLzmaDec& dec = decoder();
        if (lzma2) {
            if (propsSize != 1) return SZ_ERROR_DATA;
            if (SRes result = Lzma2Dec_AllocateProbs(&lzma2Decoder, props[0], &kHeap)) return result;
        } else if (SRes result = LzmaDec_AllocateProbs(&lzmaDecoder, props, propsSize, &kHeap)) {
            return result;
        }
        // Without a filter the block buffer is the decoder's dictionary, as in
        // the SDK's own folder decoding. With the x86 filter, the bytes must be
        // converted in place as soon as they are out, while the decoder still
        // copies from the last dictionary-size bytes: it gets a dictionary of
        // its own (rounded as LzmaDec_Allocate rounds it, never more than the
        // block) and each piece is copied out of it.
        dec.dic = out;
        dec.dicBufSize = size;
        if (x86Filter) {
            const UInt32 dictionary = dec.prop.dicSize;
            const SizeT mask = dictionary >= (UInt32(1) << 30)   ? (SizeT(1) << 22) - 1
                               : dictionary >= (UInt32(1) << 22) ? (SizeT(1) << 20) - 1
                                                                 : (SizeT(1) << 12) - 1;
            SizeT ringSize = (static_cast<SizeT>(dictionary) + mask) & ~mask;
            if (ringSize < dictionary || ringSize > size) ringSize = size;
            if (ringSize != 0) {
                ring.reset(static_cast<Byte*>(std::malloc(ringSize)));
                if (!ring) return SZ_ERROR_MEM;
                dec.dic = ring.get();
                dec.dicBufSize = ringSize;
            }
        }
        if (lzma2)
            Lzma2Dec_Init(&lzma2Decoder);
        else
            LzmaDec_Init(&lzmaDecoder);
        decoderReady = true;
        return SZ_OK;
    }

    CLzmaDec& decoder() { return lzma2 ? lzma2Decoder.decoder : lzmaDecoder; }

    // The loop of the SDK's SzDecodeLzma/SzDecodeLzma2, stopped when `target`
    // bytes of the block are out: the same calls, statuses and checks; only
    // the output limit moves (and, with a dictionary of its own, wraps as in
    // LzmaDec_DecodeToBuf). Only the call that may reach the block's end asks
    // for its end mark.
    int decodeTo(size_t target, bool& complete) {
        CLzmaDec& dec = decoder();
        for (;;) {
            if (dec.dicPos == dec.dicBufSize) dec.dicPos = 0;
            const SizeT before = dec.dicPos;
            const SizeT room = dec.dicBufSize - before;
            const size_t wanted = target - produced;
            const bool last = room >= wanted && target == size;
            const SizeT limit = before + (room < wanted ? room : wanted);
            SizeT inLength = packedAvailable - packedUsed;
            ELzmaStatus status;
            const ELzmaFinishMode mode = last ? LZMA_FINISH_END : LZMA_FINISH_ANY;
            SRes result =
                lzma2 ? Lzma2Dec_DecodeToDic(&lzma2Decoder, limit, packed + packedUsed, &inLength, mode, &status)
                      : LzmaDec_DecodeToDic(&lzmaDecoder, limit, packed + packedUsed, &inLength, mode, &status);
            packedUsed += inLength;
            const size_t fresh = dec.dicPos - before;
            if (dec.dic != out) std::memcpy(out + produced, dec.dic + before, fresh);
            produced += fresh;
            if (result != SZ_OK) return result;
            if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
                if (produced != size || packedUsed != packedSize) return SZ_ERROR_DATA;
                complete = true;
                return SZ_OK;
            }
            if (!lzma2 && produced == size && packedUsed == packedSize &&
                status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK) {
                complete = true;
                return SZ_OK;
            }
            if (inLength == 0 && fresh == 0) return SZ_ERROR_DATA;
            if (produced >= target && target != size) return SZ_OK;
        }
    }

    int stepInPieces(size_t piece) {
        if (!decoderReady) {
            if (int result = startDecoder()) return result;
        }
        const size_t left = size - produced;
        const size_t target = piece >= left ? size : produced + piece;
        bool complete = false;
        if (int result = decodeTo(target, complete)) return result;

        if (x86Filter) {
            Byte* end = z7_BranchConvSt_X86_Dec(out + filtered, produced - filtered, static_cast<UInt32>(filtered),
                                                &filterState);
            filtered = static_cast<size_t>(end - out);
        } else {
            filtered = produced;
        }
        if (complete) {
            // The filter leaves the block's last few bytes as they are.
            filtered = size;
            if (blockCrc && CrcCalc(out, size) != archive.database.db.FolderCRCs.Vals[block]) return SZ_ERROR_CRC;
            finished = true;
        }
        ready = blockCrc && !complete ? 0 : filtered;
        return SZ_OK;
    }

    int stepWhole(size_t piece) {
        MemoryLookStream stream(archive.data, archive.size);
        stream.lookLimit = piece;
        stream.stop = &stop;
        if (SRes result =
                SzAr_DecodeFolder(&archive.database.db, block, &stream.vt, archive.database.dataPos, out, size, &kHeap))
            return result;
        ready = size;
        finished = true;
        return SZ_OK;
    }
};

SevenZipBlockDecoder::SevenZipBlockDecoder(const SevenZipArchive& archive, uint32_t block, uint8_t* out, Mode mode,
                                           DecodeStop stop) {
    if (!archive.state_ || block >= archive.blockCount()) return;
    state_.reset(new (std::nothrow) State(*archive.state_, block, out, stop));
    if (state_) state_->plan(mode == Mode::InPieces);
}

SevenZipBlockDecoder::~SevenZipBlockDecoder() = default;

int SevenZipBlockDecoder::step(size_t piece) {
    if (!state_) return SZ_ERROR_MEM;
    State& s = *state_;
    if (s.finished) return SZ_OK;
    if (s.setupResult != SZ_OK) return s.setupResult;
    if (s.stop()) return SZ_ERROR_PROGRESS;
    return s.whole ? s.stepWhole(piece) : s.stepInPieces(piece ? piece : 1);
}

bool SevenZipBlockDecoder::finished() const {
    return state_ && state_->finished;
}

size_t SevenZipBlockDecoder::ready() const {
    return state_ ? state_->ready : 0;
}

}  // namespace lumora
