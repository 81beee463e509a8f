#include "support/folder_security.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace lumora {

namespace {

// Rights that let their holder change a folder or what is inside it.
constexpr ACCESS_MASK kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD |
                                        FILE_WRITE_ATTRIBUTES | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                        GENERIC_ALL | MAXIMUM_ALLOWED;

bool sidEquals(PSID sid, const wchar_t* text) {
    PSID known = nullptr;
    if (!::ConvertStringSidToSidW(text, &known)) return false;
    UniqueLocalMemory owner(known);
    return ::EqualSid(sid, known) != FALSE;
}

// SYSTEM, Administrators, TrustedInstaller, CREATOR OWNER, or the caller's
// own token owner.
bool isTrustedSid(PSID sid, PSID tokenOwner) {
    if (!sid || !::IsValidSid(sid)) return false;
    if (tokenOwner && ::IsValidSid(tokenOwner) && ::EqualSid(sid, tokenOwner)) return true;
    return ::IsWellKnownSid(sid, WinLocalSystemSid) || ::IsWellKnownSid(sid, WinBuiltinAdministratorsSid) ||
           ::IsWellKnownSid(sid, WinCreatorOwnerSid) ||
           sidEquals(sid, L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
}

bool isDenyAce(BYTE type) {
    return type == ACCESS_DENIED_ACE_TYPE || type == ACCESS_DENIED_OBJECT_ACE_TYPE ||
           type == ACCESS_DENIED_CALLBACK_ACE_TYPE || type == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE;
}

// Audit and label entries grant nothing; they live in the SACL, but a DACL
// that carries one is not a reason to distrust.
bool grantsNothing(BYTE type) {
    return type == SYSTEM_AUDIT_ACE_TYPE || type == SYSTEM_ALARM_ACE_TYPE || type == SYSTEM_MANDATORY_LABEL_ACE_TYPE;
}

bool runsUnderWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// The owner that folders this process creates get: its token owner
// (Administrators, for an elevated token). Wine gives files the owner of the
// Unix file, which it reports as the token's user, while its token owner is
// a group that owns nothing; there the user is what "our own" means.
std::vector<BYTE> ownerOfOurFolders() {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return {};
    const TOKEN_INFORMATION_CLASS which = runsUnderWine() ? TokenUser : TokenOwner;
    DWORD size = 0;
    ::GetTokenInformation(token.get(), which, nullptr, 0, &size);
    if (!size) return {};
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token.get(), which, buffer.data(), size, &size)) return {};
    PSID sid = which == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                  : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    const DWORD length = ::GetLengthSid(sid);
    std::vector<BYTE> copy(length);
    if (!::CopySid(length, copy.data(), sid)) return {};
    return copy;
}

}  // namespace

AdminOnlySecurity::AdminOnlySecurity() {
    PSECURITY_DESCRIPTOR built = nullptr;
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlyFolderSddl, SDDL_REVISION_1, &built, nullptr))
        descriptor_.reset(built);
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = built;
    attributes_.bInheritHandle = FALSE;
}

bool createAdminOnlyFolder(const std::wstring& path, CreateFolderCall create) {
    AdminOnlySecurity security;
    if (!security.attributes()) {
        // Creating without it would give the folder whatever its parent
        // passes down, which is exactly what must not happen.
        ::SetLastError(ERROR_INVALID_SECURITY_DESCR);
        return false;
    }
    return create(path.c_str(), security.attributes()) != FALSE;
}

bool secureAdminOnly(const std::wstring& path) {
    AdminOnlySecurity security;
    if (!security.descriptor()) return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    if (!::GetSecurityDescriptorDacl(security.descriptor(), &present, &dacl, &defaulted) || !present ||
        !::GetSecurityDescriptorOwner(security.descriptor(), &owner, &defaulted))
        return false;
    std::wstring name = path;
    return ::SetNamedSecurityInfoW(
               &name[0], SE_FILE_OBJECT,
               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, owner,
               nullptr, dacl, nullptr) == ERROR_SUCCESS;
}

FolderTrust decideFolderTrust(PSECURITY_DESCRIPTOR descriptor, PSID tokenOwner) {
    if (!descriptor || !::IsValidSecurityDescriptor(descriptor)) return FolderTrust::Unreadable;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner) return FolderTrust::Unreadable;
    if (!isTrustedSid(owner, tokenOwner) || ::IsWellKnownSid(owner, WinCreatorOwnerSid))
        return FolderTrust::ForeignOwner;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl)
        return FolderTrust::Unreadable;  // a null DACL grants everyone everything
    ACL_SIZE_INFORMATION info{};
    if (!::GetAclInformation(dacl, &info, sizeof info, AclSizeInformation)) return FolderTrust::Unreadable;
    for (DWORD i = 0; i < info.AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry)) return FolderTrust::Unreadable;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (isDenyAce(header->AceType) || grantsNothing(header->AceType)) continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return FolderTrust::OthersMayWrite;  // unknown: assume the worst
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (!(allowed->Mask & kChangingRights)) continue;
        if (!isTrustedSid(const_cast<DWORD*>(&allowed->SidStart), tokenOwner)) return FolderTrust::OthersMayWrite;
    }
    return FolderTrust::Trusted;
}

FolderTrust folderTrust(const std::wstring& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return FolderTrust::Unreadable;
    UniqueLocalMemory owned(descriptor);
    std::vector<BYTE> owner = ownerOfOurFolders();
    return decideFolderTrust(descriptor, owner.empty() ? nullptr : owner.data());
}

std::wstring descriptorToSddl(PSECURITY_DESCRIPTOR descriptor) {
    wchar_t* text = nullptr;
    if (!descriptor ||
        !::ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr))
        return {};
    UniqueLocalMemory owned(text);
    return text;
}

}  // namespace lumora
