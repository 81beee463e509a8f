/*
 * Creates each level of a folder path in turn, cutting at every backslash, with the admin-only
 * descriptor; only the last creation's result is returned.
 */
#include "engine/directory_chain.h"

#include <windows.h>

#include "support/folder_security.h"

namespace lumora {

bool CreateDirectoryChain(const std::wstring& folder) {
    std::wstring path = folder;
    if (path.empty() || path.back() != L'\\') path += L'\\';
    bool created = false;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != L'\\') continue;
        created = createAdminOnlyFolder(path.substr(0, i));
    }
    return created;
}

}  // namespace lumora
