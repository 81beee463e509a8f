// Starting a program or opening a page for the user.
//
// The installer runs elevated. Whatever it starts for the user afterwards (the
// client, the new-features page) must run as that user, not with the
// installer's administrator token; and what it starts must not be chosen by
// the user's own settings, which an elevated start would carry out with
// administrator rights.
//
// startForUser starts `program` (a full path) with the verb "open",
// `parameters` (may be empty), no working folder and SW_SHOW. openPageForUser
// opens `url` the same way. When this process is elevated, the request goes to
// the interactive user's desktop shell, which starts the program or opens the
// page itself, as the user. Where no desktop shell answers, an elevated
// process starts the program itself (startProgramDirectly), or opens the page
// with the machine's own browser association (openPageWithMachineBrowser):
// never through ShellExecuteW, whose file and URL associations include the
// user's (HKCU\Software\Classes). A process that is not elevated hands either
// to ShellExecuteW. True when the desktop shell accepted the request or the
// program was started (ShellExecuteW: a result above 32). Nothing is ever
// searched for: pass a full path.
#pragma once

#include <string>

namespace lumora {

bool startForUser(const std::wstring& program, const std::wstring& parameters = {});
bool openPageForUser(const std::wstring& url);

// Whether this process runs with an elevated token.
bool processIsElevated();

// The elevated fallbacks, on their own.
// startProgramDirectly: CreateProcessW of `program` (a full path on a drive,
// "X:\...", naming an existing file) with the command line "<program in
// double quotes> <parameters>", the program's folder as the current folder,
// SW_SHOW.
bool startProgramDirectly(const std::wstring& program, const std::wstring& parameters);
// openPageWithMachineBrowser: the command of
// HKEY_LOCAL_MACHINE\Software\Classes\<scheme>\shell\open\command (REG_SZ or
// REG_EXPAND_SZ, never expanded), `scheme` being the URL's, "http" or
// "https", filled in by browserCommand (browser_command.h) and started by
// startProgramDirectly. False when there is none or it cannot be used.
bool openPageWithMachineBrowser(const std::wstring& url);

}  // namespace lumora
