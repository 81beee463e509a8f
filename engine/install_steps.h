// The steps of the install worker (install_worker.h), callable one by one.
// All run on the worker thread with the window's InstallContext.
//
//   PrepareEntryCounts  counts the entries of both payload archives (read
//                       where the module maps them) and sets the weights:
//                       siteWeight = site entries (1000 when 0), clientWeight
//                       += client entries (1500 when 0). False when a
//                       resource cannot be found; the weights not reached
//                       keep their values.
//   InstallSitePackage  unpacks the site archive into `folder`; when the
//                       unpack fails it rolls `transaction` back, logs it and
//                       shows the failure text on the small bar and the close
//                       button. False then, or when the resource is missing.
//   RunInstall          the install sequence: start text, recovery of what an
//                       earlier run left in the folder (install_recovery.h),
//                       site package and client archive as one transaction
//                       (install_transaction.h), then finishSteps; or, after
//                       rolling the transaction back, the failure text and
//                       the close button. context.stopRequested ends the
//                       unpack before its next entry, as a failure.
// The archives are read in place where the module maps them; besides the
// installed files, the only thing written is the transaction's work folder
// inside the install folder (work_folder.h).
//
// Display changes go through context.display, in the order issued; progress
// goes to context.window as MSG_SITE_ENTRY / MSG_CLIENT_ENTRY.
#pragma once

#include <string>

#include "engine/install_context.h"

namespace lumora {

bool PrepareEntryCounts(InstallContext& context);
class InstallTransaction;
class PayloadDecoding;

// `transaction`, when given, receives the entries and is rolled back on
// failure. `decoding`, when given and ready, is where the archives were
// opened and decode ahead (payload_decoding.h); otherwise each unpack opens
// its archive itself.
bool InstallSitePackage(InstallContext& context, const std::wstring& folder, InstallTransaction* transaction = nullptr,
                        PayloadDecoding* decoding = nullptr);
void RunInstall(InstallContext& context, PayloadDecoding* decoding = nullptr);

// Tests only: called on the worker thread before each payload archive is
// unpacked, with its resource id.
void setBeforeUnpackHook(void (*hook)(InstallContext& context, int resourceId));

}  // namespace lumora
