#include "engine/install_transaction.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "engine/file_attributes.h"
#include "engine/install_recovery.h"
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
// needs administrator rights, which the installer has). Where the volume
// cannot be opened the data is left to the system's own write-back.
void flushVolumeOf(const std::wstring& root) {
    wchar_t mount[MAX_PATH + 8] = {};
    if (!::GetVolumePathNameW(root.c_str(), mount, MAX_PATH + 8)) return;
    std::wstring drive = mount;
    if (drive.rfind(L"\\\\?\\", 0) == 0) drive = drive.substr(4);
    if (drive.size() < 2 || drive[1] != L':') return;  // not a drive letter (a share)
    const std::wstring device = L"\\\\.\\" + drive.substr(0, 2);
    UniqueHandle volume(::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr));
    if (volume) ::FlushFileBuffers(volume.get());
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
}

unsigned long InstallTransaction::start() {
    if (begun_) return finished_ ? ERROR_INVALID_FUNCTION : 0;
    if (!::CreateDirectoryW(work_.folder().c_str(), nullptr)) return ::GetLastError();
    ::SetFileAttributesW(work_.folder().c_str(), FILE_ATTRIBUTE_HIDDEN);
    unsigned long error = ::CreateDirectoryW(work_.keptRoot().c_str(), nullptr) ? 0 : ::GetLastError();
    if (!error) error = journal_.create(work_.journal(), currentRunId());
    if (error) {
        journal_.close();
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

// Like the plain output, a folder that cannot be made is not a failure of
// its own: the first file inside it fails to be created, and that is what
// gets reported. Only a journal that cannot be written fails here.
unsigned long InstallTransaction::createFolderLevels(const std::wstring& relative) {
    bool blocked = false;
    return forEachLevel(relative, [&](const std::wstring& level) -> unsigned long {
        const std::wstring key = keyOf(level);
        if (blocked || folders_.count(key)) return 0;
        const std::wstring target = work_.target(level);
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            if (unsigned long error = record(Kind::Folder, level)) return error;
            if (::CreateDirectoryW(target.c_str(), nullptr))
                made_.insert(key);
            else
                blocked = ::GetLastError() != ERROR_ALREADY_EXISTS;
        } else {
            blocked = !(attributes & FILE_ATTRIBUTE_DIRECTORY);  // a file of that name
        }
        if (!blocked) folders_.insert(key);
        return 0;
    });
}

unsigned long InstallTransaction::createKeptFolder(const std::wstring& relative) {
    return forEachLevel(relative, [this](const std::wstring& level) -> unsigned long {
        const std::wstring key = keyOf(level);
        if (keptFolders_.count(key)) return 0;
        if (!::CreateDirectoryW(work_.kept(level).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return ::GetLastError();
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
    const DWORD attributes =
        ours || !made_.count(keyOf(parent)) ? ::GetFileAttributesW(target.c_str()) : INVALID_FILE_ATTRIBUTES;
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return failedAt(OutputStage::Create, ERROR_ACCESS_DENIED);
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

bool InstallTransaction::commit() {
    if (finished_) return false;
    if (!begun_) {
        finished_ = true;
        return true;
    }
    flushVolumeOf(work_.root());
    JournalRecord done;
    done.kind = Kind::Commit;
    if (journal_.append(done) != 0 || !journal_.flush()) {
        rollBack();
        return false;
    }
    journal_.close();
    finished_ = true;
    RecoverInstallFolder(work_.root());
    return true;
}

bool InstallTransaction::rollBack() {
    if (finished_) return rolledBack_;
    finished_ = true;
    journal_.close();
    rolledBack_ = !begun_ || RecoverInstallFolder(work_.root()) == RecoveryResult::RolledBack;
    return rolledBack_;
}

}  // namespace lumora
