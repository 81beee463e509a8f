/*
 * Table tests for the three entry-name helpers. mapEntryName strips an "install/data" prefix found
 * anywhere in the name, case-sensitively, together with the separator that follows it.
 * isSafeEntryName refuses names that climb out through ".." or dot-only segments, names that are
 * absolute, drive-relative or UNC, names containing a colon, and reserved device names with or
 * without an extension or trailing space. entryPath joins a destination and a name with single
 * backslashes, drops "." and empty segments, and reports where the name part begins.
 */
#include "engine/entry_name.h"

#include <gtest/gtest.h>

#include <string>

namespace lumora {
namespace {

TEST(EntryNameTest, MapsTheInstallDataPrefix) {
    struct Case {
        const wchar_t* name;
        const wchar_t* mapped;
    } cases[] = {
        {L"install/data/bin/a.dll", L"bin/a.dll"},
        {L"install/data\\res\\x.png", L"res\\x.png"},
        {L"install/data", L""},
        {L"pkg/install/data/deep.txt", L"deep.txt"},             // found anywhere in the name
        {L"INSTALL/DATA/upper.txt", L"INSTALL/DATA/upper.txt"},  // the search keeps case
        {L"a/install/data", L""},                                // nothing follows: the folder itself
        {L"install/dat", L"install/dat"},                        // shorter than the prefix
        {L"bin/Lumora.exe", L"bin/Lumora.exe"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::wstring(mapEntryName(c.name)), c.mapped) << std::wstring(c.name).size();
    }
}

TEST(EntryNameTest, RefusesNamesThatLeaveTheDestination) {
    struct Case {
        const wchar_t* name;
        bool safe;
    } cases[] = {
        {L"bin/a.dll", true},
        {L"res\\\x56fe\x7247\\x.png", true},
        {L"", true},
        {L"a/./b.txt", true},
        {L"..a/b..", true},
        {L"../evil.txt", false},
        {L"sub/../../evil.txt", false},
        {L"..\\evil.txt", false},
        {L"sub\\..", false},
        {L".../evil.txt", false},
        {L"sub/.. /evil.txt", false},
        {L"/evil.txt", false},
        {L"\\evil.txt", false},
        {L"\\\\server\\share\\evil.txt", false},
        {L"C:\\evil.txt", false},
        {L"C:evil.txt", false},
        {L"file.txt:stream", false},
        {L"bin/NUL", false},
        {L"con.txt", false},
        {L"res/Com1.png", false},
        {L"lpt9", false},
        {L"aux .log", false},
        {L"console.txt", true},
        {L"com10.txt", true},
        {L"bin/nulls/a.txt", true},
    };
    for (const Case& c : cases) EXPECT_EQ(isSafeEntryName(c.name), c.safe) << std::wstring(c.name).size();
}

// nameStart is the index where the name begins in the joined path. For "C:\\dest\\bin\\a.dll" it
// is 8, just after "C:\\dest\\". After the root "C:\\" it is 3. When the name adds nothing, it is
// the destination's length, 7.
TEST(EntryNameTest, JoinsDestinationAndNameWithBackslashes) {
    struct Case {
        const wchar_t* destination;
        const wchar_t* name;
        const wchar_t* path;
        size_t nameStart;
    } cases[] = {
        {L"C:\\dest", L"bin/a.dll", L"C:\\dest\\bin\\a.dll", 8},
        {L"C:\\dest\\", L"bin\\a.dll", L"C:\\dest\\bin\\a.dll", 8},
        {L"C:/dest//", L"a//./b/", L"C:\\dest\\a\\b", 8},
        {L"C:\\", L"a.txt", L"C:\\a.txt", 3},
        {L"C:\\dest", L"", L"C:\\dest", 7},  // the destination itself
        {L"C:\\dest", L"./", L"C:\\dest", 7},
    };
    for (const Case& c : cases) {
        EntryPath result = entryPath(c.destination, c.name);
        EXPECT_EQ(result.path, c.path) << c.path;
        EXPECT_EQ(result.nameStart, c.nameStart) << c.path;
    }
}

}  // namespace
}  // namespace lumora
