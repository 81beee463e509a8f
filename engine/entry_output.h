// EntryOutput: where the unpacked entries of an archive go.
//
// Every effect that unpacking has on the file system goes through one of the
// two calls below: creating a folder, and writing one whole file. The
// extraction (archive_extraction.h) decides what to write and in which
// order; an EntryOutput decides how it reaches the disk. PlainEntryOutput
// writes straight into place; another implementation may, for example, keep
// what it replaces and write under a temporary name first.
//
// How the extraction calls it:
//   - From one thread only, one call at a time: the thread that called
//     unzip_7z_file. Decoding may run on other threads, never these calls.
//   - In entry order (archive order). An entry's missing parent folders come
//     first, parents before children, then the entry itself: createFolder for
//     a folder entry, writeFile for a file entry (empty files included).
//   - Paths are full paths: the destination folder, '\', then the entry's
//     mapped name, with '\' between all levels and no trailing '\'. Every
//     path lies strictly below the destination folder (which exists before
//     the first call and is never passed in), and fits in MAX_PATH units with
//     its terminator. Names are already checked: no "..", drive, stream or
//     device segments.
//   - createFolder is called once for each folder level below the
//     destination before the first thing inside it is written, and for each
//     folder entry. A level may come again (for instance a folder entry for
//     a level already created as a parent, or the same folder spelt in
//     another case): a folder that exists already counts as success.
//   - writeFile gets the entry's complete, checked bytes (CRC verified); the
//     bytes stay valid only during the call. A file that exists already is
//     replaced.
//   - When the extraction stops (a failure, or the stop request), no further
//     call comes. Everything the output did so far stays as it is: undoing
//     it is the output's (or its owner's) business.
//   - All calls have returned before unzip_7z_file returns.
//
// What a call returns:
//   OutputResult{} (stage None) means done. Any other stage stops the
//   extraction before the next entry; unzip_7z_file then returns 11 and logs
//   the stage's line with `error` (the system error code):
//     Create  "---unzip_7z_file: OutFile_OpenW error, filename : <path> ,last error:<error>---"
//     Write   "---unzip_7z_file: File_Write error --"
//     Close   "---unzip_7z_file: File_Close error --"
//   A createFolder failure is reported as Create, with the folder's path.
//   No progress message is posted for the entry whose call failed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumora {

// The step of putting an entry on disk that failed.
enum class OutputStage {
    None,    // nothing failed
    Create,  // creating or replacing the file (or creating the folder)
    Write,   // writing its bytes (failed or short)
    Close,   // closing it
};

struct OutputResult {
    OutputStage stage = OutputStage::None;
    unsigned long error = 0;  // system error code of the failed step
    bool ok() const { return stage == OutputStage::None; }
};

// One file entry, ready to be written.
struct OutputFile {
    const wchar_t* path = nullptr;  // full destination path (see above)
    const uint8_t* data = nullptr;  // `size` bytes; may be null when size is 0
    size_t size = 0;
    bool hasAttributes = false;  // whether the archive stores an attribute word
    uint32_t attributes = 0;     // that word, as stored
    // The CRC-32 of the bytes, when known already (the archive's own, which
    // the bytes were checked against before they were handed out).
    bool hasCrc32 = false;
    uint32_t crc32 = 0;
};

class EntryOutput {
public:
    virtual ~EntryOutput() = default;
    virtual OutputResult createFolder(const wchar_t* path) = 0;
    virtual OutputResult writeFile(const OutputFile& file) = 0;
};

// Creates or replaces `path` (write access, others may read) with the given
// FILE_ATTRIBUTE_* bits, writes `size` bytes, closes it. The building block
// of PlainEntryOutput, for other outputs to reuse (for instance under a
// temporary name). Attributes given here cost nothing extra, where setting
// them afterwards costs another open under Wine; note that CreateFileW
// refuses to replace a hidden or system file unless the same bits are given,
// and adds FILE_ATTRIBUTE_ARCHIVE when it replaces a file.
OutputResult writeWholeFile(const wchar_t* path, const uint8_t* data, size_t size,
                            uint32_t attributes = 0x80 /* FILE_ATTRIBUTE_NORMAL */);

// Straight into place: CreateDirectoryW (whose failure is not reported: the
// first file inside a folder that could not be made fails to open, and that
// is reported), writeWholeFile, then the attributes the stored word allows
// (file_attributes.h) with SetFileAttributesW (its result ignored). Allowed
// attributes that creating the file gives exactly (archive, with read-only or
// not-indexed or neither) are given to writeWholeFile instead.
class PlainEntryOutput final : public EntryOutput {
public:
    OutputResult createFolder(const wchar_t* path) override;
    OutputResult writeFile(const OutputFile& file) override;
};

}  // namespace lumora
