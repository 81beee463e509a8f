#include "support/folder_security.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include "support/plain_path.h"

namespace lumora {
namespace {

UniqueLocalMemory descriptorFrom(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        << sddl;
    return UniqueLocalMemory(descriptor);
}

UniqueLocalMemory sidFrom(const wchar_t* text) {
    PSID sid = nullptr;
    EXPECT_TRUE(::ConvertStringSidToSidW(text, &sid));
    return UniqueLocalMemory(sid);
}

std::wstring recordedSddl;
BOOL WINAPI recordCreate(LPCWSTR, LPSECURITY_ATTRIBUTES attributes) {
    recordedSddl = attributes && attributes->nLength == sizeof(SECURITY_ATTRIBUTES) && !attributes->bInheritHandle
                       ? descriptorToSddl(attributes->lpSecurityDescriptor)
                       : L"(no attributes)";
    return TRUE;
}

TEST(FolderSecurityTest, FoldersAreCreatedWithTheAdminOnlyDescriptor) {
    // What the creating call receives, read back as SDDL: protected, owner
    // Administrators, SYSTEM and Administrators full control, Users read and
    // execute, nothing else.
    recordedSddl.clear();
    ASSERT_TRUE(createAdminOnlyFolder(L"C:\\never-created", recordCreate));
    EXPECT_EQ(recordedSddl, L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
    // And that descriptor is trusted by an elevated process (token owner
    // Administrators) and by one whose token owner is another user.
    AdminOnlySecurity security;
    UniqueLocalMemory administrators = sidFrom(L"BA");
    UniqueLocalMemory user = sidFrom(L"S-1-5-21-1-2-3-1001");
    EXPECT_EQ(decideFolderTrust(security.descriptor(), administrators.get()), FolderTrust::Trusted);
    EXPECT_EQ(decideFolderTrust(security.descriptor(), user.get()), FolderTrust::Trusted);
}

TEST(FolderSecurityTest, TrustDecisionOverDescriptors) {
    const wchar_t* const token = L"S-1-5-21-1-2-3-500";  // the installer's token owner in these cases
    struct Case {
        const wchar_t* sddl;
        FolderTrust expected;
    } cases[] = {
        // Owners.
        {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)", FolderTrust::Trusted},
        {L"O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", FolderTrust::Trusted},
        {L"O:S-1-5-21-1-2-3-500D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-1-2-3-500)", FolderTrust::Trusted},
        {L"O:S-1-5-21-1-2-3-1001D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", FolderTrust::ForeignOwner},
        {L"O:BUD:P(A;OICI;FA;;;SY)", FolderTrust::ForeignOwner},
        {L"O:COD:P(A;OICI;FA;;;SY)", FolderTrust::ForeignOwner},
        // Others with a changing right, whatever the group or the right.
        {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;0x1301bf;;;BU)", FolderTrust::OthersMayWrite},
        {L"O:BAD:(A;OICI;FA;;;SY)(A;ID;0x1301bf;;;AU)", FolderTrust::OthersMayWrite},  // inherited
        {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;0x1301ff;;;WD)", FolderTrust::OthersMayWrite},
        {L"O:BAD:P(A;;FW;;;IU)", FolderTrust::OthersMayWrite},
        {L"O:BAD:P(A;;SD;;;S-1-5-21-1-2-3-1001)", FolderTrust::OthersMayWrite},  // delete
        {L"O:BAD:P(A;;WD;;;BU)", FolderTrust::OthersMayWrite},                   // WRITE_DAC
        {L"O:BAD:P(A;;WO;;;BU)", FolderTrust::OthersMayWrite},                   // WRITE_OWNER
        {L"O:BAD:P(A;;GA;;;BU)", FolderTrust::OthersMayWrite},
        {L"O:BAD:P(A;;0x4;;;BU)", FolderTrust::OthersMayWrite},       // add a subfolder
        {L"O:BAD:P(A;OICIIO;FA;;;BU)", FolderTrust::OthersMayWrite},  // inherit-only: reaches what is made inside
        {L"O:BAD:(A;OICIID;0x1200a9;;;BU)(A;OICIIO;FA;;;CO)", FolderTrust::Trusted},  // read only, creator owner
        {L"O:BAD:P(A;;FA;;;SY)(D;;FA;;;WD)", FolderTrust::Trusted},                   // a deny entry takes away
        {L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;WD)", FolderTrust::Trusted},
    };
    UniqueLocalMemory tokenOwner = sidFrom(token);
    for (const Case& c : cases) {
        UniqueLocalMemory descriptor = descriptorFrom(c.sddl);
        EXPECT_EQ(decideFolderTrust(descriptor.get(), tokenOwner.get()), c.expected) << c.sddl;
    }
    EXPECT_EQ(decideFolderTrust(nullptr, tokenOwner.get()), FolderTrust::Unreadable);
    // No DACL at all: everyone may do everything.
    SECURITY_DESCRIPTOR nullDacl;
    UniqueLocalMemory administrators = sidFrom(L"BA");
    ASSERT_TRUE(::InitializeSecurityDescriptor(&nullDacl, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorOwner(&nullDacl, administrators.get(), FALSE));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&nullDacl, TRUE, nullptr, FALSE));
    EXPECT_EQ(decideFolderTrust(&nullDacl, tokenOwner.get()), FolderTrust::Unreadable);
}

TEST(FolderSecurityTest, FolderOnDiskThatOthersMayNotWriteIsTrusted) {
    // A folder this process creates is its own (under Wine: owned by the
    // user, with a DACL made from the Unix mode, which the umask keeps from
    // others' writes).
    wchar_t temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring folder = std::wstring(temp) + L"lumora-trust-test";
    ::RemoveDirectoryW(folder.c_str());
    ASSERT_TRUE(createAdminOnlyFolder(folder));
    EXPECT_EQ(folderTrust(folder), FolderTrust::Trusted);
    EXPECT_TRUE(::RemoveDirectoryW(folder.c_str()));
    EXPECT_EQ(folderTrust(folder), FolderTrust::Unreadable);  // gone
}

TEST(PlainPathTest, RelativePathsOfPlainNames) {
    struct Case {
        const wchar_t* path;
        bool plain;
    } cases[] = {
        {L"bin\\Lumora.exe", true},
        {L"res", true},
        {L"qenv52\\\x5378\x8f7d.lnk", true},
        {L"a b\\c.d.e", true},
        {L"", false},
        {L"\\bin\\x", false},
        {L"bin\\", false},
        {L"bin\\\\x", false},
        {L"bin/x", false},
        {L"..\\x", false},
        {L"bin\\..\\..\\x", false},
        {L".\\x", false},
        {L"C:\\victim.txt", false},
        {L"C:victim.txt", false},
        {L"bin\\x.dll:stream", false},
        {L"\\\\server\\share\\x", false},
        {L"\\\\?\\C:\\x", false},
        {L"bin.\\x", false},
        {L"bin \\x", false},
        {L"bin\\CON", false},
        {L"nul.txt", false},
        {L"bin\\com1.dll", false},
        {L"LPT9", false},
        {L"bin\\console", true},
        {L"bin\\x?", false},
        {L"bin\\x\x01", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPlainRelativePath(c.path), c.plain) << c.path;
}

}  // namespace
}  // namespace lumora
