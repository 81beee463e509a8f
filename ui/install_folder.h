// The install folder the window shows at start: the folder of a previous
// installation (HKCU Software\Taldo\Lumora\lumo, value InstallDir) when there
// is one, else Program Files + "\Taldo\Lumora".
#pragma once

#include <string>

namespace lumora {

// Program Files (CSIDL_PROGRAM_FILES, ANSI) + "\" + "Taldo\Lumora", widened
// with the ANSI code page; just "Taldo\Lumora" when the shell lookup fails.
std::wstring defaultInstallDir();

// Key of the per-user product values ("Software\Taldo\Lumora\lumo").
std::wstring productKeyPath();

// `registryValue` when not empty, else `defaultDir`.
std::wstring chooseInstallDir(const std::wstring& registryValue, const std::wstring& defaultDir);

// chooseInstallDir(InstallDir of the product key, defaultInstallDir()).
// A stored folder of 256 characters or more does not fit the 512-byte read
// buffer; it is treated as absent, so the default folder is offered rather
// than a cut path.
std::wstring initialInstallDir();

}  // namespace lumora
