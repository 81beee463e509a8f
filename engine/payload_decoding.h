// Both payload archives, opened and decoding before the install is released.
//
// The worker makes one as soon as it has counted the entries. From then on
// the archives' solid blocks decode on helper threads, into the memory budget
// (block_pipeline.h), while the window shows its first page or widens the
// update bar; nothing is written and no folder is touched. startWriting()
// marks the release: from then on one processor is left to the thread that
// writes. Destroying it (a close before the release) stops the decoders at
// their next piece and frees what they decoded.
//
// The site package and the client archive form one sequence of blocks, in
// the order they are written, so the client's first blocks decode while the
// site package is still being written, within the same budget.
//
// When either archive cannot be opened, nothing decodes ahead (ready() is
// false) and each unpack opens its archive itself, reporting what is wrong as
// it always did.
#pragma once

#include <windows.h>

#include <memory>

#include "engine/block_pipeline.h"
#include "engine/sevenzip_archive.h"

namespace lumora {

struct PreparedArchive {
    const SevenZipArchive* reader = nullptr;
    BlockPipeline* pipeline = nullptr;
    unsigned index = 0;  // the archive's place in the pipeline
    explicit operator bool() const { return reader && pipeline; }
};

class PayloadDecoding {
public:
    // `module` holds the payload resources (null: the executable).
    explicit PayloadDecoding(HMODULE module);
    PayloadDecoding(const PayloadDecoding&) = delete;
    PayloadDecoding& operator=(const PayloadDecoding&) = delete;

    bool ready() const { return pipeline_ != nullptr; }
    // The archive of payload resource `resourceId`; empty unless ready().
    PreparedArchive archive(int resourceId);
    void startWriting();

private:
    SevenZipArchive site_;
    SevenZipArchive client_;
    std::unique_ptr<BlockPipeline> pipeline_;
};

}  // namespace lumora
