// Removing what an earlier install of the same site left behind, before its
// shortcuts and keys are made again.
#pragma once

#include <string>

#include "engine/install_context.h"

namespace lumora {

// In this order, every failure ignored:
//  1. the desktop shortcut <displayName>.lnk; only when none lies directly on
//     the desktop, every copy of that name in the desktop's subfolders;
//  2. <displayName>.lnk in the <displayName> folders of both Programs menus
//     (each folder removed once empty);
//  3. the uninstall key named context.siteFolder (HKEY_LOCAL_MACHINE);
//  4. HKEY_CURRENT_USER\Software\Taldo\nqchat\<siteCode>.
// A key that has subkeys stays. An empty name or code skips its key, and a
// display name that is not a single file name skips the shortcut steps.
// Matches engine's SiteCleanup, so it is passed to InstallSiteZip.
void removeSiteRegistration(InstallContext& context, const std::wstring& displayName, const std::wstring& siteCode);

}  // namespace lumora
