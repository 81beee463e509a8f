// Fixed values of the statistics API and of the install report.
#pragma once

#include "lumora_version.h"

namespace lumora {

// Value of the "appid" parameter.
constexpr char kStatsAppId[] = "02342";
// Enters the signed text as "key=<this>"; never sent.
constexpr char kStatsSigningKey[] = "5d6a9d00d4e93e45c50b8d24b1c3c646";
// Value of the "version" parameter (the same text as the InstallVersion key).
constexpr char kInstallerVersion[] = LUMORA_VERSION_TEXT;
// Filled with the encoded channel, version and machine identifier, in that order.
constexpr char kInstallReportPathTemplate[] = "/v1/frag/install?channel=%s&version=%s&mac=%s";
// Message number named in the report's request record (no window receives it).
constexpr unsigned kInstallReportMessage = 4031;

}  // namespace lumora
