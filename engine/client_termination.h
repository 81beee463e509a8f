// Ending running client processes before their files are replaced.
//
// TerminateClientProcesses enables the debug privilege where it can, walks a
// process snapshot and ends (exit code 0, without waiting) every process that
// isClientProcessName() matches against context.siteFolder as it is now. The
// installer's own process is never ended, whatever its file name. Nothing is
// reported; processes that cannot be opened are skipped.
#pragma once

#include <string>

#include "engine/install_context.h"

namespace lumora {

void TerminateClientProcesses(const InstallContext& context);

// True for an executable file name (no path) that is "<siteFolder>.exe" or
// "Lumora.exe" in any case, or that contains "nqchat", "vevara" or
// "deVidiRezizo" with exactly that case.
bool isClientProcessName(const std::wstring& exeName, const std::wstring& siteFolder);

}  // namespace lumora
