// Site identification: reads "<installDir>\<siteFolder>\app.xml" of the chosen
// site and yields its display name ("name" item) and four-letter site code
// ("id" item, stored in context.siteCode). The product's own site ("Lumora",
// any case) is "lumo" without reading anything.
#pragma once

#include <string>

#include "engine/install_context.h"

namespace lumora {

// Removes a site's earlier shortcuts and keys; provided by the system layer.
using SiteCleanup = void (*)(InstallContext& context, const std::wstring& displayName, const std::wstring& siteCode);

// `displayName` is passed in empty. When both the code and the display name
// were found, `cleanup` (if set) runs before the call returns true.
bool InstallSiteZip(InstallContext& context, std::wstring& displayName, SiteCleanup cleanup);

// Reads a site's app.xml: the "val" of the root's direct "item" children whose
// "name" is exactly "id" (into siteCode) or "name" (into displayName); a later
// item replaces an earlier one, other items are skipped, and values not found
// leave the outputs as they were. False when the file cannot be loaded (missing,
// unreadable or not well formed).
bool ReadSiteConfig(const std::wstring& path, std::wstring& siteCode, std::wstring& displayName);

}  // namespace lumora
