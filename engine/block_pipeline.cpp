#include "engine/block_pipeline.h"

#include <process.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace lumora {

namespace {

constexpr int kOk = 0;
constexpr int kMemory = 2;    // SZ_ERROR_MEM
constexpr int kCrc = 3;       // SZ_ERROR_CRC
constexpr int kFailure = 11;  // SZ_ERROR_FAIL

// Holds an SRW lock for its scope.
class Locked {
public:
    explicit Locked(SRWLOCK& lock) : lock_(lock) { ::AcquireSRWLockExclusive(&lock_); }
    ~Locked() { ::ReleaseSRWLockExclusive(&lock_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    SRWLOCK& lock_;
};

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

}  // namespace

struct BlockPipeline::Shared {
    enum class Phase { Waiting, Decoding, Done, Failed };
    struct Block {
        unsigned archive = 0;  // which of the archives, and its block index there
        uint32_t inArchive = 0;
        uint64_t size = 0;
        bool hasEntries = false;  // a block no entry needs is never decoded
        uint32_t firstEntry = 0;  // the block's first and last entries in archive order (of its archive)
        uint32_t lastEntry = 0;
        uint32_t checked = 0;  // its entries before this index have their verdicts
        Phase phase = Phase::Waiting;
        int result = kOk;  // when Failed
        size_t ready = 0;  // leading bytes that are final
        std::unique_ptr<uint8_t, FreeDeleter> buffer;
    };

    const std::vector<const SevenZipArchive*> archives;
    const Settings settings;
    std::vector<Block> blocks;         // every archive's blocks, in the order they are written
    std::vector<uint32_t> firstBlock;  // per archive: the index of its first block in `blocks`
    std::vector<uint32_t> entryBase;   // per archive: where its entries start in `verdicts`
    // Each entry's CRC verdict, found by the thread that decoded its block and
    // read by the writer once `checked` of its block has passed it.
    enum Verdict : uint8_t { kUnchecked, kGood, kBad };
    std::vector<uint8_t> verdicts;

    // Everything below and in `blocks` is guarded by `lock`.
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE progress = CONDITION_VARIABLE_INIT;  // a block moved on (the writer waits)
    CONDITION_VARIABLE memory = CONDITION_VARIABLE_INIT;    // buffers came back (decoders wait)
    bool stopping = false;
    // `stopping`, readable without the lock: the decoders ask it between the
    // pieces of a block's packed input.
    std::atomic<bool> stopRequested{false};
    uint32_t nextToClaim = 0;     // the next block a decoder takes
    unsigned decodingNow = 0;     // decoders that hold a claimed block
    bool writerActive = false;    // decodersWhileWriting applies
    uint32_t nextToAllocate = 0;  // buffers are handed out in block order
    uint64_t heldBytes = 0;
    unsigned heldBlocks = 0;
    uint64_t peakBytes = 0;
    unsigned peakBlocks = 0;

    Shared(const std::vector<const SevenZipArchive*>& a, const Settings& s) : archives(a), settings(s) {}

    // How many decoders may hold a block at once now: all of them until the
    // writer starts, then decodersWhileWriting (0: all).
    unsigned allowedNow() const {
        return writerActive && settings.decodersWhileWriting ? settings.decodersWhileWriting : ~0u;
    }

    bool fitsBudget(uint64_t size) const { return heldBlocks == 0 || heldBytes + size <= settings.memoryBudget; }

    // Takes the next block and decodes it whole, in pieces. False when there
    // was none left to take (or the pipeline is stopping).
    bool decodeNext() {
        uint32_t index;
        {
            Locked guard(lock);
            while (!stopping && nextToClaim < blocks.size() && decodingNow >= allowedNow())
                ::SleepConditionVariableSRW(&memory, &lock, INFINITE, 0);
            if (stopping || nextToClaim >= blocks.size()) return false;
            index = nextToClaim++;
            ++decodingNow;
        }
        Block& block = blocks[index];
        uint8_t* buffer = nullptr;
        int result = allocate(index, buffer);
        if (result == kOk && block.hasEntries) result = decode(index, buffer);
        Locked guard(lock);
        if (result != kOk) {
            block.phase = Phase::Failed;
            block.result = result;
        } else if (block.phase == Phase::Decoding) {
            block.phase = Phase::Done;
        }
        --decodingNow;
        ::WakeAllConditionVariable(&progress);
        ::WakeAllConditionVariable(&memory);  // a decoder may take the next block
        return true;
    }

    int allocate(uint32_t index, uint8_t*& buffer) {
        Block& block = blocks[index];
        Locked guard(lock);
        while (!stopping && (nextToAllocate != index || !fitsBudget(block.size)))
            ::SleepConditionVariableSRW(&memory, &lock, INFINITE, 0);
        if (stopping) return kFailure;
        int result = kOk;
        const size_t size = static_cast<size_t>(block.size);
        if (!block.hasEntries) {
            // Nothing to decode and no buffer to hold.
        } else if (size != block.size) {
            result = kMemory;  // larger than this process can address
        } else if (size != 0) {
            buffer = static_cast<uint8_t*>(std::malloc(size));
            // Others' buffers may be in the way: wait until this one is alone.
            while (!buffer && heldBlocks > 0 && !stopping) {
                ::SleepConditionVariableSRW(&memory, &lock, INFINITE, 0);
                if (heldBlocks == 0) buffer = static_cast<uint8_t*>(std::malloc(size));
            }
            if (stopping && !buffer) return kFailure;
            if (!buffer) result = kMemory;
        }
        ++nextToAllocate;
        if (result == kOk && block.hasEntries) block.phase = Phase::Decoding;
        // Only a buffer is held: a block of size 0 has none to give back, and
        // counting it would leave it held for ever.
        if (buffer) {
            block.buffer.reset(buffer);
            heldBytes += block.size;
            ++heldBlocks;
            if (heldBytes > peakBytes) peakBytes = heldBytes;
            if (heldBlocks > peakBlocks) peakBlocks = heldBlocks;
        }
        ::WakeAllConditionVariable(&memory);
        return result;
    }

    int decode(uint32_t index, uint8_t* buffer) {
        DecodeStop stop;
        stop.requested = [](void* flag) { return static_cast<std::atomic<bool>*>(flag)->load(); };
        stop.context = &stopRequested;
        Block& block = blocks[index];
        const SevenZipArchive& archive = *archives[block.archive];
        uint8_t* const verdict = &verdicts[entryBase[block.archive]];
        SevenZipBlockDecoder decoder(archive, block.inArchive, buffer, settings.mode, stop);
        uint32_t next = block.firstEntry;  // the next entry to check
        for (;;) {
            {
                Locked guard(lock);
                if (stopping) return kFailure;
            }
            const int result = decoder.step(settings.piece);
            if (result != kOk) return stopRequested ? kFailure : result;
            // The CRCs of the entries now whole are checked here, off the
            // writer's thread.
            const size_t ready = decoder.ready();
            for (; next <= block.lastEntry; ++next) {
                if (archive.blockOf(next) != block.inArchive) continue;
                const uint64_t offset = archive.entryOffset(next);
                if (offset + archive.entrySize(next) > ready) break;
                verdict[next] = archive.checkEntry(next, buffer + offset) == kOk ? kGood : kBad;
            }
            Locked guard(lock);
            block.ready = ready;
            block.checked = next;
            ::WakeAllConditionVariable(&progress);
            if (decoder.finished()) return kOk;
        }
    }

    void release(uint32_t index) {
        std::unique_ptr<uint8_t, FreeDeleter> buffer;
        {
            Locked guard(lock);
            Block& block = blocks[index];
            if (!block.buffer) return;
            buffer = std::move(block.buffer);
            heldBytes -= block.size;
            --heldBlocks;
            ::WakeAllConditionVariable(&memory);
        }
    }

    void startWriting() {
        Locked guard(lock);
        writerActive = true;
    }

    void stop() {
        Locked guard(lock);
        stopping = true;
        stopRequested = true;
        ::WakeAllConditionVariable(&memory);
        ::WakeAllConditionVariable(&progress);
    }
};

namespace {

unsigned processorCount() {
    SYSTEM_INFO system;
    ::GetSystemInfo(&system);
    return system.dwNumberOfProcessors ? system.dwNumberOfProcessors : 1;
}

// One processor is left to the thread that writes the entries out: its file
// system calls (and, under Wine, the server answering them) are the slower
// half, and a decoder competing with it for the processor slows the whole
// unpack down (measured on two cores: 1.93 s with one decoder, 2.60 s with
// two, for the benchmark payload).
unsigned decodersBesideTheWriter() {
    const unsigned processors = processorCount();
    return processors > 2 ? processors - 1 : 1;
}

}  // namespace

BlockPipeline::Settings BlockPipeline::defaultSettings(const SevenZipArchive& archive) {
    return defaultSettings(std::vector<const SevenZipArchive*>{&archive}, /*writerWaits=*/false);
}

BlockPipeline::Settings BlockPipeline::defaultSettings(const std::vector<const SevenZipArchive*>& archives,
                                                       bool writerWaits) {
    Settings settings;
    uint32_t blocks = 0;
    uint64_t largest = 0;
    for (const SevenZipArchive* archive : archives) {
        blocks += archive->blockCount();
        for (uint32_t b = 0; b < archive->blockCount(); ++b)
            if (archive->blockSize(b) > largest) largest = archive->blockSize(b);
    }
    // While the writer waits, every processor decodes; once it writes, one
    // is left to it.
    settings.decodersWhileWriting = decodersBesideTheWriter();
    settings.decoders = writerWaits ? processorCount() : settings.decodersWhileWriting;
    if (settings.decoders > blocks) settings.decoders = blocks;
    settings.memoryBudget = largest > kParallelBudget ? largest : kParallelBudget;
    return settings;
}

BlockPipeline::BlockPipeline(const SevenZipArchive& archive, const Settings& settings)
    : BlockPipeline(std::vector<const SevenZipArchive*>{&archive}, settings) {
    startWriting();
}

BlockPipeline::BlockPipeline(const std::vector<const SevenZipArchive*>& archives, const Settings& settings)
    : shared_(new (std::nothrow) Shared(archives, settings)) {
    if (!shared_) return;
    Shared& s = *shared_;
    uint32_t entries = 0;
    for (unsigned a = 0; a < archives.size(); ++a) {
        const SevenZipArchive& archive = *archives[a];
        s.firstBlock.push_back(static_cast<uint32_t>(s.blocks.size()));
        s.entryBase.push_back(entries);
        entries += archive.entryCount();
        for (uint32_t b = 0; b < archive.blockCount(); ++b) {
            Shared::Block block;
            block.archive = a;
            block.inArchive = b;
            block.size = archive.blockSize(b);
            s.blocks.push_back(std::move(block));
        }
        for (uint32_t i = 0; i < archive.entryCount(); ++i) {
            const uint32_t b = archive.blockOf(i);
            if (b >= archive.blockCount()) continue;
            Shared::Block& block = s.blocks[s.firstBlock[a] + b];
            if (!block.hasEntries) block.firstEntry = i;
            block.hasEntries = true;
            block.lastEntry = i;
        }
    }
    s.verdicts.resize(entries, Shared::kUnchecked);
    threads_.reserve(settings.decoders);
    for (unsigned t = 0; t < settings.decoders && t < s.blocks.size(); ++t) {
        JoinedThread thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, decoderThread, &s, 0, nullptr)));
        if (!thread) break;
        threads_.push_back(std::move(thread));
    }
}

void BlockPipeline::startWriting() {
    if (shared_) shared_->startWriting();
}

BlockPipeline::~BlockPipeline() {
    if (shared_) shared_->stop();
    threads_.clear();  // joins every decoder
}

unsigned __stdcall BlockPipeline::decoderThread(void* shared) {
    auto* s = static_cast<Shared*>(shared);
    while (s->decodeNext()) {
    }
    return 0;
}

int BlockPipeline::entryBytes(uint32_t index, const uint8_t*& bytes) {
    return entryBytes(0, index, bytes);
}

void BlockPipeline::entryDone(uint32_t index) {
    entryDone(0, index);
}

int BlockPipeline::entryBytes(unsigned archive, uint32_t index, const uint8_t*& bytes) {
    bytes = nullptr;
    if (!shared_) return kMemory;
    Shared& s = *shared_;
    if (archive >= s.archives.size()) return kFailure;
    const SevenZipArchive& reader = *s.archives[archive];
    const uint32_t inArchive = reader.blockOf(index);
    if (inArchive >= reader.blockCount()) return kOk;
    const uint32_t b = s.firstBlock[archive] + inArchive;
    Shared::Block& block = s.blocks[b];
    const uint64_t offset = reader.entryOffset(index);
    const uint64_t end = offset + reader.entrySize(index);
    const uint8_t& verdict = s.verdicts[s.entryBase[archive] + index];

    // Without helper threads this thread decodes, block by block, when needed.
    while (threads_.empty() && s.nextToClaim <= b && s.decodeNext()) {
    }

    using Phase = Shared::Phase;
    Locked guard(s.lock);
    auto settled = [&] { return block.phase == Phase::Done || block.phase == Phase::Failed; };
    while (!settled() && block.checked <= index) ::SleepConditionVariableSRW(&s.progress, &s.lock, INFINITE, 0);
    if (block.checked > index && verdict == Shared::kGood) {
        bytes = block.buffer.get() + offset;
        return kOk;
    }
    // The SDK checks CRCs only after the whole block decoded without error.
    while (!settled()) ::SleepConditionVariableSRW(&s.progress, &s.lock, INFINITE, 0);
    if (block.phase == Phase::Failed) return block.result;
    if (end > block.size) return kFailure;
    return kCrc;
}

void BlockPipeline::entryDone(unsigned archive, uint32_t index) {
    if (!shared_ || archive >= shared_->archives.size()) return;
    const SevenZipArchive& reader = *shared_->archives[archive];
    const uint32_t inArchive = reader.blockOf(index);
    if (inArchive >= reader.blockCount()) return;
    const uint32_t b = shared_->firstBlock[archive] + inArchive;
    if (shared_->blocks[b].lastEntry == index) shared_->release(b);
}

uint64_t BlockPipeline::peakHeldBytes() const {
    if (!shared_) return 0;
    Locked guard(shared_->lock);
    return shared_->peakBytes;
}

unsigned BlockPipeline::peakHeldBlocks() const {
    if (!shared_) return 0;
    Locked guard(shared_->lock);
    return shared_->peakBlocks;
}

}  // namespace lumora
