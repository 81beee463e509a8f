// An update takes away the files of the earlier install that its payload no
// longer has, through the install transaction, so that a rollback puts them
// back.
//
// removeDroppedFiles: for each file of `previous` (the record the earlier
// install left in bin\) that `recording` has not noted in this run and whose
// size and CRC-32 on disk are still as recorded, InstallTransaction::removeFile.
// Files changed since (the user's edits), missing or behind a link stay as
// they are and out of the new record; a file the transaction could not take
// away (in use, ...) stays and is kept in the new record (RecordingOutput::keep),
// so a later update or the uninstaller still knows it. Returns the number of
// files taken away; `log` gets one line per file that stayed for a reason
// other than being changed or gone.
//
// removeDroppedFolders: after the commit, the folders of `previous` that the
// new install did not write and that are empty now are removed, deepest
// first. One that holds anything (the user's files, a file that could not be
// taken away) or is reached through a link stays. Nothing of this needs
// undoing: the install it follows is committed. Returns how many went.
#pragma once

#include <functional>
#include <string>

#include "engine/install_record.h"
#include "engine/recording_output.h"

namespace lumora {

class InstallTransaction;

size_t removeDroppedFolders(const std::wstring& installDir, const InstallRecord& previous,
                            const RecordingOutput& recording);

size_t removeDroppedFiles(const std::wstring& installDir, const InstallRecord& previous, RecordingOutput& recording,
                          InstallTransaction& transaction, const std::function<void(const std::wstring&)>& log);

}  // namespace lumora
