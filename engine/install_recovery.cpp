#include "engine/install_recovery.h"

#include <unordered_set>
#include <vector>

#include "engine/file_attributes.h"
#include "engine/set_aside.h"
#include "engine/work_folder.h"
#include "support/folder_security.h"
#include "support/plain_path.h"
#include "support/unique_resource.h"

namespace lumora {

namespace {

TargetState stateOf(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return TargetState::Absent;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? TargetState::Folder : TargetState::File;
}

// Another program (a virus scanner, an indexer, the client's updater on its
// way out) often lets go of a file within moments: sharing violations are
// tried again, within one budget of about two seconds for a whole recovery.
class RetryBudget {
public:
    bool again(DWORD error) {
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) return false;
        if (spentMs_ >= kBudgetMs) return false;
        ::Sleep(kStepMs);
        spentMs_ += kStepMs;
        return true;
    }

private:
    static constexpr DWORD kStepMs = 100;
    static constexpr DWORD kBudgetMs = 2000;
    DWORD spentMs_ = 0;
};

// Deletes a file with these `attributes`, clearing what would refuse the
// deletion first. True when it is gone (also when it was not there).
bool removeFile(const std::wstring& path, DWORD attributes, RetryBudget* retry = nullptr) {
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (attributes & kProtectingAttributes) ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    while (!::DeleteFileW(path.c_str())) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return true;
        if (!retry || !retry->again(error)) return false;
    }
    return true;
}

bool removeFile(const std::wstring& path, RetryBudget* retry = nullptr) {
    return removeFile(path, ::GetFileAttributesW(path.c_str()), retry);
}

bool moveBack(const std::wstring& kept, const std::wstring& target, RetryBudget& retry) {
    while (!::MoveFileExW(kept.c_str(), target.c_str(), 0))
        if (!retry.again(::GetLastError())) return false;
    return true;
}

// The run's own file at `target` makes way for the kept one: deleted, or,
// when something still holds it, moved aside to be deleted at restart.
bool restoreKept(const std::wstring& kept, const std::wstring& target, TargetState state, RetryBudget& retry,
                 Leftovers& leftovers) {
    if (state == TargetState::Folder) return false;
    if (state == TargetState::File && !removeFile(target, &retry) && !leftovers.take(target)) return false;
    return moveBack(kept, target, retry);
}

// Visits the entries of `folder` (files first in the order found, folders
// after their contents): `file(relative, attributes)` for files,
// `folderDone(relative)` for folders. A reparse point is never entered:
// `link(relative)` is called for it instead. False when a visitor said so.
template <typename File, typename Folder, typename Link>
bool walk(const std::wstring& folder, const std::wstring& relative, File&& file, Folder&& folderDone, Link&& link) {
    WIN32_FIND_DATAW found;
    UniqueFindHandle search(::FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search) return true;
    bool ok = true;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring below = relative.empty() ? name : relative + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            ok = link(below) && ok;
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ok = walk(folder + L"\\" + name, below, file, folderDone, link) && ok;
            ok = folderDone(below) && ok;
        } else {
            ok = file(below, found.dwFileAttributes) && ok;
        }
    } while (::FindNextFileW(search.get(), &found));
    return ok;
}

bool refuseLink(const std::wstring&) {
    return false;
}

// A link on the way to any path the journal or old\ names, or empty.
// `firstLevelOnly`: for a run's own work folder, whose first levels are let
// go before it is rolled back or cleaned up while the install folder above
// them may let others rename them; what is below a first level is the run's
// own, admin-only, and the kept files are all in the journal. (Every level
// of every path would cost a handle per file: seconds for thousands.)
std::wstring linkOnTheWay(const WorkFolder& work, const JournalAccess& journal,
                          const std::vector<std::wstring>& keptFiles, bool firstLevelOnly) {
    std::unordered_set<std::wstring> checked;
    const auto linkOnTheWay = [&](const std::wstring& relative) -> bool {
        if (!isPlainRelativePath(relative)) return true;
        for (size_t i = 0; i <= relative.size(); ++i) {
            if (i < relative.size() && relative[i] != L'\\') continue;
            const std::wstring level = relative.substr(0, i);
            if (!checked.insert(level).second) {
                if (firstLevelOnly) break;
                continue;
            }
            bool exists = false;
            if (!isLinkFree(work.target(level), &exists)) return true;
            if (!exists || firstLevelOnly) break;  // nothing deeper exists either
        }
        return false;
    };
    for (const JournalRecord& record : journal.contents.records)
        if (linkOnTheWay(record.path)) return L"a link on the way to " + record.path;
    for (const std::wstring& kept : keptFiles)
        if (linkOnTheWay(kept)) return L"a link on the way to " + kept;
    return {};
}

// Why a work folder found in the install folder is not this program's own,
// or empty when it is: its owner and permissions, a link on it or anywhere
// inside it, a journal of another format or with a path no run writes, or a
// link on the way to any path the journal or old\ names.
std::wstring whyNotOurs(const WorkFolder& work, const JournalAccess& journal) {
    if (folderTrust(work.folder()) != FolderTrust::Trusted) return L"others may change it";
    std::wstring why;
    std::vector<std::wstring> keptFiles;
    walk(
        work.folder(), L"",
        [&](const std::wstring& relative, DWORD) {
            const std::wstring oldPrefix = L"old\\";
            if (relative.compare(0, oldPrefix.size(), oldPrefix) == 0)
                keptFiles.push_back(relative.substr(oldPrefix.size()));
            return true;
        },
        [&](const std::wstring& relative) {
            if (why.empty() && folderTrust(work.folder() + L"\\" + relative) != FolderTrust::Trusted)
                why = L"others may change " + relative;
            return true;
        },
        [&](const std::wstring& relative) {
            if (why.empty()) why = L"a link at " + relative;
            return true;
        });
    if (!why.empty()) return why;
    if (journal.state == JournalAccess::State::Readable) {
        if (journal.contents.header == JournalHeader::Damaged) return L"a damaged journal";
        if (journal.contents.header == JournalHeader::OtherVersion) return L"a journal of another format";
        if (!journal.contents.plainPaths) return L"a journal path outside the folder";
    }
    return linkOnTheWay(work, journal, keptFiles, false);
}

// The work folder, once nothing in old\ is needed any more. The journal goes
// last: a work folder with kept files and no journal would be rolled back.
// Kept files that cannot be deleted are moved out and deleted at restart;
// when even that fails, the whole work folder is moved aside (with them) so
// that it does not stand in the next run's way.
bool removeWorkFolder(const WorkFolder& work, UniqueHandle& held, JournalAccess& journal, Leftovers& leftovers) {
    bool stuck = !walk(
        work.keptRoot(), L"",
        [&](const std::wstring& relative, DWORD attributes) {
            const std::wstring kept = work.kept(relative);
            return removeFile(kept, attributes) || leftovers.take(kept);
        },
        [&](const std::wstring& relative) {
            ::RemoveDirectoryW(work.kept(relative).c_str());
            return true;
        },
        refuseLink);
    if (!::RemoveDirectoryW(work.keptRoot().c_str()) && stateOf(work.keptRoot()) != TargetState::Absent) stuck = true;
    removeFile(work.partial());
    journal.file.reset();
    held.reset();
    if (!stuck) {
        removeFile(work.journal());
        ::SetFileAttributesW(work.folder().c_str(), FILE_ATTRIBUTE_NORMAL);
        if (::RemoveDirectoryW(work.folder().c_str())) return true;
    }
    std::wstring aside;
    if (!setAside(work.root(), work.folder(), L"leftover", &aside)) return false;
    walk(
        aside, L"",
        [&](const std::wstring& relative, DWORD) {
            ::MoveFileExW((aside + L"\\" + relative).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
            return true;
        },
        [&](const std::wstring& relative) {
            ::MoveFileExW((aside + L"\\" + relative).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
            return true;
        },
        refuseLink);
    ::MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return true;
}

bool rollBack(const WorkFolder& work, UniqueHandle& held, JournalAccess& journal, Leftovers& leftovers) {
    const std::vector<JournalRecord>& records = journal.contents.records;
    RetryBudget retry;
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
                        ok = (removeFile(target, &retry) || leftovers.take(target)) && ok;
                        break;
                    case FileRecovery::RestoreKept:
                        ok = restoreKept(kept, target, state, retry, leftovers) && ok;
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
    // Attributes that were changed (to move a file, or on a file left in
    // place) go back once the file is back; newest first, so that the first
    // record of a path, the attributes from before the run, is the last word.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->kind != JournalRecord::Kind::Attributes) continue;
        if (stateOf(work.target(it->path)) == TargetState::File)
            ::SetFileAttributesW(work.target(it->path).c_str(), it->attributes);
    }
    // Kept files the journal does not name (its end may not have reached the
    // disk before a power loss): each goes back to where its path says.
    ok = walk(
             work.keptRoot(), L"",
             [&](const std::wstring& relative, DWORD) {
                 const std::wstring target = work.target(relative);
                 return restoreKept(work.kept(relative), target, stateOf(target), retry, leftovers);
             },
             [&](const std::wstring&) { return true; }, refuseLink) &&
         ok;
    return ok && removeWorkFolder(work, held, journal, leftovers);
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

RecoveryResult RecoverInstallFolder(const std::wstring& installDir, WorkFolderOrigin origin, std::wstring* note) {
    const WorkFolder work(installDir);
    const DWORD attributes = ::GetFileAttributesW(work.folder().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return RecoveryResult::Clean;

    // Held without delete sharing while it is looked at and used, so that it
    // cannot be swapped for a link in between; a link is refused here.
    UniqueHandle held = holdPlainFolder(work.folder());
    JournalAccess journal = held ? openJournal(work.journal()) : JournalAccess{};
    if (held && journal.state == JournalAccess::State::InUse) return RecoveryResult::InUse;
    std::wstring why = !held                               ? L"not a plain folder"
                       : origin == WorkFolderOrigin::Found ? whyNotOurs(work, journal)
                                                           : linkOnTheWay(work, journal, {}, true);
    if (!why.empty()) {
        journal.file.reset();
        held.reset();
        std::wstring aside;
        if (!setAside(work.root(), work.folder(), L"untrusted", &aside)) {
            if (note) *note = why;
            return RecoveryResult::Incomplete;
        }
        if (note) *note = why + L"; moved to " + aside;
        return RecoveryResult::SetAside;
    }

    Leftovers leftovers(work.root());
    switch (decideRecovery(true, journal.state, journal.contents.committed)) {
        case RecoveryPlan::Nothing:
            return RecoveryResult::Clean;
        case RecoveryPlan::LeaveAlone:
            return journal.state == JournalAccess::State::InUse ? RecoveryResult::InUse : RecoveryResult::Incomplete;
        case RecoveryPlan::RollBack:
            return rollBack(work, held, journal, leftovers) ? RecoveryResult::RolledBack : RecoveryResult::Incomplete;
        case RecoveryPlan::CompleteCommit:
            return removeWorkFolder(work, held, journal, leftovers) ? RecoveryResult::Completed
                                                                    : RecoveryResult::Incomplete;
    }
    return RecoveryResult::Incomplete;
}

}  // namespace lumora
