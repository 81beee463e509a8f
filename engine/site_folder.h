// Choosing the site from the installer's own file name: the site folder is the
// text before the first '_' ("abcd_17_2.exe" installs the site in folder
// "abcd"); no '_', or a leading one, means the product's own site "Lumora".
#pragma once

#include <string>

namespace lumora {

// The running installer's file name (after the last '\'), read as the ANSI
// module path of at most 255 characters and widened with the ANSI code page.
std::wstring ownModuleFileName();

// The site folder for an installer file name.
std::wstring siteFolderFromFileName(const std::wstring& fileName);

}  // namespace lumora
