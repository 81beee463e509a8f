/*
 * Walks a folder tree depth first with the system's find functions and deletes matching files as
 * it goes. Each level holds its own find handle, which is closed when that level returns.
 */
#include "system/delete_files.h"

#include <windows.h>

#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {

void deleteFilesNamed(const std::wstring& folder, const std::wstring& fileName) {
    std::wstring base = folder;
    // A single trailing backslash lets names and the wildcard be joined directly.
    if (base.empty() || base.back() != L'\\') base += L'\\';

    WIN32_FIND_DATAW entry;
    UniqueFindHandle find(::FindFirstFileW((base + L"*.*").c_str(), &entry));
    if (!find) return;
    do {
        const std::wstring name = entry.cFileName;
        // Skips "." and "..", but also any real file or folder whose name begins with a dot.
        if (name.empty() || name[0] == L'.') continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // Reparse-point folders are listed but never descended into.
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) deleteFilesNamed(base + name, fileName);
        } else if (equalsNoCase(name, fileName)) {
            ::DeleteFileW((base + name).c_str());
        }
    } while (::FindNextFileW(find.get(), &entry));
}

}  // namespace lumora
