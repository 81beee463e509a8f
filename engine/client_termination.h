// Ending running client processes before their files are replaced.
//
// TerminateClientProcesses ends (exit code 0) every process that
// shouldEndProcess() accepts against context.installDir and context.siteFolder
// as they are now, then waits until those processes have ended, at most
// kClientExitWaitMs in all, so the unpack does not race a client that still
// holds its files. Nothing is reported; processes that cannot be opened are
// skipped. The install worker calls it once released, so a client is ended
// only for an install that passed the window's checks, and the wait does not
// hold up the window. Both context fields are set before the release: the
// folder being installed into and the site folder from the installer's file name.
//
// The debug privilege is not enabled: the elevated installer opens the same
// user's processes in its own session without it, and a privilege enabled in
// its token would stay enabled in every program it starts afterwards.
#pragma once

#include <windows.h>

#include <string>

#include "engine/install_context.h"

namespace lumora {

constexpr DWORD kClientExitWaitMs = 5000;

void TerminateClientProcesses(const InstallContext& context);

// True for an executable file name (no path) that is "<siteFolder>.exe" or
// "Lumora.exe" in any case, or that contains "nqchat", "vevara" or
// "deVidiRezizo" with exactly that case.
bool isClientProcessName(const std::wstring& exeName, const std::wstring& siteFolder);

// One running process as the rule sees it.
struct ProcessFacts {
    DWORD processId = 0;
    DWORD sessionId = 0;
    std::wstring imagePath;  // full, normalised path of its image file; empty when unknown
};

// The installer's side of the rule.
struct TerminationScope {
    DWORD selfId = 0;
    DWORD sessionId = 0;
    std::wstring installFolder;  // full, normalised path of the folder being installed into
    std::wstring siteFolder;
};

// A process is ended only when it is not the installer itself, runs in the
// installer's session, has an image file strictly inside installFolder (any
// depth, compared without case) and that file's name passes
// isClientProcessName. An unknown image path or an empty folder ends nothing.
bool shouldEndProcess(const ProcessFacts& process, const TerminationScope& scope);

// True when `path` lies strictly below `folder` (both full paths), compared
// without case; "C:\A\B" is inside "C:\A" and "C:\" but not inside "C:\A\B"
// or "C:\AB".
bool isInsideFolder(const std::wstring& path, const std::wstring& folder);

// The full, long form of `path` (GetFullPathNameW, then GetLongPathNameW when
// it exists) without trailing backslashes except a drive root's; empty for an
// empty path. Doubled backslashes and "." / ".." are resolved as Windows does.
std::wstring normalizedPath(const std::wstring& path);

// True when both name the same place once normalised (compared without
// case): "D:\\Taldo\Lumora" (as stored for a drive root chosen in the folder
// browser) and "d:\Taldo\Lumora" are the same. False when either is empty.
bool isSamePath(const std::wstring& a, const std::wstring& b);

}  // namespace lumora
