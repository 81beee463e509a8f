/*
 * Removes what an install record lists below the install folder. removeFiles deletes each recorded
 * file that compareWithRecord reports unchanged, removeFile deletes one file unchecked, and
 * removeFolders tries the recorded folders. Each path first goes through holdLevels, whose handles
 * stay open until that path's removal ends. deleteFile falls back to renaming aside or to
 * scheduling at restart for files in use, and every result lands in report_.
 */
#include "engine/recorded_removal.h"

#include <windows.h>

#include <algorithm>

#include "engine/client_termination.h"
#include "support/plain_path.h"
#include "support/text.h"

namespace lumora {
namespace {

// These errors are taken to mean another process holds the file. Only they lead on to the aside or
// restart paths; other errors are reported as failed.
bool inUse(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_USER_MAPPED_FILE;
}

}  // namespace

RecordedRemoval::RecordedRemoval(std::wstring installDir, RemovalOptions options)
    : installDir_(std::move(installDir)), options_(std::move(options)) {}

void RecordedRemoval::note(std::vector<std::wstring>& list, const std::wstring& relative, const wchar_t* why) {
    list.push_back(relative);
    if (options_.log) options_.log(relative + L": " + why);
}

// For "a\b\c.dll" it checks and holds installDir, then installDir\a, then installDir\a\b, and
// returns Plain when no backslash is left. A missing level returns Missing; a link, or a level
// that cannot be held as a plain folder, returns Link.
RecordedRemoval::Levels RecordedRemoval::holdLevels(const std::wstring& relative, std::vector<UniqueHandle>& held) {
    std::wstring level = installDir_;
    size_t start = 0;
    for (;;) {
        bool exists = false;
        if (!isLinkFree(level, &exists)) return Levels::Link;
        if (!exists) return Levels::Missing;
        held.push_back(holdPlainFolder(level));
        if (!held.back()) return Levels::Link;  // there, but not a plain folder
        const size_t slash = relative.find(L'\\', start);
        if (slash == std::wstring::npos) return Levels::Plain;
        level = installDir_ + L"\\" + relative.substr(0, slash);
        start = slash + 1;
    }
}

void RecordedRemoval::removeFiles(const InstallRecord& record) {
    size_t files = 0, handled = 0;
    // File entries are counted first so progress gets a fixed total; each call passes the number
    // handled before it.
    for (const RecordEntry& entry : record.entries) files += entry.folder ? 0 : 1;
    for (const RecordEntry& entry : record.entries) {
        if (entry.folder) continue;
        if (options_.progress) options_.progress(handled++, files);
        if (!isPlainRelativePath(entry.path)) continue;
        std::vector<UniqueHandle> held;
        const Levels levels = holdLevels(entry.path, held);
        if (levels == Levels::Missing) continue;
        if (levels == Levels::Link) {
            note(report_.skipped, entry.path, L"a folder on the way is a link, skipped");
            continue;
        }
        const std::wstring full = installDir_ + L"\\" + entry.path;
        switch (compareWithRecord(full, entry)) {
            case FileState::Same:
                deleteFile(entry.path, full);
                break;
            case FileState::Changed:
                note(report_.changed, entry.path, L"changed since it was installed, kept");
                break;
            case FileState::Missing:
                break;
            case FileState::Link:
                note(report_.skipped, entry.path, L"a link, skipped");
                break;
            case FileState::Unreadable:
                note(report_.skipped, entry.path, L"cannot be read, kept");
                break;
        }
    }
}

// There is no size or CRC comparison. The file itself must pass isLinkFree, and a path that does
// not exist is left without a note.
void RecordedRemoval::removeFile(const std::wstring& relative) {
    if (!isPlainRelativePath(relative)) return;
    std::vector<UniqueHandle> held;
    const Levels levels = holdLevels(relative, held);
    if (levels == Levels::Missing) return;
    const std::wstring full = installDir_ + L"\\" + relative;
    bool exists = false;
    if (levels == Levels::Link || !isLinkFree(full, &exists)) {
        note(report_.skipped, relative, L"a link, skipped");
        return;
    }
    if (exists) deleteFile(relative, full);
}

void RecordedRemoval::deleteFile(const std::wstring& relative, const std::wstring& full) {
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        note(report_.skipped, relative, L"a folder where a file was installed, kept");
        return;
    }
    // These attributes are cleared so that DeleteFileW does not fail on a read-only file.
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
        ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (::DeleteFileW(full.c_str())) {
        ++report_.removed;
        return;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return;
    if (!inUse(error)) {
        note(report_.failed, relative, formatWide(L"cannot be deleted (error %lu)", error).c_str());
        return;
    }
    // self decides the report: the running uninstaller's image counts as removed rather than
    // atRestart, so it never makes restartNeeded true.
    const bool self = equalsNoCase(normalizedPath(full), normalizedPath(options_.selfPath));
    if (!options_.asideFolder.empty()) {
        // asideCount_ is pre-incremented, so names run 1.old, 2.old and so on. A move that fails
        // (name taken, another volume) falls through to scheduling in place.
        const std::wstring aside = formatWide(L"%ls\\%u.old", options_.asideFolder.c_str(), ++asideCount_);
        if (::MoveFileExW(full.c_str(), aside.c_str(), 0)) {
            ::MoveFileExW(aside.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
            if (self)
                ++report_.removed;
            else
                note(report_.atRestart, relative, L"in use: moved aside, deleted at restart");
            return;
        }
    }
    // For self this sets selfInPlace_, which is what lets leaveForRestart schedule the folders on
    // the way to it.
    if (::MoveFileExW(full.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
        if (self) {
            ++report_.removed;
            selfInPlace_ = true;
        } else {
            note(report_.atRestart, relative, L"in use: deleted at restart");
        }
    } else
        note(report_.failed, relative,
             formatWide(L"in use and cannot be scheduled (error %lu)", ::GetLastError()).c_str());
}

// An empty relative means installDir itself, which gets only its own link check.
bool RecordedRemoval::removeFolder(const std::wstring& relative) {
    const std::wstring full = relative.empty() ? installDir_ : installDir_ + L"\\" + relative;
    if (!relative.empty()) {
        std::vector<UniqueHandle> held;
        const Levels levels = holdLevels(relative, held);
        if (levels == Levels::Missing) return true;
        if (levels == Levels::Link) {
            note(report_.skipped, relative, L"a folder on the way is a link, skipped");
            return false;
        }
    }
    bool exists = false;
    if (!isLinkFree(full, &exists)) {
        note(report_.skipped, relative.empty() ? full : relative, L"a link, skipped");
        return false;
    }
    if (!exists) return true;
    const DWORD attributes = ::GetFileAttributesW(full.c_str());
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // When RemoveDirectoryW still fails, leaveForRestart may schedule the folder instead; without
    // that the result is false.
    if (attributes & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(full.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    // Fails while something is inside.
    return ::RemoveDirectoryW(full.c_str()) != 0 || leaveForRestart(full);
}

bool RecordedRemoval::leaveForRestart(const std::wstring& folder) {
    if (!selfInPlace_) return false;
    const std::wstring self = normalizedPath(options_.selfPath);
    const std::wstring above = normalizedPath(folder);
    // Example: folder C:\App and self C:\App\bin\setup.exe give way "bin" and wayPath C:\App\bin.
    // C:\App goes only if C:\App\bin is already in foldersAtRestart and C:\App holds nothing but
    // bin. With self directly inside, end is npos and the way is the image.
    if (self.size() <= above.size() + 1 || self[above.size()] != L'\\' ||
        !equalsNoCase(self.substr(0, above.size()), above))
        return false;
    const size_t end = self.find(L'\\', above.size() + 1);
    const std::wstring way = self.substr(above.size() + 1, end == std::wstring::npos ? end : end - above.size() - 1);
    // What is on the way must itself go at restart: the image, or a folder
    // scheduled before this one.
    const std::wstring wayPath = self.substr(0, end);
    const bool wayGoes = end == std::wstring::npos ||
                         std::any_of(report_.foldersAtRestart.begin(), report_.foldersAtRestart.end(),
                                     [&](const std::wstring& f) { return equalsNoCase(normalizedPath(f), wayPath); });
    if (!wayGoes) return false;
    WIN32_FIND_DATAW found;
    UniqueFindHandle find(::FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!find) return false;
    // Any other entry, compared without case, keeps the folder.
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L".." && !equalsNoCase(name, way)) return false;
    } while (::FindNextFileW(find.get(), &found));
    // This is scheduled after the folder below it, so the restart removes the inner one first.
    if (!::MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return false;
    report_.foldersAtRestart.push_back(folder);
    return true;
}

void RecordedRemoval::removeFolders(const InstallRecord& record) {
    // Walking backwards reaches a folder listed after its parent before that parent. The results
    // are ignored.
    for (auto entry = record.entries.rbegin(); entry != record.entries.rend(); ++entry) {
        if (entry->folder && isPlainRelativePath(entry->path)) removeFolder(entry->path);
    }
}

}  // namespace lumora
