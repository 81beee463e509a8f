// The installation report: one signed HTTP GET of "v1/frag/install" on the
// statistics API, sent on a detached thread of its own. Nobody waits for it.
#pragma once

#include <string>

namespace lumora {

// `channel` is "<tuipartner>_<intronum>" in the ANSI code page. Returns as soon
// as the request thread has started (or when it could not be started).
void sendInstallReport(const std::string& channel);

}  // namespace lumora
