#include "support/plain_path.h"

#include <windows.h>

namespace lumora {

namespace {

bool hasAttributes(DWORD attributes, DWORD wanted, DWORD refused) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & wanted) == wanted && !(attributes & refused);
}

}  // namespace

UniqueHandle holdPlainFolder(const std::wstring& path) {
    // By path first: Wine shows a Unix symbolic link as a reparse point only
    // here; its handles are always opened on the link's target.
    if (!hasAttributes(::GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    // Listing access makes the sharing mode count: without FILE_SHARE_DELETE
    // nobody can rename or delete the folder while the handle is held.
    UniqueHandle folder(::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) return {};
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(folder.get(), &info) ||
        !hasAttributes(info.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    return folder;
}

UniqueHandle createPlainFile(const std::wstring& path) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return {};
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!::GetFileInformationByHandle(file.get(), &info) ||
        !hasAttributes(info.dwFileAttributes, 0, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY) ||
        info.nNumberOfLinks != 1)
        return {};
    return file;
}

}  // namespace lumora
