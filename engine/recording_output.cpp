/*
 * Wraps another EntryOutput, forwarding folder creations and file writes and, only when they
 * succeed, noting each as a record entry relative to the install folder. index_ maps the
 * upper-cased relative path to its place in record_.entries, so a repeated path updates one entry.
 * writeRecords then writes the full record into bin and a filtered copy into each site folder, all
 * through the inner output.
 */
#include "engine/recording_output.h"

#include <windows.h>

#include "support/text.h"

namespace lumora {
namespace {

std::wstring upper(std::wstring text) {
    if (!text.empty()) ::CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

std::wstring firstLevel(const std::wstring& relative) {
    return relative.substr(0, relative.find(L'\\'));
}

}  // namespace

RecordingOutput::RecordingOutput(std::wstring installDir, EntryOutput& inner)
    : installDir_(std::move(installDir)), inner_(inner) {}

OutputResult RecordingOutput::createFolder(const wchar_t* path) {
    OutputResult result = inner_.createFolder(path);
    if (result.ok()) note(path, true, 0, 0);
    return result;
}

OutputResult RecordingOutput::writeFile(const OutputFile& file) {
    OutputResult result = inner_.writeFile(file);
    if (result.ok())
        note(file.path, false, file.size,
             file.hasCrc32 ? file.crc32 : crc32Update(0, file.data, file.data ? file.size : 0));
    return result;
}

void RecordingOutput::note(const std::wstring& fullPath, bool folder, uint64_t size, uint32_t crc) {
    // Paths not strictly below installDir, such as the folder itself, are not noted. The relative
    // part drops installDir and its backslash.
    if (fullPath.size() <= installDir_.size() + 1) return;
    RecordEntry entry{fullPath.substr(installDir_.size() + 1), folder, size, crc};
    auto [place, added] = index_.emplace(upper(entry.path), record_.entries.size());
    if (added)
        record_.entries.push_back(std::move(entry));
    else  // the first spelling stays: that is the name on disk
        record_.entries[place->second] = RecordEntry{record_.entries[place->second].path, folder, size, crc};
}

bool RecordingOutput::lists(const std::wstring& relative) const {
    return index_.count(upper(relative)) != 0;
}

void RecordingOutput::keep(const RecordEntry& entry) {
    if (lists(entry.path)) return;
    index_.emplace(upper(entry.path), record_.entries.size());
    record_.entries.push_back(entry);
}

std::vector<std::wstring> RecordingOutput::siteFolders() const {
    std::vector<std::wstring> sites;
    for (const RecordEntry& entry : record_.entries) {
        const std::wstring top = firstLevel(entry.path);
        // Only files one level deep in a top folder other than bin qualify. For "site1\app.xml"
        // top is "site1"; "app.xml" at the root or "site1\x\app.xml" does not count.
        if (entry.folder || top.size() == entry.path.size() || equalsNoCase(top, L"bin")) continue;
        if (equalsNoCase(entry.path, top + L"\\app.xml")) sites.push_back(top);
    }
    return sites;
}

OutputResult RecordingOutput::writeRecord(const std::wstring& folder, const InstallRecord& record) {
    const std::string text = formatInstallRecord(record);
    const std::wstring path = installDir_ + L"\\" + folder + L"\\" + kRecordFileName;
    OutputFile file;
    file.path = path.c_str();
    file.data = reinterpret_cast<const uint8_t*>(text.data());
    file.size = text.size();
    return inner_.writeFile(file);
}

OutputResult RecordingOutput::writeRecords() {
    // index_ keys are upper-cased, so "BIN" matches a bin folder noted in any case.
    if (!index_.count(L"BIN")) {
        OutputResult made = inner_.createFolder((installDir_ + L"\\bin").c_str());
        if (!made.ok()) return made;
    }
    OutputResult result = writeRecord(L"bin", record_);
    for (const std::wstring& site : siteFolders()) {
        if (!result.ok()) break;
        InstallRecord siteRecord;
        const std::wstring prefix = upper(site + L"\\");
        for (const RecordEntry& entry : record_.entries) {
            // A site record keeps the site folder itself and every entry under site\, compared
            // without case.
            if (upper(entry.path) == upper(site) || upper(entry.path).compare(0, prefix.size(), prefix) == 0)
                siteRecord.entries.push_back(entry);
        }
        result = writeRecord(site, siteRecord);
    }
    return result;
}

}  // namespace lumora
