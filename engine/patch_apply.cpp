/*
 * Checks an install folder against a parsed patch manifest, then carries the patch out entry by
 * entry. checkInstalledFiles runs checkEntry over every entry. checkEntry uses presenceOf for
 * cheap attribute probes and fileIs (a read-only mapping plus SHA-256) where content matters, and
 * records per entry whether the new file is already there. applyPatch relies on that record: it
 * skips files already new, makes parent folders once through makeParents, and rebuilds or decodes
 * each changed or added file in writeNewFile before handing it to the output. Removals go to the
 * transaction itself; folders and files go to `output`.
 */
#include "engine/patch_apply.h"

#include <windows.h>

#include <memory>
#include <new>
#include <unordered_set>

#include "engine/install_transaction.h"
#include "engine/zstd_patch.h"
#include "support/unique_resource.h"

namespace lumora {
namespace {

// Deleter for MappedFile's view; a null view, as for an empty file or a failed map, is not
// unmapped.
struct UnmapView {
    void operator()(const void* view) const {
        if (view) ::UnmapViewOfFile(view);
    }
};

// A file's bytes, mapped read-only where the file lies (no copy in private
// memory). Empty files have no view.
class MappedFile {
public:
    // False with `reason` when the file is missing, a folder, too large or
    // cannot be opened or mapped.
    bool open(const std::wstring& path, std::string& reason) {
        // With only FILE_SHARE_READ, later opens for writing or deleting fail while this handle
        // lives, so the mapped bytes stay those being read.
        const HANDLE opened = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (opened == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            // Both not-found errors read as "missing", so callers can tell absence from other
            // failures.
            reason = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                         ? "missing"
                         : "cannot be opened (error " + std::to_string(error) + ")";
            return false;
        }
        file_.reset(opened);
        LARGE_INTEGER size{};
        if (!::GetFileSizeEx(file_.get(), &size)) return reason = "size unknown", false;
        // Example: a 2 GiB file exceeds the 1 GiB limit and is refused before mapping, so the
        // size_t cast below cannot truncate.
        if (static_cast<uint64_t>(size.QuadPart) > kPatchMaxFileSize) return reason = "too large", false;
        size_ = static_cast<size_t>(size.QuadPart);
        // A zero-length file cannot be mapped, so it stays open with a null data() and size 0.
        if (size_ == 0) return true;
        mapping_.reset(::CreateFileMappingW(file_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (!mapping_) return reason = "cannot be mapped", false;
        view_.reset(static_cast<const uint8_t*>(::MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, 0)));
        if (!view_) return reason = "cannot be mapped", false;
        return true;
    }
    const uint8_t* data() const { return view_.get(); }
    size_t size() const { return size_; }

private:
    // Members are destroyed in reverse order: the view is unmapped before the mapping and file
    // handles close.
    UniqueHandle file_;
    UniqueHandle mapping_;
    std::unique_ptr<const uint8_t, UnmapView> view_;
    size_t size_ = 0;
};

std::wstring fullPath(const std::wstring& installDir, const std::wstring& relative) {
    return installDir + L"\\" + relative;
}

// Whether the file has `size` bytes and the given SHA-256.
bool fileIs(const std::wstring& path, uint64_t size, const Sha256Digest& sha, std::string& reason) {
    MappedFile file;
    if (!file.open(path, reason)) return false;
    // The length is compared first, so a file of the wrong size is refused without hashing it.
    if (file.size() != size) return reason = "size differs", false;
    if (sha256Of(file.data(), file.size()) != sha) return reason = "content differs", false;
    return true;
}

enum class Presence { Absent, File, Folder, Unreadable };

// Reads attributes without opening the file; `size` is filled only for a File result. Errors other
// than not-found become Unreadable.
Presence presenceOf(const std::wstring& path, uint64_t* size = nullptr) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Presence::Absent : Presence::Unreadable;
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return Presence::Folder;
    if (size) *size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return Presence::File;
}

// `isNew` ends true only for a Patch or Add entry whose file already has the new size and SHA-256;
// `reason` is set only on failure.
bool checkEntry(const PatchEntry& entry, const std::wstring& path, std::string& reason, bool& isNew) {
    isNew = false;
    switch (entry.operation) {
        // Unchanged files are only sized, not hashed, so a same-size file with other content
        // passes here.
        case PatchOperation::Same: {
            uint64_t size = 0;
            const Presence presence = presenceOf(path, &size);
            if (presence == Presence::Absent) return reason = "missing", false;
            if (presence != Presence::File) return reason = "not a readable file", false;
            if (size != entry.oldSize) return reason = "size differs", false;
            return true;
        }
        case PatchOperation::Patch: {
            if (fileIs(path, entry.oldSize, entry.oldSha, reason)) return true;
            // Already the new file: a run that was ended after its commit.
            std::string ignored;
            // `reason` keeps the old-file mismatch text, which is what gets reported when the file
            // is neither old nor new.
            return isNew = fileIs(path, entry.newSize, entry.newSha, ignored);
        }
        case PatchOperation::Remove:
            // Already gone counts as done; a present file must still be exactly the old one.
            if (presenceOf(path) == Presence::Absent) return true;
            return fileIs(path, entry.oldSize, entry.oldSha, reason);
        case PatchOperation::Add:
            if (presenceOf(path) == Presence::Absent) return true;
            if (fileIs(path, entry.newSize, entry.newSha, reason)) return isNew = true;
            return reason = "present and not the new file", false;
        case PatchOperation::Folder: {
            const Presence presence = presenceOf(path);
            // Absent (made later) and an existing folder both pass; Unreadable is refused because
            // it cannot be shown to be a folder.
            if (presence == Presence::File || presence == Presence::Unreadable)
                return reason = "a file stands where the folder goes", false;
            return true;
        }
    }
    return reason = "unknown operation", false;
}

// The parent levels of `relative`, each made once per run.
OutputResult makeParents(const std::wstring& installDir, const std::wstring& relative, EntryOutput& output,
                         std::unordered_set<std::wstring>& made) {
    // Each backslash ends one parent level: for a\b\c.txt the loop yields a, then a\b, never the
    // entry itself.
    for (size_t cut = relative.find(L'\\'); cut != std::wstring::npos; cut = relative.find(L'\\', cut + 1)) {
        const std::wstring level = relative.substr(0, cut);
        if (made.count(level)) continue;
        const OutputResult result = output.createFolder(fullPath(installDir, level).c_str());
        if (!result.ok()) return result;
        made.insert(level);
    }
    return OutputResult{};
}

struct FreeBuffer {
    void operator()(uint8_t* p) const { ::operator delete[](p, std::nothrow); }
};

// Rebuilds (Patch) or decodes (Add) the new file and writes it. The installed
// file was checked before; should it have changed since, the frame's own
// checksum or the new SHA-256 finds it.
bool writeNewFile(const PatchEntry& entry, const std::wstring& path, EntryOutput& output, std::string& reason) {
    // Stays null for a zero-size new file; the decoder then gets a null output of length 0.
    std::unique_ptr<uint8_t, FreeBuffer> buffer;
    {
        MappedFile old;
        // Only Patch reads the installed file as the prefix; for Add `old` stays unopened, giving
        // a null prefix of size 0.
        if (entry.operation == PatchOperation::Patch) {
            if (!old.open(path, reason)) return reason = "installed file " + reason, false;
            // The size is checked again because the file could have changed after the check step.
            if (old.size() != entry.oldSize) return reason = "installed file changed since the check", false;
        }
        if (entry.newSize) {
            buffer.reset(static_cast<uint8_t*>(::operator new[](static_cast<size_t>(entry.newSize), std::nothrow)));
            if (!buffer) return reason = "out of memory for the new file", false;
        }
        const ZstdResult decoded = decodeZstdFrame(entry.data, entry.dataSize, old.data(), old.size(), buffer.get(),
                                                   static_cast<size_t>(entry.newSize));
        if (decoded != ZstdResult::Ok) return reason = zstdResultText(decoded), false;
    }  // the installed file is closed before it is replaced
    // The whole rebuilt buffer is hashed before any write, so a bad rebuild leaves the installed
    // file untouched.
    if (sha256Of(buffer.get(), static_cast<size_t>(entry.newSize)) != entry.newSha)
        return reason = "rebuilt file does not match its SHA-256", false;
    OutputFile file;
    file.path = path.c_str();
    file.data = buffer.get();
    file.size = static_cast<size_t>(entry.newSize);
    file.hasAttributes = entry.hasAttributes;
    file.attributes = entry.attributes;
    const OutputResult written = output.writeFile(file);
    if (!written.ok()) return reason = "cannot be written (error " + std::to_string(written.error) + ")", false;
    return true;
}

}  // namespace

// Stops at the first failing entry, leaving `alreadyNew` with flags only for the entries before
// it; on success it holds one flag per entry, in manifest order.
PatchCheck checkInstalledFiles(const PatchManifest& manifest, const std::wstring& installDir) {
    PatchCheck check;
    check.alreadyNew.reserve(manifest.entries.size());
    for (const PatchEntry& entry : manifest.entries) {
        bool isNew = false;
        if (!checkEntry(entry, fullPath(installDir, entry.path), check.reason, isNew)) {
            check.ok = false;
            check.path = entry.path;
            return check;
        }
        check.alreadyNew.push_back(isNew);
    }
    return check;
}

PatchApplied applyPatch(const PatchManifest& manifest, const std::wstring& installDir, InstallTransaction& transaction,
                        const PatchCheck& check, const PatchProgress& progress, EntryOutput* through) {
    EntryOutput& output = through ? *through : transaction;
    PatchApplied applied;
    // The size test refuses a check whose flags do not line up one per entry, such as one that
    // stopped early.
    if (!check.ok || check.alreadyNew.size() != manifest.entries.size()) {
        applied.ok = false;
        applied.reason = "the installed files were not checked";
        return applied;
    }
    // Fills in the failing entry and returns a copy of `applied`, so each failure is a single
    // return.
    auto fail = [&applied](const PatchEntry& entry, std::string reason) {
        applied.ok = false;
        applied.path = entry.path;
        applied.reason = std::move(reason);
        return applied;
    };

    // Collects first path levels in first-seen order, skipping Remove entries. Example: bin\a.dll,
    // bin\b.dll and data give bin, then data; a path without a backslash counts whole, since
    // substr up to npos keeps everything.
    std::vector<std::wstring> topLevel;
    std::unordered_set<std::wstring> seenTop;
    for (const PatchEntry& entry : manifest.entries) {
        if (entry.operation == PatchOperation::Remove) continue;
        const std::wstring top = entry.path.substr(0, entry.path.find(L'\\'));
        if (seenTop.insert(top).second) topLevel.push_back(top);
    }
    transaction.setProductNames(topLevel);

    std::unordered_set<std::wstring> made;
    const uint32_t total = static_cast<uint32_t>(manifest.entries.size());
    uint32_t done = 0;
    for (size_t index = 0; index < manifest.entries.size(); ++index) {
        const PatchEntry& entry = manifest.entries[index];
        // The flag is read only between entries, so an entry already begun is finished before the
        // apply ends.
        if (progress.stop && progress.stop->load()) return fail(entry, "stopped");
        const std::wstring path = fullPath(installDir, entry.path);
        std::string reason;
        switch (entry.operation) {
            case PatchOperation::Same:
                break;
            case PatchOperation::Folder: {
                OutputResult result = makeParents(installDir, entry.path, output, made);
                // A folder already made as a parent of an earlier entry is not created again;
                // either way it joins `made` for later entries.
                if (result.ok() && !made.count(entry.path)) result = output.createFolder(path.c_str());
                if (!result.ok())
                    return fail(entry, "folder cannot be made (error " + std::to_string(result.error) + ")");
                made.insert(entry.path);
                break;
            }
            case PatchOperation::Add:
            case PatchOperation::Patch: {
                // The check found this file already new, so it is left as is and only counted for
                // progress.
                if (check.alreadyNew[index]) break;
                const OutputResult parents = makeParents(installDir, entry.path, output, made);
                if (!parents.ok())
                    return fail(entry, "folder cannot be made (error " + std::to_string(parents.error) + ")");
                if (!writeNewFile(entry, path, output, reason)) return fail(entry, reason);
                break;
            }
            case PatchOperation::Remove: {
                const OutputResult removed = transaction.removeFile(path);
                if (!removed.ok())
                    return fail(entry, "cannot be removed (error " + std::to_string(removed.error) + ")");
                break;
            }
        }
        ++done;
        // Called after every successful entry, Same ones included, so `done` runs from 1 to total.
        if (progress.entryDone) progress.entryDone(progress.argument, done, total);
    }
    return applied;
}

}  // namespace lumora
