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
        uint64_t size = 0;
        bool hasEntries = false;  // a block no entry needs is never decoded
        uint32_t firstEntry = 0;  // the block's first and last entries in archive order
        uint32_t lastEntry = 0;
        uint32_t checked = 0;  // its entries before this index have their verdicts
        Phase phase = Phase::Waiting;
        int result = kOk;  // when Failed
        size_t ready = 0;  // leading bytes that are final
        std::unique_ptr<uint8_t, FreeDeleter> buffer;
    };

    const SevenZipArchive& archive;
    const Settings settings;
    std::vector<Block> blocks;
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
    uint32_t nextToAllocate = 0;  // buffers are handed out in block order
    uint64_t heldBytes = 0;
    unsigned heldBlocks = 0;
    uint64_t peakBytes = 0;
    unsigned peakBlocks = 0;

    Shared(const SevenZipArchive& a, const Settings& s) : archive(a), settings(s) {}

    bool fitsBudget(uint64_t size) const { return heldBlocks == 0 || heldBytes + size <= settings.memoryBudget; }

    // Takes the next block and decodes it whole, in pieces. False when there
    // was none left to take (or the pipeline is stopping).
    bool decodeNext() {
        uint32_t index;
        {
            Locked guard(lock);
            if (stopping || nextToClaim >= blocks.size()) return false;
            index = nextToClaim++;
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
        ::WakeAllConditionVariable(&progress);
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
        SevenZipBlockDecoder decoder(archive, index, buffer, settings.mode, stop);
        Block& block = blocks[index];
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
                if (archive.blockOf(next) != index) continue;
                const uint64_t offset = archive.entryOffset(next);
                if (offset + archive.entrySize(next) > ready) break;
                verdicts[next] = archive.checkEntry(next, buffer + offset) == kOk ? kGood : kBad;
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

    void stop() {
        Locked guard(lock);
        stopping = true;
        stopRequested = true;
        ::WakeAllConditionVariable(&memory);
        ::WakeAllConditionVariable(&progress);
    }
};

BlockPipeline::Settings BlockPipeline::defaultSettings(const SevenZipArchive& archive) {
    Settings settings;
    SYSTEM_INFO system;
    ::GetSystemInfo(&system);
    const uint32_t blocks = archive.blockCount();
    // One processor is left to the thread that writes the entries out: its
    // file system calls (and, under Wine, the server answering them) are the
    // slower half, and a decoder competing with it for the processor slows the
    // whole unpack down (measured on two cores: 1.93 s with one decoder,
    // 2.60 s with two, for the benchmark payload).
    const unsigned processors = system.dwNumberOfProcessors;
    settings.decoders = processors > 2 ? processors - 1 : 1;
    if (settings.decoders > blocks) settings.decoders = blocks;
    uint64_t largest = 0;
    for (uint32_t b = 0; b < blocks; ++b) {
        if (archive.blockSize(b) > largest) largest = archive.blockSize(b);
    }
    settings.memoryBudget = largest > kParallelBudget ? largest : kParallelBudget;
    return settings;
}

BlockPipeline::BlockPipeline(const SevenZipArchive& archive, const Settings& settings)
    : shared_(new (std::nothrow) Shared(archive, settings)) {
    if (!shared_) return;
    Shared& s = *shared_;
    s.blocks.resize(archive.blockCount());
    s.verdicts.resize(archive.entryCount(), Shared::kUnchecked);
    for (uint32_t b = 0; b < s.blocks.size(); ++b) s.blocks[b].size = archive.blockSize(b);
    for (uint32_t i = 0; i < archive.entryCount(); ++i) {
        const uint32_t b = archive.blockOf(i);
        if (b >= s.blocks.size()) continue;
        if (!s.blocks[b].hasEntries) s.blocks[b].firstEntry = i;
        s.blocks[b].hasEntries = true;
        s.blocks[b].lastEntry = i;
    }
    threads_.reserve(settings.decoders);
    for (unsigned t = 0; t < settings.decoders && t < s.blocks.size(); ++t) {
        JoinedThread thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, decoderThread, &s, 0, nullptr)));
        if (!thread) break;
        threads_.push_back(std::move(thread));
    }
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
    bytes = nullptr;
    if (!shared_) return kMemory;
    Shared& s = *shared_;
    const uint32_t b = s.archive.blockOf(index);
    if (b >= s.blocks.size()) return kOk;
    Shared::Block& block = s.blocks[b];
    const uint64_t offset = s.archive.entryOffset(index);
    const uint64_t end = offset + s.archive.entrySize(index);

    // Without helper threads this thread decodes, block by block, when needed.
    while (threads_.empty() && s.nextToClaim <= b && s.decodeNext()) {
    }

    using Phase = Shared::Phase;
    Locked guard(s.lock);
    auto settled = [&] { return block.phase == Phase::Done || block.phase == Phase::Failed; };
    while (!settled() && block.checked <= index) ::SleepConditionVariableSRW(&s.progress, &s.lock, INFINITE, 0);
    if (block.checked > index && s.verdicts[index] == Shared::kGood) {
        bytes = block.buffer.get() + offset;
        return kOk;
    }
    // The SDK checks CRCs only after the whole block decoded without error.
    while (!settled()) ::SleepConditionVariableSRW(&s.progress, &s.lock, INFINITE, 0);
    if (block.phase == Phase::Failed) return block.result;
    if (end > block.size) return kFailure;
    return kCrc;
}

void BlockPipeline::entryDone(uint32_t index) {
    if (!shared_) return;
    const uint32_t b = shared_->archive.blockOf(index);
    if (b < shared_->blocks.size() && shared_->blocks[b].lastEntry == index) shared_->release(b);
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
