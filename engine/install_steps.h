// The steps of the install worker (install_worker.h), callable one by one.
// All run on the worker thread with the window's InstallContext.
//
//   PrepareEntryCounts  writes both payload archives to the temporary work
//                       folder, counts their entries and sets the weights:
//                       siteWeight = site entries (1000 when 0), clientWeight
//                       += client entries (1500 when 0). False when a
//                       resource cannot be loaded; the weights not reached
//                       keep their values. The temporary files stay.
//   InstallSitePackage  unpacks the site archive into `folder`.
//   RunInstall          the install sequence: start text, recovery of what an
//                       earlier run left in the folder (install_recovery.h),
//                       site package and client archive as one transaction
//                       (install_transaction.h), then finishSteps; or, after
//                       rolling the transaction back, the failure text and
//                       the close button. context.stopRequested ends the
//                       unpack before its next entry, as a failure.
//
// Display changes go through context.display, in the order issued; progress
// goes to context.window as MSG_SITE_ENTRY / MSG_CLIENT_ENTRY.
#pragma once

#include <string>

#include "engine/install_context.h"

namespace lumora {

// Temporary archive names inside the work folder.
inline constexpr char kSiteTempArchive[] = "nqSiteInstall.7z";
inline constexpr char kClientTempArchive[] = "nqInstall.7z";

bool PrepareEntryCounts(InstallContext& context);
class InstallTransaction;

// `transaction`, when given, receives the entries and is rolled back on failure.
bool InstallSitePackage(InstallContext& context, const std::wstring& folder, InstallTransaction* transaction = nullptr);
void RunInstall(InstallContext& context);

// <temporary path>Lumora\<name>, the work folder created on the way.
std::wstring tempArchivePath(const char* name);

// Tests only: called with the path of each temporary archive after it was
// written for extraction and before it is opened again.
void setTempArchiveWrittenHook(void (*hook)(const std::wstring& path));

}  // namespace lumora
