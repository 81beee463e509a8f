// The install record: its text format (a table of good and bad records), the
// comparison of recorded files with what is on disk, and the recording output
// that notes what an install wrote and writes the records through it.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/install_record.h"
#include "engine/recording_output.h"
#include "engine/tests/test_support.h"
#include "support/text.h"

namespace lumora {
namespace {

// Every record text starts with this header line, ended by CRLF as the formatter ends each line.
const std::string H = std::string(kRecordHeader) + "\r\n";

TEST(InstallRecordTest, Crc32IsTheIeeeOne) {
    // 0xCBF43926 is the IEEE CRC-32 check value for "123456789". Passing an earlier result as the
    // first argument continues the CRC across chunks, and no bytes from seed 0 give 0.
    EXPECT_EQ(crc32Update(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32Update(crc32Update(0, "1234", 4), "56789", 5), 0xCBF43926u);
    EXPECT_EQ(crc32Update(0, nullptr, 0), 0u);
}

// Eight bytes are taken per step: every length and every split, against the
// CRC computed a bit at a time.
TEST(InstallRecordTest, Crc32OfAnyLengthAndSplitIsTheBitwiseOne) {
    // Seventy bytes cover several multiples of the eight-byte step, each with every remainder.
    std::vector<uint8_t> bytes(70);
    uint32_t seed = 12345;
    // A linear congruential generator with a fixed seed gives the same bytes on every run. Bits
    // from position 16 up are taken because the low bits repeat quickly.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    auto bitwise = [](const uint8_t* data, size_t size) {
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = 0; i < size; ++i) {
            crc ^= data[i];
            // The reflected polynomial is XORed in only when the low bit was set: 0u - (crc & 1u)
            // is all ones then and zero otherwise.
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    for (size_t length = 0; length <= bytes.size(); ++length) {
        const uint32_t expected = bitwise(bytes.data(), length);
        EXPECT_EQ(crc32Update(0, bytes.data(), length), expected) << length;
        // Splits at 1, 4, 7, 10 and so on step by three, which reaches every offset modulo 8 (1,
        // 4, 7, 2, 5, 0, 3, 6) once lengths are long enough.
        for (size_t split = 1; split < length; split += 3)
            EXPECT_EQ(crc32Update(crc32Update(0, bytes.data(), split), bytes.data() + split, length - split), expected)
                << length << " split at " << split;
    }
}

TEST(InstallRecordTest, FormatsAndParsesBack) {
    InstallRecord record;
    // Each entry holds path, folder flag, size and CRC; folders carry zero for both numbers.
    record.entries = {{L"bin", true, 0, 0},
                      {L"bin\\Lumora.exe", false, 12345, 0x0badf00d},
                      {L"bin\\\x8bf4\x660e.txt", false, 0, 0},
                      {L"res\\cache", true, 0, 0}};
    const std::string text = formatInstallRecord(record);
    // Folder lines say "folder". File lines give the size in decimal and the CRC as eight
    // zero-padded lowercase hex digits. Paths are written as UTF-8, so the two-character name
    // becomes six bytes.
    EXPECT_EQ(
        text,
        H + "bin\tfolder\r\nbin\\Lumora.exe\t12345\t0badf00d\r\nbin\\\xe8\xaf\xb4\xe6\x98\x8e.txt\t0\t00000000\r\n"
            "res\\cache\tfolder\r\n");
    InstallRecord back;
    std::vector<size_t> skipped;
    // A text the formatter wrote has no skipped lines.
    ASSERT_TRUE(parseInstallRecord(text, back, &skipped));
    EXPECT_EQ(back.entries, record.entries);
    EXPECT_TRUE(skipped.empty());
}

// Each body line on its own after a good header: kept or skipped.
TEST(InstallRecordTest, KeepsGoodLinesAndSkipsBadOnes) {
    // Paths must be relative and backslash-separated, valid UTF-8, with no empty, "." or ".."
    // part, stream colon, device name or trailing dot. Sizes are decimal without leading zeros and
    // must fit. CRCs are exactly eight lowercase hex digits.
    struct Case {
        const char* line;
        bool good;
    } cases[] = {
        {"bin\\a.dll\t10\t0000abcd", true},
        {"bin\\a.dll\t0\tffffffff", true},
        {"bin\tfolder", true},
        {"a b\\c d.txt\t1\t00000001", true},
        {"bin\\a.dll\t10", false},                   // no checksum
        {"bin\\a.dll\t10\t0000abcd\textra", false},  // a field too many
        {"bin\\a.dll\t010\t0000abcd", false},        // leading zero
        {"bin\\a.dll\t-1\t0000abcd", false},
        {"bin\\a.dll\t1\t0000ABCD", false},  // upper-case hex
        {"bin\\a.dll\t1\t000abcd", false},   // seven digits
        {"bin\\a.dll\t99999999999999999999\t0000abcd", false},
        {"bin\tdir", false},
        {"..\\..\\victim.txt\t1\t00000000", false},
        {"bin\\..\\..\\victim.txt\t1\t00000000", false},
        {"C:\\victim.txt\t1\t00000000", false},
        {"\\victim.txt\t1\t00000000", false},
        {"\\\\?\\C:\\victim.txt\t1\t00000000", false},
        {"\\\\server\\share\\x\t1\t00000000", false},
        {"bin/a.dll\t1\t00000000", false},
        {"bin\\\\a.dll\t1\t00000000", false},
        {"bin\\\t1\t00000000", false},
        {"bin\\a.dll:stream\t1\t00000000", false},
        {"bin\\NUL.txt\t1\t00000000", false},
        {"bin\\a.dll.\t1\t00000000", false},
        {".\tfolder", false},
        {"\tfolder", false},
        {"bin\\\xff\xfe.txt\t1\t00000000", false},  // not UTF-8
        {"", false},                                // an empty line inside
    };
    for (const Case& c : cases) {
        InstallRecord record;
        std::vector<size_t> skipped;
        const std::string text = H + "bin\tfolder\r\n" + c.line + "\r\nres\tfolder\r\n";
        ASSERT_TRUE(parseInstallRecord(text, record, &skipped)) << c.line;
        EXPECT_EQ(record.entries.size(), c.good ? 3u : 2u) << c.line;
        EXPECT_EQ(skipped, c.good ? std::vector<size_t>{} : std::vector<size_t>{3}) << c.line;
        // A bad line skips only itself: the line after it is still kept.
        EXPECT_EQ(record.entries.back().path, L"res") << c.line;
    }
}

TEST(InstallRecordTest, RefusesTextWithoutItsHeader) {
    // Refused inputs: empty text, no header, a version 2 header, and a header behind a UTF-8 byte
    // order mark.
    for (const std::string& text :
         {std::string(), std::string("bin\tfolder\r\n"), std::string("LumoraInstallRecord\t2\r\nbin\tfolder\r\n"),
          std::string("\xef\xbb\xbfLumoraInstallRecord\t1\r\nbin\tfolder\r\n")}) {
        InstallRecord record;
        record.entries.push_back({L"left", true, 0, 0});
        EXPECT_FALSE(parseInstallRecord(text, record)) << text;
        // A refused parse empties the record instead of leaving what it held before.
        EXPECT_TRUE(record.entries.empty());
    }
    InstallRecord record;
    // Lines ended by a bare LF are accepted as well.
    EXPECT_TRUE(parseInstallRecord("LumoraInstallRecord\t1\nbin\tfolder\n", record));  // LF only
    EXPECT_EQ(record.entries.size(), 1u);
}

TEST(InstallRecordTest, ComparesRecordedFilesWithTheDisk) {
    test::ScratchFolder scratch;
    const std::wstring path = scratch / L"a.bin";
    ASSERT_TRUE(test::writeFile(path, "hello", 5));
    const RecordEntry entry{L"a.bin", false, 5, crc32Update(0, "hello", 5)};
    // A file is Same only when size and CRC both match. A changed byte or length gives Changed, a
    // missing path Missing, and a folder Unreadable.
    EXPECT_EQ(compareWithRecord(path, entry), FileState::Same);
    ASSERT_TRUE(test::writeFile(path, "hellO", 5));
    EXPECT_EQ(compareWithRecord(path, entry), FileState::Changed);
    ASSERT_TRUE(test::writeFile(path, "hello!", 6));
    EXPECT_EQ(compareWithRecord(path, entry), FileState::Changed);
    EXPECT_EQ(compareWithRecord(scratch / L"none.bin", entry), FileState::Missing);
    ASSERT_TRUE(::CreateDirectoryW((scratch / L"folder").c_str(), nullptr));
    EXPECT_EQ(compareWithRecord(scratch / L"folder", entry), FileState::Unreadable);
}

TEST(InstallRecordTest, ReadsARecordFile) {
    test::ScratchFolder scratch;
    const std::string text = H + "bin\tfolder\r\nbad line\r\nbin\\x\t1\t00000000\r\n";
    ASSERT_TRUE(test::writeFile(scratch / L"install.rec", text.data(), text.size()));
    InstallRecord record;
    std::vector<size_t> skipped;
    ASSERT_TRUE(readInstallRecord(scratch / L"install.rec", record, &skipped));
    EXPECT_EQ(record.entries.size(), 2u);
    EXPECT_EQ(skipped, std::vector<size_t>{3});
    EXPECT_FALSE(readInstallRecord(scratch / L"missing.rec", record));
    // A missing file and a folder both fail to read, unlike a bad line inside, which is only
    // skipped.
    EXPECT_FALSE(readInstallRecord(scratch.path(), record));  // a folder
}

// Notes calls; fails the writes named in `failOn`.
class FakeOutput final : public EntryOutput {
public:
    OutputResult createFolder(const wchar_t* path) override {
        // Every folder path is noted in call order and reported as made.
        folders.push_back(path);
        return {};
    }
    OutputResult writeFile(const OutputFile& file) override {
        // The path named in failOn fails at the Create stage with code 5 and is not stored; every
        // other write is kept by full path.
        if (failOn == file.path) return {OutputStage::Create, 5};
        files[file.path] = std::string(reinterpret_cast<const char*>(file.data), file.size);
        return {};
    }
    std::vector<std::wstring> folders;
    std::map<std::wstring, std::string> files;
    std::wstring failOn;
};

OutputFile fileOf(const std::wstring& path, const std::string& bytes) {
    OutputFile file;
    // The OutputFile points into path and bytes without copying, so both must live until the write
    // returns.
    file.path = path.c_str();
    file.data = reinterpret_cast<const uint8_t*>(bytes.data());
    file.size = bytes.size();
    return file;
}

TEST(RecordingOutputTest, NotesWhatWasWrittenAndWritesClientAndSiteRecords) {
    FakeOutput inner;
    const std::wstring dir = L"C:\\Inst";
    RecordingOutput recording(dir, inner);
    const std::string exe = "exe", xml = "<site/>", newer = "exe2";
    // "BIN" differs from "bin" only in case.
    for (const wchar_t* folder : {L"C:\\Inst\\bin", L"C:\\Inst\\abcd", L"C:\\Inst\\sites", L"C:\\Inst\\BIN"})
        ASSERT_TRUE(recording.createFolder(folder).ok());
    std::wstring p1 = dir + L"\\bin\\Lumora.exe", p2 = dir + L"\\abcd\\app.xml", p3 = dir + L"\\sites\\gift.conf",
                 p4 = dir + L"\\abcd\\abcd.exe", p5 = dir + L"\\BIN\\lumora.EXE";
    // p5 writes lumora.EXE under BIN, and the record shows it as bin\Lumora.exe with the newer
    // bytes. Paths are matched without regard to case, and the later write replaces size and CRC.
    for (auto [path, bytes] : {std::pair{&p1, &exe}, {&p2, &xml}, {&p3, &xml}, {&p4, &exe}, {&p5, &newer}})
        ASSERT_TRUE(recording.writeFile(fileOf(*path, *bytes)).ok());
    // A refused write is not noted.
    inner.failOn = dir + L"\\abcd\\refused.txt";
    std::wstring refused = inner.failOn;
    EXPECT_FALSE(recording.writeFile(fileOf(refused, exe)).ok());
    inner.failOn.clear();

    // Only abcd is reported as a site folder; sites, holding only gift.conf, is not.
    EXPECT_EQ(recording.siteFolders(), std::vector<std::wstring>{L"abcd"});
    ASSERT_TRUE(recording.writeRecords().ok());
    // Only the four folders made during the run reach inner. writeRecords makes no folder, since
    // bin was already noted.
    EXPECT_EQ(inner.folders.size(), 4u);  // bin\ was there already

    InstallRecord client, site;
    ASSERT_TRUE(parseInstallRecord(inner.files[dir + L"\\bin\\install.rec"], client));
    ASSERT_TRUE(parseInstallRecord(inner.files[dir + L"\\abcd\\install.rec"], site));
    const uint32_t exeCrc = crc32Update(0, "exe", 3), xmlCrc = crc32Update(0, "<site/>", 7);
    // The client record lists the noted folders, then the files in first-write order. Paths are
    // relative to the install folder and keep their first spelling.
    EXPECT_EQ(client.entries, (std::vector<RecordEntry>{{L"bin", true, 0, 0},
                                                        {L"abcd", true, 0, 0},
                                                        {L"sites", true, 0, 0},
                                                        {L"bin\\Lumora.exe", false, 4, crc32Update(0, "exe2", 4)},
                                                        {L"abcd\\app.xml", false, 7, xmlCrc},
                                                        {L"sites\\gift.conf", false, 7, xmlCrc},
                                                        {L"abcd\\abcd.exe", false, 3, exeCrc}}));
    // The site record holds only the site folder and the files under it.
    EXPECT_EQ(site.entries,
              (std::vector<RecordEntry>{
                  {L"abcd", true, 0, 0}, {L"abcd\\app.xml", false, 7, xmlCrc}, {L"abcd\\abcd.exe", false, 3, exeCrc}}));
    // The sites folder gets no record of its own.
    EXPECT_EQ(inner.files.count(dir + L"\\sites\\install.rec"), 0u);
}

TEST(RecordingOutputTest, CreatesBinForTheRecordAndReportsAFailedWrite) {
    FakeOutput inner;
    RecordingOutput recording(L"C:\\Inst", inner);
    inner.failOn = L"C:\\Inst\\bin\\install.rec";
    // With nothing noted, writeRecords first creates bin to hold the record, then returns the
    // failed write's result.
    OutputResult result = recording.writeRecords();
    EXPECT_EQ(result.stage, OutputStage::Create);
    EXPECT_EQ(inner.folders, std::vector<std::wstring>{L"C:\\Inst\\bin"});
}

}  // namespace
}  // namespace lumora
