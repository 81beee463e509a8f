// The decoder adapter on its own: entry description, the block cache, and
// the content comparison.
#include "engine/sevenzip_archive.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tests/test_support.h"

namespace lumora {
namespace {

TEST(SevenZipArchiveTest, DescribesEntriesAndKeepsTheBlockAcrossAnEmptyFile) {
    test::ScratchFolder scratch;
    std::wstring path = scratch / L"folderafter.7z";
    ASSERT_TRUE(test::writeFixture(L"FOLDERAFTER", path));
    SevenZipArchive archive;
    ASSERT_EQ(archive.openFile(path.c_str()), 0u);
    ASSERT_EQ(archive.openDatabase(), 0);
    ASSERT_EQ(archive.entryCount(), 5u);  // a/b/c.txt, a/b/d.txt, a/b/empty.txt, a/b, a

    std::wstring name(archive.nameLength(2), L'\0');
    archive.copyName(2, name.data());
    EXPECT_EQ(name, std::wstring(L"a/b/empty.txt", 14));  // terminator included
    EXPECT_FALSE(archive.isFolder(0));
    EXPECT_TRUE(archive.isFolder(3));
    uint32_t attributes = 0;
    EXPECT_TRUE(archive.attributes(3, attributes));
    EXPECT_EQ(attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY));

    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(archive.extract(0, data, size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "c");
    const size_t block = archive.cachedBlockSize();
    EXPECT_EQ(block, 2u);  // "c" and "d"

    ASSERT_EQ(archive.extract(1, data, size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "d");

    // The empty file lies in no block; fetching it must not drop the cached one
    // (the decoder itself would free it).
    ASSERT_EQ(archive.extract(2, data, size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(archive.cachedBlockSize(), block);
    ASSERT_EQ(archive.extract(0, data, size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "c");
}

TEST(SevenZipArchiveTest, ComparesTheOpenFileAndRewindsForTheDatabase) {
    test::ScratchFolder scratch;
    std::wstring path = scratch / L"plain.7z";
    ASSERT_TRUE(test::writeFixture(L"PLAIN", path));
    std::string bytes = test::readFile(path);

    SevenZipArchive archive;
    ASSERT_EQ(archive.openFile(path.c_str()), 0u);
    // Nobody may write the file while it is open for extraction.
    HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) ::CloseHandle(writer);

    std::string other = bytes;
    other.back() ^= 0x20;
    EXPECT_FALSE(archive.contentEquals(other.data(), other.size()));
    EXPECT_FALSE(archive.contentEquals(bytes.data(), bytes.size() - 1));
    EXPECT_TRUE(archive.contentEquals(bytes.data(), bytes.size()));
    EXPECT_EQ(archive.openDatabase(), 0);
    EXPECT_EQ(archive.entryCount(), 9u);
}

}  // namespace
}  // namespace lumora
