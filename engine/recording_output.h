// RecordingOutput: an EntryOutput (entry_output.h) that passes every folder
// and file on to another output and notes what was written, so that the
// install's record (install_record.h) can be written through the same output
// before its commit.
//
//   RecordingOutput recording(installDir, transaction);
//   ... unzip_7z_file(..., options.output = &recording) for each archive ...
//   recording.writeRecords()      the client record and one per site folder,
//                                 written through the same output
//
// Only what the inner output accepted is noted. A path written twice (the
// site package and the client archive may both carry a file) is noted once,
// as first spelt, with the last contents; paths are compared without case. Paths the
// extraction passes lie strictly below installDir (entry_output.h).
//
// A site folder is a top-level folder other than bin\ into which an "app.xml"
// was written directly; its record lists that folder and what was written
// below it. The client record (bin\) lists everything written.
#pragma once

#include <string>
#include <unordered_map>

#include "engine/entry_output.h"
#include "engine/install_record.h"

namespace lumora {

class RecordingOutput final : public EntryOutput {
public:
    RecordingOutput(std::wstring installDir, EntryOutput& inner);

    OutputResult createFolder(const wchar_t* path) override;
    OutputResult writeFile(const OutputFile& file) override;

    // Everything noted so far, in the order first written.
    const InstallRecord& record() const { return record_; }
    // Whether `relative` was noted (compared without case).
    bool lists(const std::wstring& relative) const;
    // Notes an entry that was not written now but stays the product's (a file
    // of an earlier install that could not be taken away).
    void keep(const RecordEntry& entry);
    // The top-level folders found to be site folders, as first spelt.
    std::vector<std::wstring> siteFolders() const;

    // Writes <installDir>\bin\install.rec and <installDir>\<site>\install.rec
    // through the inner output (bin\ is created through it when missing).
    // Stops at the first failure and returns it.
    OutputResult writeRecords();

private:
    void note(const std::wstring& fullPath, bool folder, uint64_t size, uint32_t crc);
    OutputResult writeRecord(const std::wstring& folder, const InstallRecord& record);

    std::wstring installDir_;
    EntryOutput& inner_;
    InstallRecord record_;
    std::unordered_map<std::wstring, size_t> index_;  // upper-cased path -> entry
};

}  // namespace lumora
