#include "engine/install_transaction.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "engine/file_attributes.h"
#include "engine/install_recovery.h"
#include "support/folder_security.h"
#include "support/install_log.h"
#include "support/plain_path.h"
#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {

namespace {

using Kind = JournalRecord::Kind;

OutputResult failedAt(OutputStage stage, unsigned long error) {
    return {stage, error ? error : static_cast<unsigned long>(ERROR_WRITE_FAULT)};
}

// Keys for the sets of paths: the file system compares names without case.
std::wstring keyOf(std::wstring relative) {
    if (!relative.empty()) ::CharUpperBuffW(&relative[0], static_cast<DWORD>(relative.size()));
    return relative;
}

// Calls `each` with every level of `relative` from the top ("a", "a\b", ...).
template <typename Each>
unsigned long forEachLevel(const std::wstring& relative, Each&& each) {
    for (size_t i = 0; i <= relative.size(); ++i) {
        if (i < relative.size() && relative[i] != L'\\') continue;
        if (i == 0) continue;
        if (unsigned long error = each(relative.substr(0, i))) return error;
    }
    return 0;
}

// Before the commit record, the data of every file written reaches the disk
// in one go: FlushFileBuffers on the volume flushes all of its files (it
// needs administrator rights, which the installer has). The volume is the
// one that holds the install folder, found through its mount point (a volume
// mounted on a folder included). False when the flush failed; a folder on a
// network share has no volume of ours to flush and counts as flushed.
bool flushVolumeOf(const std::wstring& root, unsigned long& error) {
    std::wstring path = root;
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return true;
    if (path.rfind(L"\\\\?\\", 0) == 0) path = path.substr(4);
    if (path.rfind(L"\\\\", 0) == 0) return true;
    wchar_t mount[MAX_PATH + 1] = {};
    wchar_t volumeName[MAX_PATH + 1] = {};
    if (!::GetVolumePathNameW(path.c_str(), mount, MAX_PATH) ||
        !::GetVolumeNameForVolumeMountPointW(mount, volumeName, MAX_PATH)) {
        error = ::GetLastError();
        return false;
    }
    std::wstring device = volumeName;  // "\\?\Volume{...}\": the volume itself without the last '\'
    if (!device.empty() && device.back() == L'\\') device.pop_back();
    UniqueHandle volume(::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    if (!volume || !::FlushFileBuffers(volume.get())) {
        error = ::GetLastError();
        return false;
    }
    return true;
}

// Log messages are ANSI text; ours are written as UTF-16 literals.
void logLinkRefused(const std::wstring& path) {
    const std::wstring shown = path.rfind(L"\\\\?\\", 0) == 0 ? path.substr(4) : path;
    writeInstallLog("%s", wideToAnsi(L"\n---InstallFolder: 不跟随链接,安装停止: " + shown + L"---\n").c_str());
}

// Attributes a file can be given, and those a file this run writes ends with.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
DWORD attributesOfNewFile(const OutputFile& file) {
    uint32_t applied = 0;
    if (file.hasAttributes && attributesToApply(file.attributes, applied)) return applied;
    return FILE_ATTRIBUTE_ARCHIVE;  // what creating a file gives
}

// Whether the plain file at `path` holds exactly `size` bytes equal to
// `data`, read in pieces (a link is never read through).
bool holdsBytes(const std::wstring& path, const uint8_t* data, size_t size) {
    HandleFacts facts;
    UniqueHandle file = openPlainFile(path, &facts);
    if (!file || facts.size != static_cast<uint64_t>(size)) return false;
    constexpr DWORD kPiece = 1 << 20;
    std::vector<uint8_t> buffer(size < kPiece ? size : kPiece);
    for (size_t done = 0; done < size;) {
        const DWORD want = static_cast<DWORD>(size - done < kPiece ? size - done : kPiece);
        DWORD read = 0;
        if (!::ReadFile(file.get(), buffer.data(), want, &read, nullptr) || read != want ||
            std::memcmp(buffer.data(), data + done, want) != 0)
            return false;
        done += want;
    }
    return true;
}

// The whole file under its partial name, left open (for its rename) in
// `handle`.
OutputResult writePartial(const std::wstring& partial, const OutputFile& file, UniqueHandle& handle) {
    handle.reset(::CreateFileW(partial.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return failedAt(OutputStage::Create, ::GetLastError());
    DWORD written = 0;
    if (file.size && (!::WriteFile(handle.get(), file.data, static_cast<DWORD>(file.size), &written, nullptr) ||
                      written != file.size))
        return failedAt(OutputStage::Write, ::GetLastError());
    return {};
}

// Renames the open partial file to `target` through its handle (one step,
// no second open); where the system refuses that, closes it and moves it.
unsigned long renameOpenFile(UniqueHandle& handle, const std::wstring& partial, const std::wstring& target,
                             bool replace) {
    std::vector<uint8_t> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, target.data(), info->FileNameLength);
    if (::SetFileInformationByHandle(handle.get(), FileRenameInfo, info, static_cast<DWORD>(buffer.size()))) return 0;
    handle.reset();
    return ::MoveFileExW(partial.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) ? 0
                                                                                                   : ::GetLastError();
}

}  // namespace

InstallTransaction::InstallTransaction(const std::wstring& installDir) : work_(installDir) {}

InstallTransaction::~InstallTransaction() {
    if (begun_ && !finished_) rollBack();
    cleanUpAfterCommit();
}

// The install folder and the work folder are held (without delete sharing)
// for the whole run, so neither can be renamed and swapped for a link while
// the run goes through them; a link in place of the install folder itself
// is refused. The work folder and old\ are created admin-only.
unsigned long InstallTransaction::start() {
    if (begun_) return finished_ ? ERROR_INVALID_FUNCTION : 0;
    rootHeld_ = holdPlainFolder(work_.root());
    if (!rootHeld_) {
        logLinkRefused(work_.root());
        return kErrorStoppedOnLink;
    }
    if (holdsOnlyTheProduct()) secureAdminOnly(work_.root());
    if (!createAdminOnlyFolder(work_.folder())) return ::GetLastError();
    ::SetFileAttributesW(work_.folder().c_str(), FILE_ATTRIBUTE_HIDDEN);
    workHeld_ = holdPlainFolder(work_.folder());
    unsigned long error = workHeld_ ? 0 : kErrorStoppedOnLink;
    if (!error && !createAdminOnlyFolder(work_.keptRoot())) error = ::GetLastError();
    if (!error) error = journal_.create(work_.journal(), currentRunId());
    if (error) {
        journal_.close();
        workHeld_.reset();
        ::DeleteFileW(work_.journal().c_str());
        ::RemoveDirectoryW(work_.keptRoot().c_str());
        ::RemoveDirectoryW(work_.folder().c_str());
        return error;
    }
    begun_ = true;
    return 0;
}

unsigned long InstallTransaction::record(Kind kind, const std::wstring& relative, uint32_t attributes) {
    if (unsigned long error = start()) return error;
    JournalRecord entry;
    entry.kind = kind;
    entry.path = relative;
    entry.attributes = attributes;
    return journal_.append(entry);
}

// A folder level that exists already: it must be a plain folder (no link:
// what lies behind one is outside the install folder), by its attributes and
// by a handle opened on it. A top level (bin, res, a site folder...) is the
// product's own folder from an earlier install: it is given the admin-only
// descriptor (which reaches everything below it) and held for the run,
// since the install folder above it may be one that others can change.
// A link found there fails the install rather than being moved aside: the
// folder is left exactly as found for whoever rearranged it to see, and the
// rollback keeps the earlier install working.
// kErrorStoppedOnLink for a link; ERROR_DIRECTORY for a file of that
// name; 0 for a plain folder.
unsigned long InstallTransaction::adoptExistingLevel(const std::wstring& level, DWORD attributes) {
    const std::wstring target = work_.target(level);
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    UniqueHandle held = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? UniqueHandle() : holdPlainFolder(target);
    if (!held) {
        logLinkRefused(target);
        return kErrorStoppedOnLink;
    }
    if (level.find(L'\\') == std::wstring::npos) {
        secureAdminOnly(target);
        heldFolders_.push_back(std::move(held));
    }
    return 0;
}

// Like the plain output, a folder that cannot be made is not a failure of
// its own: the first file inside it fails to be created, and that is what
// gets reported. A journal that cannot be written or a link where a folder
// should be fail here.
unsigned long InstallTransaction::createFolderLevels(const std::wstring& relative) {
    bool blocked = false;
    return forEachLevel(relative, [&](const std::wstring& level) -> unsigned long {
        const std::wstring key = keyOf(level);
        if (blocked || folders_.count(key)) return 0;
        const std::wstring target = work_.target(level);
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (unsigned long error = record(Kind::Folder, level)) return error;
            if (createAdminOnlyFolder(target)) {
                made_.insert(key);
                // A new first level is held like an adopted one: the install
                // folder above it may let others rename what is in it.
                if (level.find(L'\\') == std::wstring::npos) heldFolders_.push_back(holdPlainFolder(target));
            } else {
                blocked = ::GetLastError() != ERROR_ALREADY_EXISTS;
            }
        } else {
            const unsigned long error = adoptExistingLevel(level, attributes);
            if (error == kErrorStoppedOnLink) return error;
            blocked = error != 0;  // a file of that name
        }
        if (!blocked) folders_.insert(key);
        return 0;
    });
}

unsigned long InstallTransaction::createKeptFolder(const std::wstring& relative) {
    return forEachLevel(relative, [this](const std::wstring& level) -> unsigned long {
        const std::wstring key = keyOf(level);
        if (keptFolders_.count(key)) return 0;
        // The work folder is new with this run: a level of old\ that exists
        // already was not made by it, and is not written into.
        if (!createAdminOnlyFolder(work_.kept(level))) return ::GetLastError();
        keptFolders_.insert(key);
        return 0;
    });
}

OutputResult InstallTransaction::createFolder(const wchar_t* path) {
    std::wstring relative;
    if (!work_.relativeOf(path, relative)) return failedAt(OutputStage::Create, ERROR_INVALID_NAME);
    if (unsigned long error = createFolderLevels(relative)) return failedAt(OutputStage::Create, error);
    return {};
}

// The file there now goes to old\<relative>, its attributes with it. Only
// when they keep it from being moved are they cleared first (recorded, so
// that they come back with the file).
unsigned long InstallTransaction::moveAside(const std::wstring& relative, const std::wstring& target,
                                            uint32_t attributes) {
    if (unsigned long error = createKeptFolder(parentOf(relative))) return error;
    const std::wstring kept = work_.kept(relative);
    if (::MoveFileExW(target.c_str(), kept.c_str(), 0)) return 0;
    unsigned long error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED || !(attributes & kProtectingAttributes)) return error;
    if (unsigned long recorded = record(Kind::Attributes, relative, attributes)) return recorded;
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (::MoveFileExW(target.c_str(), kept.c_str(), 0)) return 0;
    error = ::GetLastError();
    ::SetFileAttributesW(target.c_str(), attributes);
    return error;
}

OutputResult InstallTransaction::writeFile(const OutputFile& file) {
    std::wstring relative;
    if (!work_.relativeOf(file.path, relative)) return failedAt(OutputStage::Create, ERROR_INVALID_NAME);
    const std::wstring parent = parentOf(relative);
    if (unsigned long error = createFolderLevels(parent)) return failedAt(OutputStage::Create, error);

    const std::wstring target = work_.target(relative);
    const std::wstring key = keyOf(relative);
    // A path written before in this run holds our own file: its first record
    // already says how to undo it. In a folder this run made there is nothing
    // else, so only other folders need a look.
    const bool ours = written_.count(key) != 0;
    WIN32_FILE_ATTRIBUTE_DATA found{};
    const bool looked =
        (ours || !made_.count(keyOf(parent))) && ::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &found);
    const DWORD attributes = looked ? found.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        logLinkRefused(target);
        return failedAt(OutputStage::Create, kErrorStoppedOnLink);
    }
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return failedAt(OutputStage::Create, ERROR_ACCESS_DENIED);
    // The file from before already holds these very bytes: nothing to write,
    // keep or undo; only its attributes are made what a new file would get.
    if (exists && !ours &&
        (uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow) == static_cast<uint64_t>(file.size) &&
        holdsBytes(target, file.data, file.size)) {
        const DWORD wanted = attributesOfNewFile(file);
        if ((attributes & kSettableAttributes) != wanted) {
            // Recorded first, so that a rollback gives the old ones back.
            if (unsigned long error = record(Kind::Attributes, relative, attributes & kSettableAttributes))
                return failedAt(OutputStage::Create, error);
            ::SetFileAttributesW(target.c_str(), wanted);
        }
        return {};
    }
    if (!ours) {
        if (unsigned long error = record(exists ? Kind::ReplacedFile : Kind::NewFile, relative))
            return failedAt(OutputStage::Create, error);
    }

    const std::wstring& partial = work_.partial();
    UniqueHandle handle;
    OutputResult result = writePartial(partial, file, handle);
    if (result.ok()) {
        unsigned long error = exists && !ours ? moveAside(relative, target, attributes) : 0;
        if (!error && exists && ours && (attributes & kProtectingAttributes))
            ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!error) error = renameOpenFile(handle, partial, target, exists && ours);
        if (error) result = failedAt(OutputStage::Create, error);
    }
    if (result.ok() && handle && !::CloseHandle(handle.release()))
        result = failedAt(OutputStage::Close, ::GetLastError());
    if (!result.ok()) {
        handle.reset();
        ::DeleteFileW(partial.c_str());
        return result;
    }
    written_.insert(key);
    uint32_t applied = 0;
    if (file.hasAttributes && attributesToApply(file.attributes, applied))
        ::SetFileAttributesW(target.c_str(), applied);
    return {};
}

OutputResult InstallTransaction::removeFile(const std::wstring& path) {
    std::wstring relative;
    if (!work_.relativeOf(path, relative)) return failedAt(OutputStage::Create, ERROR_INVALID_NAME);
    const std::wstring key = keyOf(relative);
    if (written_.count(key)) return failedAt(OutputStage::Create, ERROR_INVALID_FUNCTION);  // this run's own file
    // Every level above it must exist as a plain folder; a missing one means
    // there is nothing to remove.
    bool missing = false;
    unsigned long error = forEachLevel(parentOf(relative), [&](const std::wstring& level) -> unsigned long {
        if (missing || folders_.count(keyOf(level))) return 0;
        const DWORD attributes = ::GetFileAttributesW(work_.target(level).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            missing = true;
            return 0;
        }
        if (unsigned long refused = adoptExistingLevel(level, attributes)) return refused;
        folders_.insert(keyOf(level));
        return 0;
    });
    if (error) return failedAt(OutputStage::Create, error);
    if (missing) return {};
    const std::wstring target = work_.target(relative);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        logLinkRefused(target);
        return failedAt(OutputStage::Create, kErrorStoppedOnLink);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return failedAt(OutputStage::Create, ERROR_DIRECTORY);
    if ((error = record(Kind::ReplacedFile, relative)) || (error = moveAside(relative, target, attributes)))
        return failedAt(OutputStage::Create, error);
    return {};
}

void InstallTransaction::setProductNames(const std::vector<std::wstring>& topLevel) {
    productNames_.clear();
    for (const std::wstring& name : topLevel) productNames_.insert(keyOf(name));
}

// Nothing but the payload's own first levels and what runs of this program
// leave ("~LumoraSetup.*"); an empty folder counts too.
bool InstallTransaction::holdsOnlyTheProduct() const {
    if (productNames_.empty()) return false;
    WIN32_FIND_DATAW found;
    UniqueFindHandle search(::FindFirstFileW((work_.root() + L"\\*").c_str(), &found));
    if (!search) return false;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L".." || name.rfind(L"~LumoraSetup.", 0) == 0) continue;
        if (!productNames_.count(keyOf(name))) return false;
    } while (::FindNextFileW(search.get(), &found));
    return true;
}

void InstallTransaction::releaseFolders() {
    heldFolders_.clear();
    workHeld_.reset();
    rootHeld_.reset();
}

bool InstallTransaction::commit(bool cleanUpNow) {
    if (finished_) return false;
    if (!begun_) {
        finished_ = true;
        return true;
    }
    // A volume that has no flush at all answers ERROR_INVALID_FUNCTION
    // (Wine's do): nothing failed there. Any other failure is logged, once.
    unsigned long flushError = 0;
    if (!flushVolumeOf(work_.root(), flushError) && flushError != ERROR_INVALID_FUNCTION)
        writeInstallLog("\n---InstallCommit: FlushFileBuffers error, last error:%lu---\n", flushError);
    JournalRecord done;
    done.kind = Kind::Commit;
    if (journal_.append(done) != 0 || !journal_.flush()) {
        rollBack();
        return false;
    }
    journal_.close();
    finished_ = true;
    releaseFolders();
    cleanUpPending_ = true;
    if (cleanUpNow) cleanUpAfterCommit();
    return true;
}

void InstallTransaction::cleanUpAfterCommit() {
    if (!cleanUpPending_) return;
    cleanUpPending_ = false;
    RecoverInstallFolder(work_.root(), WorkFolderOrigin::OwnRun);
}

bool InstallTransaction::rollBack() {
    if (finished_) return rolledBack_;
    finished_ = true;
    journal_.close();
    releaseFolders();
    rolledBack_ = !begun_ || RecoverInstallFolder(work_.root(), WorkFolderOrigin::OwnRun) == RecoveryResult::RolledBack;
    return rolledBack_;
}

}  // namespace lumora
