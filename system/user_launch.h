// Starting a program or opening a page for the user.
//
// The installer runs elevated. Whatever it starts for the user afterwards (the
// client, the new-features page) must run as that user, not with the
// installer's administrator token.
//
// startForUser opens `file` (a full program path or a URL) with the verb
// "open", `parameters` (may be empty), no working folder and SW_SHOW. When this
// process is elevated, the request goes to the interactive user's desktop
// shell, which starts the program itself; where no desktop shell answers, or
// the process is not elevated, ShellExecuteW runs it from this process.
// True when the desktop shell accepted the request or ShellExecuteW reported
// success (a result above 32). `file` is never searched for: pass a full path.
#pragma once

#include <string>

namespace lumora {

bool startForUser(const std::wstring& file, const std::wstring& parameters = {});

}  // namespace lumora
