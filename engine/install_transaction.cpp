#include "engine/install_transaction.h"

#include <windows.h>

#include "engine/file_attributes.h"
#include "engine/install_recovery.h"
#include "support/unique_resource.h"

namespace lumora {

namespace {

using Kind = JournalRecord::Kind;
using Stage = InstallTransaction::WriteResult::Stage;

InstallTransaction::WriteResult failed(Stage stage, unsigned long error) {
    InstallTransaction::WriteResult result;
    result.stage = stage;
    result.error = error ? error : ERROR_WRITE_FAULT;
    return result;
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

unsigned long InstallTransaction::createFolderLevels(const std::wstring& relative) {
    return forEachLevel(relative, [this](const std::wstring& level) -> unsigned long {
        const std::wstring key = keyOf(level);
        if (folders_.count(key)) return 0;
        const std::wstring target = work_.target(level);
        const DWORD attributes = ::GetFileAttributesW(target.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            // A file of that name: what is below it cannot be created.
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_PATH_NOT_FOUND;
        } else {
            if (unsigned long error = record(Kind::Folder, level)) return error;
            if (!::CreateDirectoryW(target.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
                return ::GetLastError();
        }
        folders_.insert(key);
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

unsigned long InstallTransaction::createFolder(const std::wstring& path) {
    std::wstring relative;
    if (!work_.relativeOf(path, relative)) return 0;  // the install folder itself
    return createFolderLevels(relative);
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

InstallTransaction::WriteResult InstallTransaction::writeFile(const std::wstring& path, const void* data, size_t size) {
    std::wstring relative;
    if (!work_.relativeOf(path, relative)) return failed(Stage::Open, ERROR_INVALID_NAME);
    if (unsigned long error = createFolderLevels(parentOf(relative))) return failed(Stage::Open, error);

    const std::wstring target = work_.target(relative);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return failed(Stage::Open, ERROR_ACCESS_DENIED);
    const std::wstring key = keyOf(relative);
    // A path written before in this run holds our own file: its first record
    // already says how to undo it.
    const bool ours = written_.count(key) != 0;
    if (!ours) {
        if (unsigned long error = record(exists ? Kind::ReplacedFile : Kind::NewFile, relative))
            return failed(Stage::Open, error);
    }

    const std::wstring partial = work_.partialFor(relative);
    UniqueHandle file(
        ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return failed(Stage::Open, ::GetLastError());
    DWORD written = 0;
    if (size && (!::WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) || written != size)) {
        const unsigned long error = ::GetLastError();
        file.reset();
        ::DeleteFileW(partial.c_str());
        return failed(Stage::Write, error);
    }
    if (!::CloseHandle(file.release())) {
        const unsigned long error = ::GetLastError();
        ::DeleteFileW(partial.c_str());
        return failed(Stage::Close, error);
    }

    unsigned long error = 0;
    DWORD flags = 0;
    if (exists && !ours) {
        error = moveAside(relative, target, attributes);
    } else if (exists) {
        if (attributes & kProtectingAttributes) ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        flags = MOVEFILE_REPLACE_EXISTING;
    }
    if (!error && !::MoveFileExW(partial.c_str(), target.c_str(), flags)) error = ::GetLastError();
    if (error) {
        ::DeleteFileW(partial.c_str());
        return failed(Stage::Open, error);
    }
    written_.insert(key);
    return {};
}

void InstallTransaction::applyAttributes(const std::wstring& path, uint32_t archiveWord) {
    uint32_t attributes = 0;
    std::wstring relative;
    if (!attributesToApply(archiveWord, attributes) || !work_.relativeOf(path, relative)) return;
    ::SetFileAttributesW(work_.target(relative).c_str(), attributes);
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
    if (finished_) return false;
    finished_ = true;
    if (!begun_) return true;
    journal_.close();
    return RecoverInstallFolder(work_.root()) == RecoveryResult::RolledBack;
}

}  // namespace lumora
