// Counting and unpacking a 7z archive held in memory (for the installer, its
// own mapped resource: solid, LZMA2 + x86 filter) into a folder, called on the
// install worker thread. The archive's bytes are read where they are, never
// copied or written anywhere. Failures are logged to the install log (paths
// in the ANSI code page) and returned as codes; nothing throws.
//
// Threads: the solid blocks are decoded on helper threads (block_pipeline.h),
// several at once when there are several blocks and processors; each entry is
// written as soon as its bytes are decoded. Every EntryOutput call and every
// progress message comes from the thread that called unzip_7z_file, in entry
// order, and every helper thread has ended before it returns.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/entry_output.h"
#include "engine/payload_decoding.h"
#include "engine/payload_files.h"

namespace lumora {

// unzip_7z_file results besides 0 (success), 2 (name buffer allocation),
// 11 (an output file could not be created, written or closed, or its path
// would exceed MAX_PATH) and the decoder's own codes (1 data, 3 CRC,
// 4 unsupported, 16 damaged archive, 17 not an archive, ...):
constexpr int kUnzipDestinationFailed = -1;  // the destination folder could not be created
constexpr int kUnzipUnsafeEntryName = -3;    // an entry would land outside the destination folder
constexpr int kUnzipStopped = -4;            // the stop request was seen (not logged)

// What the caller may add to an extraction; both may be left null.
struct UnzipOptions {
    // Receives every folder and file (entry_output.h states how it is
    // called); null means a PlainEntryOutput.
    EntryOutput* output = nullptr;
    // Checked before each entry: once it reads true, the extraction ends
    // before the next entry with kUnzipStopped. The entries handled before
    // stay as they are; no progress message is posted for the next one.
    const std::atomic<bool>* stop = nullptr;
    // The archive already open, its blocks decoding in a pipeline that may
    // have run ahead (payload_decoding.h); it must be the archive given.
    PreparedArchive prepared;
};

// The archive's entry count, folders included; 0 when it is not a readable
// 7z archive.
uint32_t getunzipfilenum(const PayloadView& archive);

// The first level of every entry's name ("bin" for "bin\\Lumora.exe"), once
// each; empty when the archive cannot be read.
std::vector<std::wstring> topLevelNames(const PayloadView& archive);

// Unpacks every entry of the archive under `destination` (created level by
// level when missing, before the first entry and outside the EntryOutput; a
// destination too long for a MAX_PATH path with a name in it is refused with
// 11). Entry i's missing parents are created, then the folder or file itself
// (through options.output: existing files are replaced; the stored attribute
// word is applied); after it, `message` is posted to `window` with WPARAM i
// and LPARAM the entry count (no posting when `window` is null). Stops at the
// first failure; what was unpacked before stays.
int unzip_7z_file(const PayloadView& archive, const std::wstring& destination, HWND window, UINT message,
                  const UnzipOptions& options = {});

}  // namespace lumora
