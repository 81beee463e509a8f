// One install as one transaction over the install folder: until commit(),
// every file it writes and every folder it makes can be taken back, and the
// files it replaces are kept (moved, not copied, into the work folder on the
// same volume, work_folder.h).
//
//   InstallTransaction t(installDir);
//   t.createFolder(path)            a folder and its missing parents
//   t.writeFile(path, data, size)   a whole file: written as "~lumora.part" in
//                                   its folder, then renamed to its name; a
//                                   file there already is moved to the work
//                                   folder first (read-only, hidden or system
//                                   ones too)
//   t.applyAttributes(path, word)   the archive's attribute word, filtered
//                                   (file_attributes.h)
//   t.commit()                      success: the kept files are deleted
//   t.rollBack()                    failure: the folder as it was before
//
// Paths are full paths below `installDir`, as the extraction composes them.
// Nothing is created until the first folder or file: then the hidden work
// folder and its journal (install_journal.h), each step recorded before it is
// taken, so a run ended at any moment is undone by the next run's
// RecoverInstallFolder (install_recovery.h). Call RecoverInstallFolder before
// the first transaction on a folder: a work folder left there makes the
// first write fail.
//
// Calls come from one thread, in entry order. An object that ends without
// commit() or rollBack() rolls back. Results are plain values; nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "engine/install_journal.h"
#include "engine/work_folder.h"

namespace lumora {

class InstallTransaction {
public:
    // Which part of writing a file failed, with the system error code.
    struct WriteResult {
        enum class Stage { None, Open, Write, Close };
        Stage stage = Stage::None;
        unsigned long error = 0;
        explicit operator bool() const { return stage == Stage::None; }
    };

    explicit InstallTransaction(const std::wstring& installDir);
    ~InstallTransaction();
    InstallTransaction(const InstallTransaction&) = delete;
    InstallTransaction& operator=(const InstallTransaction&) = delete;

    // 0, or the system error code (a file stands in the way, no access...).
    unsigned long createFolder(const std::wstring& path);
    WriteResult writeFile(const std::wstring& path, const void* data, size_t size);
    // Failures are ignored, as for the plain extraction.
    void applyAttributes(const std::wstring& path, uint32_t archiveWord);

    // True when the install stands: its commit record is on disk (kept files
    // that cannot be deleted now are deleted by the next run's recovery).
    // False when the commit could not be recorded: everything is rolled back.
    bool commit();
    // True when everything is back and the work folder is gone; false when
    // something could not be put back (it stays for the next run).
    bool rollBack();

private:
    unsigned long start();
    unsigned long createFolderLevels(const std::wstring& relative);
    unsigned long createKeptFolder(const std::wstring& relative);
    unsigned long record(JournalRecord::Kind kind, const std::wstring& relative, uint32_t attributes = 0);
    unsigned long moveAside(const std::wstring& relative, const std::wstring& target, uint32_t attributes);

    WorkFolder work_;
    JournalWriter journal_;
    bool begun_ = false;
    bool finished_ = false;
    // Upper-cased relative paths: folders known to exist, files written.
    std::unordered_set<std::wstring> folders_;
    std::unordered_set<std::wstring> keptFolders_;
    std::unordered_set<std::wstring> written_;
};

}  // namespace lumora
