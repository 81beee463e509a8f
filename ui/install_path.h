// Small path operations of the install window: the folder-field text after a
// folder was chosen in the browser, and creating the install folder's chain.
#pragma once

#include <string>

namespace lumora {

// The chosen folder with "\Taldo\Lumora" appended unchanged, so a drive root
// "D:\" gives "D:\\Taldo\Lumora" (the doubled backslash is harmless to Windows).
std::wstring folderFieldText(const std::wstring& chosenFolder);

// Creates every prefix of `folder` that ends at a backslash, in order, then
// the whole path when it does not end in one. Errors (existing folders,
// missing drives) are ignored: the disk-space check and the unpack report
// what matters. Each level it creates gets the admin-only descriptor
// (support/folder_security.h): only administrators may change it, and no
// moment exists with a weaker one. The wide API is used, so folder names outside the ANSI code
// page are created as they are.
void createFolderChain(const std::wstring& folder);

}  // namespace lumora
