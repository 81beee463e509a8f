// Putting an install folder back in order from what an install transaction
// (install_transaction.h) left in its work folder (work_folder.h).
//
//   RecoverInstallFolder(installDir, origin, note)
//       Run at the start of an install, before anything is unpacked (origin
//       Found), and by the transaction itself to roll back or to finish its
//       own commit (OwnRun). A work folder that was found is first checked
//       to be this program's own: owned by SYSTEM, Administrators or the
//       owner this process's folders get, writable by nobody else, no link
//       on it or inside it, a journal of this format whose paths are plain
//       relative paths, and no link on the way to any path the journal or
//       old\ names (support/folder_security.h, support/plain_path.h). One
//       that is not is never read further, recovered from or deleted
//       through: it is renamed aside, untouched, to
//       "~LumoraSetup.untrusted-<run>" in the install folder (a rename moves
//       a link, never its target) and `note` says why (SetAside); the
//       install then goes on with a new work folder. A run that
//       did not commit is rolled back: files it wrote are removed, the files
//       it replaced are moved back (with their attributes), folders it made
//       are removed when empty, and files found in old\ without a record are
//       moved back too. A committed run is completed: the kept files are
//       deleted. Either way the work folder goes. A work folder whose journal
//       is still held open belongs to a run that is going on: it is left
//       alone (InUse). Anything that cannot be put back stays where it is,
//       with the journal, for the next run (Incomplete): nothing is deleted
//       that is not known to be this install's own. Sharing violations are
//       tried again for about two seconds in all; a run's own file that is
//       still held is moved aside and deleted at restart, and the kept file
//       goes back. A kept file that cannot be deleted after a commit is
//       moved out likewise (set_aside.h); when even that fails, the work
//       folder goes aside with it, so that the committed run counts as
//       finished and nothing blocks the next one.
//
//   decideRecovery, decideFileRecovery
//       The decisions of the above, without file access.
#pragma once

#include <string>

#include "engine/install_journal.h"

namespace lumora {

enum class RecoveryPlan { Nothing, LeaveAlone, RollBack, CompleteCommit };
RecoveryPlan decideRecovery(bool workFolderExists, JournalAccess::State journal, bool committed);

enum class TargetState { Absent, File, Folder };
enum class FileRecovery {
    Keep,          // what is at the path is the file from before the run
    DeleteTarget,  // the run's own new file
    RestoreKept,   // the kept file goes back, over the run's file if any
    Blocked,       // a folder stands where the kept file must go back
};
// For a NewFile or ReplacedFile record.
FileRecovery decideFileRecovery(JournalRecord::Kind kind, bool keptExists, TargetState target);

enum class RecoveryResult {
    Clean,       // no work folder: nothing to do
    SetAside,    // a work folder that is not ours was moved aside, untouched
    RolledBack,  // an unfinished run was undone
    Completed,   // a committed run's clean-up was finished
    InUse,       // another run is working in this folder now
    Incomplete,  // something could not be put back; the work folder stays
};
enum class WorkFolderOrigin { Found, OwnRun };
RecoveryResult RecoverInstallFolder(const std::wstring& installDir, WorkFolderOrigin origin = WorkFolderOrigin::Found,
                                    std::wstring* note = nullptr);

}  // namespace lumora
