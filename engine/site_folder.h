// Choosing the site from the installer's own file name: the site folder is the
// text before the first '_' ("abcd_17_2.exe" installs the site in folder
// "abcd"); no '_', or a leading one, means the product's own site "Lumora".
#pragma once

#include <string>

namespace lumora {

// The running installer's full path, read as UTF-16 however long it is (a
// folder of Chinese names easily passes 255 ANSI bytes); empty when it cannot
// be read.
std::wstring ownModulePath();

// The running installer's file name: ownModulePath() after its last '\'.
// Split in UTF-16, where no character's second byte can pass for a '\'.
std::wstring ownModuleFileName();

// The site folder for an installer file name.
std::wstring siteFolderFromFileName(const std::wstring& fileName);

}  // namespace lumora
