// One install as one transaction over the install folder: until commit(),
// every file it writes and every folder it makes can be taken back, and the
// files it replaces are kept (moved, not copied, into the work folder on the
// same volume, work_folder.h).
//
//   InstallTransaction t(installDir);   an EntryOutput (entry_output.h)
//   t.createFolder(path)        a folder (journalled when it is new)
//   t.writeFile(file)           a whole file; when the file there already
//                               holds exactly its bytes, nothing is written
//                               (only the attributes a new file would get
//                               are given to it); otherwise written as the work folder's
//                               "partial", then renamed to its name; a file
//                               there already is moved to the work folder
//                               first (read-only, hidden or system ones too);
//                               then the archive's attribute word, filtered
//                               (file_attributes.h)
//   t.commit()                  success: the kept files are deleted
//   t.rollBack()                failure: the folder as it was before
//
// Paths are full paths below `installDir`, as the extraction composes them.
// Nothing is created until the first folder or file: then the hidden work
// folder and its journal (install_journal.h), each step recorded before it is
// taken, so a run ended at any moment is undone by the next run's
// RecoverInstallFolder (install_recovery.h). Call RecoverInstallFolder before
// the first transaction on a folder: a work folder left there makes the
// first write fail.
//
// Calls come from one thread, in entry order; a folder's parents are
// created before it. An object that ends without commit() or rollBack()
// rolls back. Results are plain values; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/entry_output.h"
#include "engine/install_journal.h"
#include "engine/work_folder.h"
#include "support/unique_resource.h"

namespace lumora {

class InstallTransaction final : public EntryOutput {
public:
    explicit InstallTransaction(const std::wstring& installDir);
    ~InstallTransaction() override;
    InstallTransaction(const InstallTransaction&) = delete;
    InstallTransaction& operator=(const InstallTransaction&) = delete;

    // The first levels the payload holds ("bin", "res", site folders...):
    // when the install folder holds nothing else, it is the product's own
    // and is given the admin-only descriptor before the first write.
    void setProductNames(const std::vector<std::wstring>& topLevel);

    // Failures are reported as OutputStage::Create with the system error
    // code: a file where a folder must go, no access, a journal that cannot
    // be written, a work folder left by another run.
    OutputResult createFolder(const wchar_t* path) override;
    // Create: the partial file cannot be made, or the file there cannot be
    // moved aside (in use, ...) or the new one not renamed into place;
    // Write / Close: as for any file.
    OutputResult writeFile(const OutputFile& file) override;

    // Takes away a file of the earlier install that this one no longer
    // has: recorded and moved to the work folder like a replaced file, so
    // that a rollback puts it back and the commit deletes it. A path that
    // does not exist is done at once. Create with the system error for a
    // link on the way (kErrorStoppedOnLink), a folder of that name, or
    // a file this run wrote.
    OutputResult removeFile(const std::wstring& path);

    // True when the install stands: its commit record is on disk (kept files
    // that cannot be deleted now are deleted by the next run's recovery).
    // False when the commit could not be recorded: everything is rolled back.
    // `cleanUpNow` false leaves the deletion of the kept files and the work
    // folder to cleanUpAfterCommit() (or the destructor), for a caller with
    // other work to do first; should the run end before, the commit record
    // makes them the next run's to delete.
    bool commit(bool cleanUpNow = true);
    void cleanUpAfterCommit();
    // True when everything is back and the work folder is gone (again true
    // when called once more); false when something could not be put back (it
    // stays for the next run) or the transaction was committed.
    bool rollBack();

private:
    unsigned long start();
    unsigned long adoptExistingLevel(const std::wstring& level, unsigned long attributes);
    unsigned long createFolderLevels(const std::wstring& relative);
    unsigned long createKeptFolder(const std::wstring& relative);
    unsigned long record(JournalRecord::Kind kind, const std::wstring& relative, uint32_t attributes = 0);
    unsigned long moveAside(const std::wstring& relative, const std::wstring& target, uint32_t attributes);
    void releaseFolders();
    bool holdsOnlyTheProduct() const;

    WorkFolder work_;
    JournalWriter journal_;
    UniqueHandle rootHeld_;
    UniqueHandle workHeld_;
    std::vector<UniqueHandle> heldFolders_;
    bool begun_ = false;
    bool finished_ = false;
    bool rolledBack_ = false;
    bool cleanUpPending_ = false;
    // Upper-cased relative paths: folders known to exist, folders this run
    // made, folders made in old\, files written.
    std::unordered_set<std::wstring> folders_;
    std::unordered_set<std::wstring> made_;
    std::unordered_set<std::wstring> keptFolders_;
    std::unordered_set<std::wstring> written_;
    std::unordered_set<std::wstring> productNames_;
};

}  // namespace lumora
