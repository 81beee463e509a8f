// Which folder an uninstaller may work in.
//
// The uninstaller removes only below the install folder it was installed
// with, and only what a record there lists. Before it touches anything it
// takes the install folder from its own place and refuses folders that no
// install of this product can be:
//
//   locateUninstall   from the uninstaller's full path <install>\<own>\UnInstall.exe:
//                     installDir = <install>, ownFolder = <own>, client =
//                     <own> is "bin" (any case), else <own> is a site folder.
//   refusalOf         Refusal::None when `installDir` may be worked in:
//                     NotAbsolute  not a full "X:\..." path
//                     DriveRoot    a drive root
//                     SystemFolder the Windows folder or anything below it
//                     ProgramFiles Program Files itself (either of them)
//                     UserProfile  a user profile folder, the folder holding
//                                  the profiles, or a profile's shell folder
//                                  (desktop, documents, application data)
//                     Link         the folder or the uninstaller's own folder
//                                  is a junction or symbolic link
//                     NoRecord     the own folder holds no readable record
//                                  (install_record.h)
//   refusalText       the refusal in words, for the log.
#pragma once

#include <string>

namespace lumora {

struct UninstallPlace {
    std::wstring installDir;
    std::wstring ownFolder;  // "bin" or the site folder's name
    bool client = false;
};

// False when `uninstallerPath` has fewer than two folder levels above it.
bool locateUninstall(const std::wstring& uninstallerPath, UninstallPlace& place);

enum class Refusal { None, NotAbsolute, DriveRoot, SystemFolder, ProgramFiles, UserProfile, Link, NoRecord };

Refusal refusalOf(const UninstallPlace& place);

// Only the folder rules (no link or record check), for a normalised path.
Refusal refusalOfFolder(const std::wstring& installDir);

const wchar_t* refusalText(Refusal refusal);

}  // namespace lumora
