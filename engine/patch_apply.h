// Applying a parsed patch (patch_manifest.h) to an install folder, in two
// steps that the caller runs in order:
//
//   PatchCheck c = checkInstalledFiles(manifest, installDir);
//       Reads, changes nothing. Every file the patch will read or replace
//       (patch, remove) must have the old size and SHA-256 (a changed file
//       may also be the new one already: a run ended after its commit, or
//       the same patch run twice); every file it
//       adds must be absent or already the new file; every unchanged file
//       must be there with its size; a folder entry must not be a file.
//       A removed file already gone is fine. The first entry that does not
//       hold is named in `path` with `reason`.
//
//   PatchApplied a = applyPatch(manifest, installDir, transaction, c, progress);
//       Only with a passed check `c` (refused otherwise), with a fresh
//       transaction on the folder
//       (whose earlier work was recovered). Entry by entry: folders made,
//       changed files rebuilt from the installed file and the frame
//       (zstd_patch.h), added files decoded, each checked against its new
//       SHA-256 before it is written through the transaction (files the
//       check found to be the new ones already are left as they are; an
//       installed file changed since the check is found by the frame's
//       checksum or the new SHA-256); old-only files
//       taken away through it (kept until the commit). Does not commit: the
//       caller commits when `ok`, or rolls back. `path`/`reason` name the
//       entry that failed.
//
// Memory: one old file mapped (not copied) and one new file in memory at a
// time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/entry_output.h"
#include "engine/patch_manifest.h"

namespace lumora {

class InstallTransaction;

struct PatchCheck {
    bool ok = true;
    std::wstring path;
    std::string reason;
    // Per entry: a changed or added file that is the new one already.
    std::vector<bool> alreadyNew;
};

struct PatchProgress {
    // Called after each entry with the count done and the total; may be null.
    void (*entryDone)(void* argument, uint32_t done, uint32_t total) = nullptr;
    void* argument = nullptr;
    // Checked before each entry: set, the apply ends as a failure.
    const std::atomic<bool>* stop = nullptr;
};

struct PatchApplied {
    bool ok = true;
    std::wstring path;
    std::string reason;
};

PatchCheck checkInstalledFiles(const PatchManifest& manifest, const std::wstring& installDir);

// `through`, when given, is where folders and files are written instead of
// straight into the transaction (an output that passes them on to it, such
// as the recording of the install record, recording_output.h); removals go
// to the transaction.
PatchApplied applyPatch(const PatchManifest& manifest, const std::wstring& installDir, InstallTransaction& transaction,
                        const PatchCheck& check, const PatchProgress& progress = PatchProgress(),
                        EntryOutput* through = nullptr);

}  // namespace lumora
