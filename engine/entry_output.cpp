#include "engine/entry_output.h"

#include <windows.h>

#include "engine/file_attributes.h"
#include "support/unique_resource.h"

namespace lumora {

namespace {
// An attribute word that CreateFileW, creating or replacing a file, leaves
// exactly as it is: the archive bit (which it adds when it replaces), with
// read-only and not-indexed or without.
bool createGivesExactly(uint32_t word) {
    constexpr uint32_t kMayGo = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    return (word & FILE_ATTRIBUTE_ARCHIVE) && (word & ~(FILE_ATTRIBUTE_ARCHIVE | kMayGo)) == 0;
}
}  // namespace

OutputResult writeWholeFile(const wchar_t* path, const uint8_t* data, size_t size, uint32_t attributes) {
    // As the SDK's output file: create or replace, write access, others may
    // read; written in pieces of at most 4 MB.
    constexpr size_t kPiece = size_t(1) << 22;
    UniqueHandle file(::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, attributes, nullptr));
    if (!file) return {OutputStage::Create, ::GetLastError()};
    for (size_t done = 0; done < size;) {
        const DWORD piece = static_cast<DWORD>(size - done < kPiece ? size - done : kPiece);
        DWORD written = 0;
        if (!::WriteFile(file.get(), data + done, piece, &written, nullptr))
            return {OutputStage::Write, ::GetLastError()};
        if (written != piece) return {OutputStage::Write, ERROR_WRITE_FAULT};
        done += written;
    }
    if (!::CloseHandle(file.release())) return {OutputStage::Close, ::GetLastError()};
    return {};
}

OutputResult PlainEntryOutput::createFolder(const wchar_t* path) {
    ::CreateDirectoryW(path, nullptr);
    return {};
}

OutputResult PlainEntryOutput::writeFile(const OutputFile& file) {
    uint32_t attributes = 0;
    const bool apply = file.hasAttributes && attributesToApply(file.attributes, attributes);
    if (apply && createGivesExactly(attributes)) return writeWholeFile(file.path, file.data, file.size, attributes);
    OutputResult result = writeWholeFile(file.path, file.data, file.size);
    if (result.ok() && apply) ::SetFileAttributesW(file.path, attributes);
    return result;
}

}  // namespace lumora
