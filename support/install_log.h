// The install log: one text file per run, <LocalAppData>\Taldo\Lumora\Log\install_log.log,
// re-created at every start. Opened and closed on the UI thread, written by the
// install worker; one process-wide lock serialises all three.
//
// Lines read " <d/m/yyyy hh:mm:ss> ---<message> \n". Messages are narrow text in
// the ANSI code page, at most 2047 bytes (longer text is cut). Nothing here
// reports a failure: a log that cannot be created means no log for this run.
#pragma once

#include <string>

namespace lumora {

// Closes an open log, then creates an empty one under the local application
// data folder (read as UTF-16; a log path of MAX_PATH characters or more
// means no log). Only the last folder level ("Log") is created. No link is ever
// followed: the local application data folder, Taldo, Lumora and Log must each
// be a plain folder (no junction or symbolic link), an existing install_log.log
// is deleted as a name (a link goes, its target stays) and the new file must
// be a plain file of its own; otherwise this run has no log.
// `baseName` names the file (".log" appended): the uninstaller keeps its own
// log beside the installer's, "uninstall_log.log".
void openInstallLog(const wchar_t* baseName = L"install_log");

// As openInstallLog, with `localAppData` standing in for the shell folder.
void openInstallLogAt(const std::wstring& localAppData, const wchar_t* baseName = L"install_log");

// printf-style; does nothing while no log is open.
void writeInstallLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(gnu_printf, 1, 2)))
#endif
    ;

void closeInstallLog();

// Path of the open log file, empty when none is open.
std::wstring installLogPath();

// The time prefix of a log line for the given local time.
std::string formatLogTime(int day, int month, int year, int hour, int minute, int second);

}  // namespace lumora
