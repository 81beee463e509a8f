// Existence checks on paths, as the system operations use them.
#pragma once

#include <windows.h>

#include <string>

namespace lumora {

// True when `path` names an existing file (not a folder).
inline bool fileExists(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True when `path` names an existing folder.
inline bool isDirectory(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// True when `path` begins with a drive letter, a colon and a backslash ("D:\"):
// absolute on a drive, neither drive-relative ("D:x"), UNC nor a device path.
inline bool startsWithDriveRoot(const std::wstring& path) {
    return path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
           path[1] == L':' && path[2] == L'\\';
}

// The system's full form of `path` (GetFullPathNameW: '/' read as '\', "."
// and ".." levels resolved, a relative path taken from the current folder);
// empty when it has none.
std::wstring fullPathName(const std::wstring& path);

// True when `path` lies below `folder` (a path starting with a drive root, a
// trailing '\' allowed): the folder, any letter case, then '\' and one or
// more names, none empty, none made only of dots and spaces ("..", which the
// system would resolve, and what it trims to that), none holding '/', ':' or
// a wildcard. Nothing is looked up on disk.
bool isPlainPathBelow(const std::wstring& folder, const std::wstring& path);

}  // namespace lumora
