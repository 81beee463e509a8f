// CreateDirectoryChain: creates a folder and every missing level above it.
//
// From left to right, every prefix that ends just before a '\' is created in
// turn (for C:\a\b: "C:", "C:\a", "C:\a\b"; a trailing '\' is added first).
// Every level is created with the admin-only descriptor
// (support/folder_security.h). The result is that of the last creation, so it is false both when the
// folder cannot be made and when it existed already.
#pragma once

#include <string>

namespace lumora {

bool CreateDirectoryChain(const std::wstring& folder);

}  // namespace lumora
