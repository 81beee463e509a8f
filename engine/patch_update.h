// A patch update: the install step that replaces RunInstall
// (install_steps.h) when the module carries a patch resource
// (kPatchResource, patch_manifest.h) instead of the two archives.
//
//   RunPatchUpdate(context)   on the worker thread, in update mode, on
//                             context.installDir:
//     1. the patch is read and checked as a whole; the folder's earlier
//        unfinished run is settled (install_recovery.h);
//     2. every installed file it concerns is checked (patch_apply.h);
//     3. the files are rebuilt, added and removed in one install transaction,
//        which commits; then the finish steps, as after a full update.
//   Outcome in context.exitCode:
//     0                  applied (the window finishes as after an update)
//     kPatchNotApplied   nothing was changed: a bad patch, an installed file
//                        that is not the version patched from (one log line
//                        names the first such file), or a folder that
//                        another run holds; "更新失败" is shown
//     kPatchRolledBack   the apply failed on its way and was rolled back (a
//                        rebuilt file that is not the new one, a write that
//                        failed, a stop); "更新失败" is shown
#pragma once

#include <windows.h>

#include "engine/install_context.h"

namespace lumora {

inline constexpr int kPatchNotApplied = 1;
inline constexpr int kPatchRolledBack = 2;

// Whether `module` (null: the executable) carries a patch resource.
bool HasPatchResource(HMODULE module);

// The number of entries the patch names (0 when unreadable), for progress.
uint32_t PatchEntryCount(HMODULE module);

void RunPatchUpdate(InstallContext& context);

}  // namespace lumora
