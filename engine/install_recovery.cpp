#include "engine/install_recovery.h"

#include <vector>

#include "engine/file_attributes.h"
#include "engine/work_folder.h"
#include "support/unique_resource.h"

namespace lumora {

namespace {

TargetState stateOf(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return TargetState::Absent;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TargetState::Folder : TargetState::File;
}

// Deletes a file with these `attributes`, clearing what would refuse the
// deletion first. True when it is gone (also when it was not there).
bool removeFile(const std::wstring& path, DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (attributes & kProtectingAttributes) ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFileW(path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool removeFile(const std::wstring& path) {
    return removeFile(path, ::GetFileAttributesW(path.c_str()));
}

bool restoreKept(const std::wstring& kept, const std::wstring& target, TargetState state) {
    if (state == TargetState::Folder) return false;
    if (state == TargetState::File && !removeFile(target)) return false;
    return ::MoveFileExW(kept.c_str(), target.c_str(), 0) != FALSE;
}

// Visits the entries of `folder` (files first in the order found, folders
// after their contents): `file(relative, attributes)` for files,
// `folderDone(relative)` for folders. False when a visitor said so.
template <typename File, typename Folder>
bool walk(const std::wstring& folder, const std::wstring& relative, File&& file, Folder&& folderDone) {
    WIN32_FIND_DATAW found;
    UniqueFindHandle search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search) return true;
    bool ok = true;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring below = relative.empty() ? name : relative + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ok = walk(folder + L"\\" + name, below, file, folderDone) && ok;
            ok = folderDone(below) && ok;
        } else {
            ok = file(below, found.dwFileAttributes) && ok;
        }
    } while (::FindNextFileW(search.get(), &found));
    return ok;
}

// The work folder, once nothing in old\ is needed any more. The journal goes
// last: a work folder with kept files and no journal would be rolled back.
bool removeWorkFolder(const WorkFolder& work, JournalAccess& journal) {
    walk(
        work.keptRoot(), L"",
        [&](const std::wstring& relative, DWORD attributes) { return removeFile(work.kept(relative), attributes); },
        [&](const std::wstring& relative) { return ::RemoveDirectoryW(work.kept(relative).c_str()) != FALSE; });
    if (!::RemoveDirectoryW(work.keptRoot().c_str()) && stateOf(work.keptRoot()) != TargetState::Absent) return false;
    removeFile(work.partial());
    journal.file.reset();
    removeFile(work.journal());
    ::SetFileAttributesW(work.folder().c_str(), FILE_ATTRIBUTE_NORMAL);
    return ::RemoveDirectoryW(work.folder().c_str()) != FALSE;
}

bool rollBack(const WorkFolder& work, JournalAccess& journal) {
    const std::vector<JournalRecord>& records = journal.contents.records;
    bool ok = true;

    // Newest first: files before the folders they were written into.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const std::wstring target = work.target(it->path);
        switch (it->kind) {
            case JournalRecord::Kind::NewFile:
            case JournalRecord::Kind::ReplacedFile: {
                const std::wstring kept = work.kept(it->path);
                const TargetState state = stateOf(target);
                switch (decideFileRecovery(it->kind, stateOf(kept) == TargetState::File, state)) {
                    case FileRecovery::Keep:
                        break;
                    case FileRecovery::DeleteTarget:
                        ok = removeFile(target) && ok;
                        break;
                    case FileRecovery::RestoreKept:
                        ok = restoreKept(kept, target, state) && ok;
                        break;
                    case FileRecovery::Blocked:
                        ok = false;
                        break;
                }
                break;
            }
            case JournalRecord::Kind::Folder:
                // Only when empty: whatever else is in it now is not ours.
                ::RemoveDirectoryW(target.c_str());
                break;
            case JournalRecord::Kind::Attributes:
            case JournalRecord::Kind::Commit:
                break;
        }
    }
    // Attributes that were cleared to move a file go back once it is back.
    for (const JournalRecord& record : records) {
        if (record.kind != JournalRecord::Kind::Attributes) continue;
        if (stateOf(work.target(record.path)) == TargetState::File)
            ::SetFileAttributesW(work.target(record.path).c_str(), record.attributes);
    }
    // Kept files the journal does not name (its end may not have reached the
    // disk before a power loss): each goes back to where its path says.
    ok = walk(
             work.keptRoot(), L"",
             [&](const std::wstring& relative, DWORD) {
                 const std::wstring target = work.target(relative);
                 return restoreKept(work.kept(relative), target, stateOf(target));
             },
             [&](const std::wstring&) { return true; }) &&
         ok;
    return ok && removeWorkFolder(work, journal);
}

bool completeCommit(const WorkFolder& work, JournalAccess& journal) {
    return removeWorkFolder(work, journal);
}

}  // namespace

RecoveryPlan decideRecovery(bool workFolderExists, JournalAccess::State journal, bool committed) {
    if (!workFolderExists) return RecoveryPlan::Nothing;
    switch (journal) {
        case JournalAccess::State::InUse:
        case JournalAccess::State::Unreadable:
            return RecoveryPlan::LeaveAlone;
        case JournalAccess::State::Absent:
            return RecoveryPlan::RollBack;
        case JournalAccess::State::Readable:
            return committed ? RecoveryPlan::CompleteCommit : RecoveryPlan::RollBack;
    }
    return RecoveryPlan::LeaveAlone;
}

FileRecovery decideFileRecovery(JournalRecord::Kind kind, bool keptExists, TargetState target) {
    if (kind == JournalRecord::Kind::ReplacedFile && keptExists)
        return target == TargetState::Folder ? FileRecovery::Blocked : FileRecovery::RestoreKept;
    if (kind == JournalRecord::Kind::NewFile && target == TargetState::File) return FileRecovery::DeleteTarget;
    return FileRecovery::Keep;
}

RecoveryResult RecoverInstallFolder(const std::wstring& installDir) {
    const WorkFolder work(installDir);
    const bool exists = stateOf(work.folder()) == TargetState::Folder;
    JournalAccess journal = exists ? openJournal(work.journal()) : JournalAccess{};
    switch (decideRecovery(exists, journal.state, journal.contents.committed)) {
        case RecoveryPlan::Nothing:
            return RecoveryResult::Clean;
        case RecoveryPlan::LeaveAlone:
            return journal.state == JournalAccess::State::InUse ? RecoveryResult::InUse : RecoveryResult::Incomplete;
        case RecoveryPlan::RollBack:
            return rollBack(work, journal) ? RecoveryResult::RolledBack : RecoveryResult::Incomplete;
        case RecoveryPlan::CompleteCommit:
            return completeCommit(work, journal) ? RecoveryResult::Completed : RecoveryResult::Incomplete;
    }
    return RecoveryResult::Incomplete;
}

}  // namespace lumora
