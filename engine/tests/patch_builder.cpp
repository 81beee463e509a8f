/*
 * Serializes a list of BuildEntry values into the byte layout that parsePatch reads. The layout is
 * a header (magic, format version, entry count, manifest size, data size and a 32-byte checksum
 * slot), then a manifest holding two version strings and one fixed-width record plus path per
 * entry, then every entry's data in entry order. All integers go out little-endian through put.
 * The factory functions fill only the fields each operation uses, while BuildOptions and
 * rawOperation let tests store wrong values on purpose. reseal recomputes the checksum after a
 * test edits bytes, and rawFrame makes zstd frames without a compressor.
 */
#include "engine/tests/patch_builder.h"

#include <cstring>

#include "engine/tests/test_support.h"

namespace lumora::test {
namespace {

// Writes value low byte first; for example, put<uint16_t>(out, 0x0102) appends 0x02 then 0x01.
// Widening to uint64_t first keeps every shift, up to 56 bits, defined even for narrow types.
template <typename T>
void put(std::string& out, T value) {
    for (size_t i = 0; i < sizeof(T); ++i) out += static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xff);
}

void putDigest(std::string& out, const Sha256Digest& digest) {
    out.append(reinterpret_cast<const char*>(digest.data()), digest.size());
}

Sha256Digest shaOf(const std::string& s) {
    return sha256Of(s.data(), s.size());
}

}  // namespace

// An unchanged file carries the same size and hash as both its old and new content and has no
// data, the combination the parser accepts for this operation.
BuildEntry sameFile(const std::string& path, const std::string& content) {
    BuildEntry e;
    e.operation = PatchOperation::Same;
    e.path = path;
    e.oldSize = e.newSize = content.size();
    e.oldSha = e.newSha = shaOf(content);
    return e;
}

BuildEntry patchedFile(const std::string& path, const std::string& oldContent, const std::string& newContent,
                       const std::string& frame) {
    BuildEntry e;
    e.operation = PatchOperation::Patch;
    e.path = path;
    // Both versions' sizes and hashes are stored, and the frame becomes the entry's data.
    e.oldSize = oldContent.size();
    e.oldSha = shaOf(oldContent);
    e.newSize = newContent.size();
    e.newSha = shaOf(newContent);
    e.data = frame;
    return e;
}

BuildEntry addedFile(const std::string& path, const std::string& content, const std::string& frame) {
    BuildEntry e;
    e.operation = PatchOperation::Add;
    e.path = path;
    // Old size and hash stay zero, since an added file has no old content.
    e.newSize = content.size();
    e.newSha = shaOf(content);
    e.data = frame;
    return e;
}

BuildEntry removedFile(const std::string& path, const std::string& content) {
    BuildEntry e;
    e.operation = PatchOperation::Remove;
    e.path = path;
    // New size and hash stay zero and data stays empty, since a removed file has no new content.
    e.oldSize = content.size();
    e.oldSha = shaOf(content);
    return e;
}

BuildEntry folder(const std::string& path) {
    // A folder has only a path; all sizes, hashes and data stay zero.
    BuildEntry e;
    e.operation = PatchOperation::Folder;
    e.path = path;
    return e;
}

std::string buildPatch(const std::vector<BuildEntry>& entries, const BuildOptions& options) {
    std::string manifest, data;
    put<uint16_t>(manifest, options.fromVersion.size());
    manifest += options.fromVersion;
    put<uint16_t>(manifest, options.toVersion.size());
    manifest += options.toVersion;
    for (const BuildEntry& e : entries) {
        // rawOperation is stored only when it differs from its 0xff default, so a test can write
        // an operation value the enum lacks.
        put<uint8_t>(manifest, e.rawOperation != 0xff ? e.rawOperation : static_cast<uint8_t>(e.operation));
        put<uint8_t>(manifest, e.hasAttributes ? 1 : 0);
        put<uint16_t>(manifest, e.path.size());
        put<uint32_t>(manifest, e.attributes);
        put<uint64_t>(manifest, e.oldSize);
        putDigest(manifest, e.oldSha);
        put<uint64_t>(manifest, e.newSize);
        putDigest(manifest, e.newSha);
        // The data size is the last fixed field, and the path bytes follow it. A manifest test
        // finds this field as the 8 bytes before the path text.
        put<uint64_t>(manifest, e.data.size());
        manifest += e.path;
        data += e.data;
    }
    manifest += options.afterEntries;
    data += options.afterData;
    std::string patch(kPatchMagic, sizeof kPatchMagic);
    put<uint32_t>(patch, options.formatVersion);
    // countAdjust is added in signed 64 bits so a negative adjustment works; for example, five
    // entries with -1 store 4.
    put<uint32_t>(patch, static_cast<uint32_t>(static_cast<int64_t>(entries.size()) + options.countAdjust));
    put<uint64_t>(patch, manifest.size());
    put<uint64_t>(patch, data.size());
    // The checksum slot is zeroed here and filled by reseal once the whole patch is assembled.
    patch.append(32, '\0');
    patch += manifest;
    patch += data;
    reseal(patch);
    return patch;
}

void reseal(std::string& patch) {
    // A patch shorter than its header has no slot to fill and is left as it is.
    if (patch.size() < kPatchHeaderSize) return;
    // The sum covers the manifest and data after the header but not the header itself, so writing
    // it does not change it.
    const Sha256Digest sum = sha256Of(patch.data() + kPatchHeaderSize, patch.size() - kPatchHeaderSize);
    std::memcpy(&patch[32], sum.data(), sum.size());
}

std::string rawFrame(const std::string& content, uint8_t windowExponent) {
    std::string frame("\x28\xb5\x2f\xfd", 4);
    if (windowExponent == 0xff) {
        frame += static_cast<char>(0xe0);  // single segment, 8-byte content size
    } else {
        frame += static_cast<char>(0xc0);  // window descriptor, 8-byte content size
        frame += static_cast<char>(windowExponent << 3);
    }
    put<uint64_t>(frame, content.size());
    // The do-while loop gives empty content one block, a last raw block of size 0.
    size_t at = 0;
    do {
        // Blocks hold at most 100000 bytes; for example, 250000 bytes become blocks of 100000,
        // 100000 and 50000.
        const size_t n = content.size() - at < 100000 ? content.size() - at : 100000;
        const bool last = at + n == content.size();
        // The size sits above the three low bits, which leave the block type at zero and set bit 0
        // only on the last block. For the last block above, 50000 << 3 | 1 = 400001, written as
        // three little-endian bytes.
        const uint32_t header = static_cast<uint32_t>(n) << 3 | (last ? 1 : 0);  // raw block
        frame += static_cast<char>(header & 0xff);
        frame += static_cast<char>((header >> 8) & 0xff);
        frame += static_cast<char>((header >> 16) & 0xff);
        frame.append(content, at, n);
        at += n;
    } while (at < content.size());
    return frame;
}

std::string fixtureText(const wchar_t* name) {
    const PayloadView view = fixture(name);
    // A missing fixture yields an empty string, which the apply tests check for.
    return view ? std::string(static_cast<const char*>(view.data), view.size) : std::string();
}

}  // namespace lumora::test
