/*
 * Validates a patch resource held in memory and turns it into a PatchManifest whose entries point
 * into the caller's bytes. Reader walks the header and manifest with bounds checks and latches the
 * first overrun, so a run of reads can be tested once at its end. parsePatch first checks the
 * header sums and the whole-body SHA-256. It then reads each entry, hands out consecutive slices
 * of the data area, and applies operationProblem and the path rules. A last pass makes sure no
 * file path is used as a parent level of another entry.
 */
#include "engine/patch_manifest.h"

#include <windows.h>

#include <cstring>
#include <unordered_set>

#include "support/plain_path.h"

namespace lumora {
namespace {

// Bounds-checked little-endian reading; after the first short read every
// later one fails too.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), left_(n) {}
    // Once ok_ is false every later call fails without moving, even for n of 0.
    bool bytes(void* out, size_t n) {
        if (!ok_ || n > left_) return ok_ = false;
        if (n) std::memcpy(out, p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }
    template <typename T>
    bool number(T& value) {
        uint8_t raw[sizeof(T)];
        if (!bytes(raw, sizeof raw)) return false;
        value = 0;
        // Bytes are folded from last to first, so the first byte ends lowest. Example: 34 12 read
        // as uint16_t gives 0x1234.
        for (size_t i = sizeof(T); i-- > 0;) value = T(value << 8 | raw[i]);
        return true;
    }
    bool skip(size_t n) {
        if (!ok_ || n > left_) return ok_ = false;
        p_ += n;
        left_ -= n;
        return true;
    }
    const uint8_t* here() const { return p_; }
    size_t left() const { return left_; }

private:
    const uint8_t* p_;
    size_t left_;
    bool ok_ = true;
};

// Converts in two passes, first counting UTF-16 units and then filling them; MB_ERR_INVALID_CHARS
// makes malformed UTF-8 fail instead of becoming replacement characters.
bool utf8Text(const uint8_t* p, size_t n, std::wstring& out) {
    out.clear();
    if (n == 0) return true;
    const int units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(p),
                                            static_cast<int>(n), nullptr, 0);
    if (units <= 0) return false;
    out.resize(static_cast<size_t>(units));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(p), static_cast<int>(n),
                                 &out[0], units) == units;
}

bool readText(Reader& in, std::wstring& out) {
    uint16_t length = 0;
    // The length is checked against what is left, so the skip below cannot fail.
    if (!in.number(length) || length > in.left()) return false;
    const uint8_t* at = in.here();
    in.skip(length);
    return utf8Text(at, length, out);
}

// Upper-cased copies serve as case-blind keys for the duplicate and parent checks.
std::wstring upper(std::wstring text) {
    if (!text.empty()) ::CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

bool isZero(const Sha256Digest& digest) {
    for (uint8_t b : digest)
        if (b) return false;
    return true;
}

// What each operation needs of its sizes and data.
const char* operationProblem(const PatchEntry& e) {
    // The size limit is tested for every operation before the per-operation rules.
    if (e.oldSize > kPatchMaxFileSize || e.newSize > kPatchMaxFileSize) return "file size too large";
    switch (e.operation) {
        case PatchOperation::Same:
            if (e.oldSize != e.newSize || e.oldSha != e.newSha) return "same file with two contents";
            if (e.dataSize) return "same file with data";
            return nullptr;
        case PatchOperation::Patch:
            if (!e.dataSize) return "patch without data";
            return nullptr;
        case PatchOperation::Add:
            if (e.oldSize || !isZero(e.oldSha)) return "added file with an old content";
            if (!e.dataSize) return "added file without data";
            return nullptr;
        case PatchOperation::Remove:
            if (e.newSize || !isZero(e.newSha)) return "removed file with a new content";
            if (e.dataSize) return "removed file with data";
            return nullptr;
        case PatchOperation::Folder:
            if (e.oldSize || e.newSize || e.dataSize || !isZero(e.oldSha) || !isZero(e.newSha))
                return "folder with sizes or data";
            if (e.hasAttributes) return "folder with attributes";
            return nullptr;
    }
    return "unknown operation";
}

}  // namespace

bool parsePatch(const uint8_t* bytes, size_t size, PatchManifest& manifest, std::string& error) {
    manifest = PatchManifest();
    // The null and length test comes first, so the magic compare never reads past `bytes`.
    if (!bytes || size < kPatchHeaderSize) return error = "patch shorter than its header", false;
    if (std::memcmp(bytes, kPatchMagic, sizeof kPatchMagic) != 0) return error = "not a patch", false;

    // After the 8-byte magic, the five fields take exactly the remaining 56 bytes of a header
    // already known to be present, so these reads need no checks.
    Reader header(bytes + 8, kPatchHeaderSize - 8);
    uint32_t version = 0, count = 0;
    uint64_t manifestSize = 0, dataSize = 0;
    Sha256Digest checksum;
    header.number(version);
    header.number(count);
    header.number(manifestSize);
    header.number(dataSize);
    header.bytes(checksum.data(), checksum.size());
    if (version != kPatchFormatVersion) return error = "unknown patch format version " + std::to_string(version), false;
    const uint64_t body = size - kPatchHeaderSize;
    // manifestSize is tested against the body first, so the subtraction cannot wrap. Example: a
    // 1000-byte patch has a 936-byte body; with manifestSize 900, the data size must be exactly
    // 36.
    if (manifestSize > body || dataSize != body - manifestSize) return error = "patch sizes do not add up", false;
    // The whole body is hashed before any of it is parsed.
    if (sha256Of(bytes + kPatchHeaderSize, static_cast<size_t>(body)) != checksum)
        return error = "patch checksum mismatch (damaged)", false;

    const uint8_t* data = bytes + kPatchHeaderSize + manifestSize;
    Reader in(bytes + kPatchHeaderSize, static_cast<size_t>(manifestSize));
    if (!readText(in, manifest.fromVersion) || !readText(in, manifest.toVersion))
        return error = "bad version text", false;
    // Each entry takes at least its fixed part: a count beyond that is a lie.
    constexpr size_t kFixedEntry = 1 + 1 + 2 + 4 + 8 + 32 + 8 + 32 + 8;
    // kFixedEntry is 96, so with 200 bytes left at most 2 entries fit; a larger count is refused
    // before reserve can allocate for it.
    if (count > in.left() / kFixedEntry) return error = "entry count beyond the manifest", false;
    manifest.entries.reserve(count);

    std::unordered_set<std::wstring> names, files;
    uint64_t dataUsed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        PatchEntry e;
        uint8_t operation = 0, hasAttributes = 0;
        uint16_t pathLength = 0;
        uint64_t entryData = 0;
        in.number(operation);
        in.number(hasAttributes);
        in.number(pathLength);
        in.number(e.attributes);
        in.number(e.oldSize);
        in.bytes(e.oldSha.data(), 32);
        in.number(e.newSize);
        in.bytes(e.newSha.data(), 32);
        // The fixed reads above go unchecked because Reader latches a failure; testing the last
        // one covers them all.
        if (!in.number(entryData)) return error = "manifest truncated", false;
        const std::string where = "entry " + std::to_string(i) + ": ";
        if (pathLength > in.left()) return error = where + "path beyond the manifest", false;
        if (!utf8Text(in.here(), pathLength, e.path)) return error = where + "path is not UTF-8", false;
        in.skip(pathLength);
        if (operation > static_cast<uint8_t>(PatchOperation::Folder) || hasAttributes > 1)
            return error = where + "unknown operation", false;
        e.operation = static_cast<PatchOperation>(operation);
        e.hasAttributes = hasAttributes == 1;
        if (!isPlainRelativePath(e.path)) return error = where + "path is not a plain relative path", false;
        // Each earlier step passed this test, so dataUsed never exceeds dataSize and the
        // subtraction cannot wrap.
        if (entryData > dataSize - dataUsed) return error = where + "data beyond the patch", false;
        e.dataSize = static_cast<size_t>(entryData);
        e.data = e.dataSize ? data + dataUsed : nullptr;
        dataUsed += entryData;
        if (const char* problem = operationProblem(e)) return error = where + problem, false;
        const std::wstring key = upper(e.path);
        if (!names.insert(key).second) return error = where + "path named twice", false;
        // Folders go into `names` only, so a folder may be a parent level of other entries while a
        // file may not.
        if (e.operation != PatchOperation::Folder) files.insert(key);
        manifest.entries.push_back(std::move(e));
    }
    // Together with the count check, this makes the entries fill the manifest exactly.
    if (in.left() != 0) return error = "bytes after the last entry", false;
    if (dataUsed != dataSize) return error = "data not used up by the entries", false;
    // No file may stand where another entry needs a folder.
    for (const PatchEntry& e : manifest.entries) {
        const std::wstring key = upper(e.path);
        // Every prefix ending before a backslash is a parent level. Example: A\B\C is refused when
        // A\B is a file entry, whether that entry comes before or after it.
        for (size_t cut = key.find(L'\\'); cut != std::wstring::npos; cut = key.find(L'\\', cut + 1))
            if (files.count(key.substr(0, cut))) return error = "a file is named as a folder of another path", false;
    }
    return true;
}

}  // namespace lumora
