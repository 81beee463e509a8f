/*
 * Decides whether an install may start by comparing the free MiB on the system folder's drive and
 * the install folder's drive with fixed minimums, through an injected query. The system drive is
 * judged first and returns at once when short, so at most one message is set.
 */
#include "ui/disk_space.h"

#include <windows.h>

#include "support/text.h"

namespace lumora {
namespace {

constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kSystemDriveMiB = 300;
constexpr uint64_t kInstallDriveMiB = 600;

// True when the drive is known to have fewer than `needMiB` whole MiB free.
bool knownTooSmall(const std::wstring& root, uint64_t needMiB, const FreeSpaceQuery& query) {
    uint64_t freeBytes = 0;
    // A missing query or a failed lookup means the drive is not known to be too small, so the
    // check passes.
    if (!query || !query(root, freeBytes)) return false;
    // Integer division rounds down: 314,572,799 bytes is 299 MiB, below 300.
    return freeBytes / kMiB < needMiB;
}

}  // namespace

DiskSpaceVerdict judgeDiskSpace(const std::wstring& systemFolder, const std::wstring& installFolder,
                                const FreeSpaceQuery& query) {
    DiskSpaceVerdict verdict;
    if (knownTooSmall(systemFolder.substr(0, 3), kSystemDriveMiB, query)) {
        verdict.enough = false;
        verdict.message = L"系统盘空间不足,无法完成安装,请清理磁盘空间!";
        return verdict;
    }
    const std::wstring installRoot = installFolder.substr(0, 3);
    if (knownTooSmall(installRoot, kInstallDriveMiB, query)) {
        verdict.enough = false;
        verdict.message = formatWide(L"%ls 盘空间不足,无法完成安装,请更换安装目录或清理磁盘空间!", installRoot.c_str());
    }
    return verdict;
}

bool queryTotalFreeBytes(const std::wstring& root, uint64_t& totalFreeBytes) {
    ULARGE_INTEGER available, total, totalFree;
    if (!::GetDiskFreeSpaceExW(root.c_str(), &available, &total, &totalFree)) return false;
    totalFreeBytes = totalFree.QuadPart;
    return true;
}

std::wstring systemFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    // A result of MAX_PATH or more is a required size, not a path, so it counts as failure.
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    return std::wstring(buffer, length);
}

DiskSpaceVerdict checkDiskSpaceOnThisMachine(const std::wstring& installFolder) {
    return judgeDiskSpace(systemFolder(), installFolder, queryTotalFreeBytes);
}

}  // namespace lumora
