// The install folder the window shows at start: the folder of a previous
// installation (HKCU Software\Taldo\Lumora\lumo, value InstallDir) when there
// is one, else Program Files + "\Taldo\Lumora".
#pragma once

#include <string>

namespace lumora {

// Program Files (CSIDL_PROGRAM_FILES, read in UTF-16) + "\" + "Taldo\Lumora";
// just "Taldo\Lumora" when the shell lookup fails.
std::wstring defaultInstallDir();

// Key of the per-user product values ("Software\Taldo\Lumora\lumo").
std::wstring productKeyPath();

// `registryValue` when not empty, else `defaultDir`.
std::wstring chooseInstallDir(const std::wstring& registryValue, const std::wstring& defaultDir);

// Whether a stored folder text may be offered as the install folder. The
// value lives in HKEY_CURRENT_USER, which the user controls without
// elevation, and the elevated installer writes into the folder it names, so
// only a plain absolute folder on a drive letter passes:
//  - "X:\" followed by the rest, X a letter (no UNC "\\server", no device
//    path "\\?\" or "\\.\", no drive-relative "X:dir", no "\dir", no "dir");
//  - at most 255 characters (what the 512-byte read buffer holds);
//  - no '/', no control character and none of < > : " | ? * after the drive;
//  - no component that Windows would read as something else: ".", "..",
//    any name of dots and spaces only, a name ending in a dot or space
//    (Windows drops those), or a device name (CON, PRN, AUX, NUL, COM1-9,
//    LPT1-9, CONIN$, CONOUT$, with or without an extension).
// Empty components are allowed: a drive root chosen in the folder browser is
// stored as "D:\\Taldo\Lumora".
bool isUsableInstallDir(const std::wstring& folder);

// chooseInstallDir(InstallDir of the product key, defaultInstallDir()), where
// the stored value counts only when it is REG_SZ, passes isUsableInstallDir
// and is not on a network drive; otherwise it reads as absent and the default
// folder is offered. A stored folder of 256 characters or more does not fit
// the 512-byte read buffer and is treated as absent too, rather than cut.
std::wstring initialInstallDir();

}  // namespace lumora
