// The free-space check that guards the start of an install.
//
// Two drives are checked, each by the first three characters of a folder
// (for example "C:\"): the system drive needs 300 MiB free, the install drive
// 600 MiB (MiB = 1,048,576 bytes; the disk's total free bytes, not the
// caller's quota). A drive whose free space cannot be queried (a network
// share, a missing drive) counts as having enough.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lumora {

// Asks for the total free bytes of the drive `root`; false when the query fails.
using FreeSpaceQuery = std::function<bool(const std::wstring& root, uint64_t& totalFreeBytes)>;

struct DiskSpaceVerdict {
    bool enough = true;
    std::wstring message;  // empty when enough; else the text for "errortiplab"
};

// Judges `installFolder` with the system folder `systemFolder` and `query`.
DiskSpaceVerdict judgeDiskSpace(const std::wstring& systemFolder, const std::wstring& installFolder,
                                const FreeSpaceQuery& query);

// GetDiskFreeSpaceExW's third result (total free bytes) for `root`.
bool queryTotalFreeBytes(const std::wstring& root, uint64_t& totalFreeBytes);

// GetSystemDirectoryW; empty when it fails.
std::wstring systemFolder();

// judgeDiskSpace(systemFolder(), installFolder, queryTotalFreeBytes).
DiskSpaceVerdict checkDiskSpaceOnThisMachine(const std::wstring& installFolder);

}  // namespace lumora
