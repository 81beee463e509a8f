#include "engine/archive_extraction.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_set>

#include "engine/block_pipeline.h"
#include "engine/directory_chain.h"
#include "engine/entry_name.h"
#include "engine/sevenzip_archive.h"
#include "support/install_log.h"
#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {

namespace {

constexpr int kNameAllocationFailed = 2;
constexpr int kOutputFileFailed = 11;

// The destination counts as present when a search in it finds a folder (".")
// or an archived file first.
bool destinationPresent(const std::wstring& destination) {
    std::wstring pattern = destination;
    if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
    pattern += L"*.*";
    WIN32_FIND_DATAW found;
    UniqueFindHandle search(::FindFirstFileW(pattern.c_str(), &found));
    if (!search) return false;
    return (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE)) != 0;
}

// Asks the output for the folder levels of an entry's path below the
// destination, each level once per extraction, parents first.
class FolderLevels {
public:
    explicit FolderLevels(EntryOutput& output) : output_(output) {}

    // The levels of `path` from `nameStart` up to (not including) `end`, and
    // `path` itself when `end` is its size. On failure `failed` names the
    // level that could not be made.
    OutputResult create(const std::wstring& path, size_t nameStart, size_t end, std::wstring& failed) {
        if (end <= nameStart) return {};
        std::wstring level = path.substr(0, end);
        if (made_.count(level)) return {};  // and so were the levels above it
        for (size_t p = nameStart; p <= end; ++p) {
            if (p != end && path[p] != L'\\') continue;
            level.assign(path, 0, p);
            if (!made_.insert(level).second) continue;
            OutputResult result = output_.createFolder(level.c_str());
            if (!result.ok()) {
                failed = level;
                return result;
            }
        }
        return {};
    }

    // A folder entry: asked for even when it was made as a parent before.
    OutputResult createEntry(const std::wstring& path, size_t nameStart, std::wstring& failed) {
        const size_t parentEnd = path.rfind(L'\\');
        OutputResult result = create(path, nameStart, parentEnd == std::wstring::npos ? 0 : parentEnd, failed);
        if (!result.ok()) return result;
        made_.insert(path);
        result = output_.createFolder(path.c_str());
        if (!result.ok()) failed = path;
        return result;
    }

private:
    EntryOutput& output_;
    std::unordered_set<std::wstring> made_;
};

void logOutputFailure(const OutputResult& result, const std::wstring& path) {
    switch (result.stage) {
        case OutputStage::None:
            break;
        case OutputStage::Create:
            writeInstallLog("\n---unzip_7z_file: OutFile_OpenW error, filename : %s ,last error:%lu---\n",
                            wideToAnsi(path).c_str(), result.error);
            break;
        case OutputStage::Write:
            writeInstallLog("\n---unzip_7z_file: File_Write error --\n");
            break;
        case OutputStage::Close:
            writeInstallLog("\n---unzip_7z_file: File_Close error --\n");
            break;
    }
}

// The UTF-16 name buffer, grown to the longest name met.
class NameBuffer {
public:
    bool reserve(size_t units) {
        if (units <= capacity_) return true;
        buffer_.reset(static_cast<wchar_t*>(std::malloc(units * sizeof(wchar_t))));
        capacity_ = buffer_ ? units : 0;
        return buffer_ != nullptr;
    }
    wchar_t* get() { return buffer_.get(); }

private:
    struct Free {
        void operator()(wchar_t* p) const { std::free(p); }
    };
    std::unique_ptr<wchar_t, Free> buffer_;
    size_t capacity_ = 0;
};

void logLongPath(const std::wstring& destination, std::wstring_view name) {
    std::wstring full = name.empty() ? destination : destination + L"\\" + std::wstring(name);
    writeInstallLog("\n---unzip_7z_file: OutFile_OpenW error, filename : %s ,last error:%lu---\n",
                    wideToAnsi(full).c_str(), static_cast<unsigned long>(ERROR_FILENAME_EXCED_RANGE));
}

}  // namespace

uint32_t getunzipfilenum(const PayloadView& archive) {
    SevenZipArchive reader;
    return reader.open(archive.data, archive.size) == 0 ? reader.entryCount() : 0;
}

std::vector<std::wstring> topLevelNames(const PayloadView& archive) {
    SevenZipArchive reader;
    std::vector<std::wstring> names;
    if (reader.open(archive.data, archive.size) != 0) return names;
    for (uint32_t i = 0; i < reader.entryCount(); ++i) {
        std::wstring name(reader.nameLength(i), L'\0');
        if (name.empty()) continue;
        reader.copyName(i, &name[0]);
        name.resize(std::min(name.find(L'\0'), name.find_first_of(L"\\/")));
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

int unzip_7z_file(const PayloadView& archive, const std::wstring& destination, HWND window, UINT message,
                  const UnzipOptions& options) {
    // A destination that leaves no room in the path buffer for a separator and
    // a name is refused before anything is created.
    if (destination.size() + 2 >= MAX_PATH) {
        logLongPath(destination, L"");
        return kOutputFileFailed;
    }
    if (!destinationPresent(destination) && !CreateDirectoryChain(destination)) {
        writeInstallLog("\n---unzip_7z_file: %s create faile ---\n", wideToAnsi(destination).c_str());
        return kUnzipDestinationFailed;
    }

    PlainEntryOutput plainOutput;
    EntryOutput& output = options.output ? *options.output : plainOutput;
    FolderLevels levels(output);

    SevenZipArchive ownReader;
    std::optional<BlockPipeline> ownBlocks;
    int result = 0;
    if (!options.prepared) {
        result = ownReader.open(archive.data, archive.size);
        // Decoding starts here, on helper threads; it is stopped and joined
        // when `ownBlocks` goes, on every way out of this function.
        ownBlocks.emplace(ownReader, BlockPipeline::defaultSettings(ownReader));
    }
    const SevenZipArchive& reader = options.prepared ? *options.prepared.reader : ownReader;
    BlockPipeline& blocks = options.prepared ? *options.prepared.pipeline : *ownBlocks;
    const unsigned archiveIndex = options.prepared ? options.prepared.index : 0;
    const uint32_t count = reader.entryCount();
    NameBuffer name;
    for (uint32_t i = 0; i < count; ++i) {
        if (options.stop && options.stop->load()) {
            result = kUnzipStopped;
            break;
        }
        const bool folder = reader.isFolder(i);
        const size_t nameLength = reader.nameLength(i);
        if (!name.reserve(nameLength)) {
            writeInstallLog("\n---unzip_7z_file: mem error ---\n");
            result = kNameAllocationFailed;
            break;
        }
        reader.copyName(i, name.get());

        const uint8_t* bytes = nullptr;
        if (!folder) {
            int extracted = blocks.entryBytes(archiveIndex, i, bytes);
            if (extracted != 0) {
                writeInstallLog("\n---unzip_7z_file: SzArEx_Extract error,error code : %d ---\n", extracted);
                result = extracted;
                break;
            }
        }

        const std::wstring_view mapped =
            mapEntryName(nameLength ? std::wstring_view(name.get(), nameLength - 1) : std::wstring_view());
        if (!isSafeEntryName(mapped)) {
            writeInstallLog("\n---unzip_7z_file: unsafe entry name, filename : %s ---\n",
                            wideToAnsi(std::wstring(mapped)).c_str());
            result = kUnzipUnsafeEntryName;
            break;
        }
        const EntryPath target = entryPath(destination, mapped);
        if (target.path.size() + 1 > MAX_PATH) {
            logLongPath(destination, mapped);
            result = kOutputFileFailed;
            break;
        }

        std::wstring failedPath;
        OutputResult written;
        if (folder) {
            // A folder entry that stands for the destination itself: it exists.
            if (target.nameStart < target.path.size())
                written = levels.createEntry(target.path, target.nameStart, failedPath);
        } else if (target.nameStart == target.path.size()) {
            // A file entry that stands for the destination folder: the folder
            // cannot be opened as a file.
            written = {OutputStage::Create, ERROR_ACCESS_DENIED};
            failedPath = target.path;
        } else {
            written = levels.create(target.path, target.nameStart, target.path.rfind(L'\\'), failedPath);
            if (written.ok()) {
                OutputFile file;
                file.path = target.path.c_str();
                file.data = bytes;
                file.size = static_cast<size_t>(reader.entrySize(i));
                file.hasAttributes = reader.attributes(i, file.attributes);
                file.hasCrc32 = reader.storedCrc(i, file.crc32);
                written = output.writeFile(file);
                if (!written.ok()) failedPath = target.path;
            }
        }
        if (!written.ok()) {
            logOutputFailure(written, failedPath);
            result = kOutputFileFailed;
            break;
        }
        blocks.entryDone(archiveIndex, i);
        if (window) ::PostMessageW(window, message, i, count);
    }
    return result;
}

}  // namespace lumora
