// Removing what an install record lists (install_record.h), and nothing else.
//
//   RecordedRemoval removal(installDir, options);
//   removal.removeFiles(record)     every recorded file whose size and CRC
//                                   still match; others stay
//   removal.removeFile(relative)    one file by name, unchecked (the records
//                                   themselves, which list no checksum of
//                                   their own)
//   removal.removeFolders(record)   the recorded folders, deepest first,
//                                   each only when it is empty
//   removal.report()                what happened, for the log and the exit
//
// Safety rules, applied to every path: the path comes from a record line that
// passed isPlainRelativePath, so it lies below installDir; each folder level
// from installDir down to the file's folder must be a plain folder (no
// junction or symbolic link, checked by path and by handle) and is held open
// while the file is removed, so it cannot be swapped for a link meanwhile; the
// file itself must not be a link. A path failing any of these is skipped and
// reported, never touched.
//
// A file that cannot be deleted (in use: a running program's image, a loaded
// library) is moved into options.asideFolder when one is given (a rename on
// the same volume; then deleted at restart), else scheduled for deletion at
// restart where it is (MOVEFILE_DELAY_UNTIL_REBOOT); either counts as
// "restart needed", except for options.selfPath (the uninstaller's own
// image, which its process holds until it ends). When the uninstaller's image
// cannot be moved aside (the aside folder is on another volume: an install on
// D:), it is deleted at restart where it is, and each folder on the way to it
// that holds nothing else goes at restart after it. A read-only file is made
// writable first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/install_record.h"
#include "support/unique_resource.h"

namespace lumora {

struct RemovalOptions {
    std::wstring asideFolder;  // full path, may be empty
    std::wstring selfPath;     // full path of the running uninstaller's file, may be empty
    // Called with one line of text for each thing not removed as asked.
    std::function<void(const std::wstring&)> log;
    // Called after each file entry removeFiles handled: (handled, file entries).
    std::function<void(size_t, size_t)> progress;
};

struct RemovalReport {
    size_t removed = 0;
    std::vector<std::wstring> changed;    // recorded files that were changed: kept
    std::vector<std::wstring> skipped;    // links, levels that are links, unreadable files
    std::vector<std::wstring> atRestart;  // in use: moved aside or left, deleted at restart
    std::vector<std::wstring> failed;     // could be neither removed nor scheduled
    // Full paths of folders that hold only the way to the uninstaller's own
    // image, left in place: deleted at restart, after it.
    std::vector<std::wstring> foldersAtRestart;
    bool restartNeeded() const { return !atRestart.empty(); }
};

class RecordedRemoval {
public:
    RecordedRemoval(std::wstring installDir, RemovalOptions options);

    void removeFiles(const InstallRecord& record);
    void removeFile(const std::wstring& relative);
    void removeFolders(const InstallRecord& record);
    // Removes `relative` when it is an empty plain folder; true when it is
    // gone (or was never there, or goes at restart: leaveForRestart).
    bool removeFolder(const std::wstring& relative);
    // A folder (full path) that holds nothing but the way to the
    // uninstaller's own image left in place: scheduled for deletion at
    // restart, after what is inside it. True when scheduled.
    bool leaveForRestart(const std::wstring& folder);

    const RemovalReport& report() const { return report_; }

private:
    enum class Levels { Plain, Missing, Link };
    Levels holdLevels(const std::wstring& relative, std::vector<UniqueHandle>& held);
    void deleteFile(const std::wstring& relative, const std::wstring& full);
    void note(std::vector<std::wstring>& list, const std::wstring& relative, const wchar_t* why);

    std::wstring installDir_;
    RemovalOptions options_;
    RemovalReport report_;
    unsigned asideCount_ = 0;
    bool selfInPlace_ = false;  // the uninstaller's image is deleted at restart where it is
};

}  // namespace lumora
