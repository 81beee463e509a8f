/*
 * Tests the disk-space verdict twice: first through judgeDiskSpace with a fake free-space query,
 * then against the real machine. judgeDiskSpace takes the system folder, the install folder and a
 * query function. The table shows the rules: the system drive needs at least 300 MiB and the
 * install drive at least 600 MiB, a failed query counts as enough, and each shortage has its own
 * message naming the drive root.
 */
#include "ui/disk_space.h"

#include <gtest/gtest.h>

#include <map>

namespace lumora {
namespace {

// 1024 * 1024 bytes, so thresholds read in MiB.
constexpr uint64_t kMiB = 1048576;

// A machine whose drives have the given free space; other roots fail the query.
FreeSpaceQuery drives(std::map<std::wstring, uint64_t> freeBytes) {
    // The map is captured by value so the query stays valid after drives() returns; roots not in
    // the map fail the way an unreachable drive would.
    return [freeBytes](const std::wstring& root, uint64_t& out) {
        auto it = freeBytes.find(root);
        if (it == freeBytes.end()) return false;
        out = it->second;
        return true;
    };
}

const wchar_t kSystemFull[] = L"系统盘空间不足,无法完成安装,请清理磁盘空间!";

TEST(DiskSpaceTest, ThresholdsAndMessages) {
    struct {
        const char* what;
        std::map<std::wstring, uint64_t> free;
        std::wstring folder;
        bool enough;
        std::wstring message;
    } cases[] = {
        {"system drive at exactly 300 MiB, install drive roomy",
         {{L"C:\\", 300 * kMiB}, {L"D:\\", 600 * kMiB}},
         L"D:\\Apps",
         true,
         L""},
        {"system drive one byte short of 300 MiB",
         {{L"C:\\", 300 * kMiB - 1}, {L"D:\\", 9000 * kMiB}},
         L"D:\\Apps",
         false,
         kSystemFull},
        {"system drive at 299 MiB", {{L"C:\\", 299 * kMiB}}, L"D:\\Apps", false, kSystemFull},
        {"install folder on the system drive with 450 MiB",
         {{L"C:\\", 450 * kMiB}},
         L"C:\\Program Files\\Taldo\\Lumora",
         false,
         L"C:\\ 盘空间不足,无法完成安装,请更换安装目录或清理磁盘空间!"},
        {"install drive at exactly 600 MiB", {{L"C:\\", 5000 * kMiB}, {L"E:\\", 600 * kMiB}}, L"E:\\x", true, L""},
        {"install drive at 599 MiB",
         {{L"C:\\", 5000 * kMiB}, {L"E:\\", 599 * kMiB}},
         L"E:\\x",
         false,
         L"E:\\ 盘空间不足,无法完成安装,请更换安装目录或清理磁盘空间!"},
        {"network share: no drive root, the query fails, the check passes",
         {{L"C:\\", 5000 * kMiB}},
         L"\\\\server\\share",
         true,
         L""},
        {"both queries fail", {}, L"Z:\\x", true, L""},
        {"folder shorter than three characters is used whole",
         {{L"C:\\", 5000 * kMiB}, {L"Q:", 1 * kMiB}},
         L"Q:",
         false,
         L"Q: 盘空间不足,无法完成安装,请更换安装目录或清理磁盘空间!"},
    };
    for (const auto& c : cases) {
        // The system folder fixes the system root at C:\. With the install folder on C: and 450
        // MiB free, the 300 MiB system check passes but the 600 MiB install check fails, so the
        // install-drive message is reported.
        DiskSpaceVerdict verdict = judgeDiskSpace(L"C:\\windows\\system32", c.folder, drives(c.free));
        EXPECT_EQ(verdict.enough, c.enough) << c.what;
        EXPECT_EQ(verdict.message, c.message) << c.what;
    }
}

TEST(DiskSpaceTest, RealQueries) {
    const std::wstring system = systemFolder();
    ASSERT_GE(system.size(), 3u);
    uint64_t freeBytes = 0;
    EXPECT_TRUE(queryTotalFreeBytes(system.substr(0, 3), freeBytes));
    EXPECT_GT(freeBytes, 0u);
    // A share name is no drive root: the real query fails, so the check lets it pass
    // as long as the system drive has room.
    EXPECT_FALSE(queryTotalFreeBytes(L"\\\\s", freeBytes));
    // Only asserted when the real system drive has at least 300 MiB; otherwise the verdict would
    // fail on the system drive.
    if (queryTotalFreeBytes(system.substr(0, 3), freeBytes) && freeBytes / kMiB >= 300) {
        EXPECT_TRUE(checkDiskSpaceOnThisMachine(L"\\\\server\\share").enough);
    }
}

}  // namespace
}  // namespace lumora
