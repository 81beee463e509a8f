// Folders that only administrators may change, and the test of whether a
// folder found on disk is one.
//
// The elevated installer writes below folders that an ordinary user may be
// able to write too (a folder on a drive root inherits "Authenticated Users:
// Modify"; the user may have chosen the folder). Every folder the installer
// creates is therefore created with its own protected DACL, given at creation
// so that no moment exists with a weaker one:
//
//   kAdminOnlyFolderSddl   owner Administrators; protected (nothing inherited
//                          from above); SYSTEM and Administrators full
//                          control, Users read and execute; inherited by the
//                          files and folders below.
//
//   AdminOnlySecurity      owns that descriptor; attributes() is what
//                          CreateDirectoryW / CreateFileW take (null when the
//                          descriptor could not be built: the caller then
//                          refuses to create, see createAdminOnlyFolder).
//   createAdminOnlyFolder  CreateDirectoryW with it. False with the system
//                          error (GetLastError) when nothing was created,
//                          ERROR_ALREADY_EXISTS included.
//   secureAdminOnly        gives an existing folder the same owner and DACL
//                          (SetNamedSecurityInfoW); for the product's own
//                          folders found from an earlier install.
//
//   decideFolderTrust      whether a folder with descriptor `descriptor` may
//                          be trusted by a process whose token owner is
//                          `tokenOwner`: its owner is SYSTEM, Administrators
//                          or `tokenOwner`, and no allow entry gives anyone
//                          else a right to write, delete, change the
//                          permissions or take ownership (inherited entries
//                          and inherit-only ones count alike: the latter
//                          reach everything created inside). Deny entries
//                          only take rights away. CREATOR OWNER and
//                          TrustedInstaller count as trusted (system folders
//                          carry them).
//   folderTrust            the same for a folder on disk, with the owner
//                          this process's own folders get (its token owner;
//                          under Wine, which reports the Unix file's owner as
//                          the token's user, that user).
//
// Debian's Wine does not store a descriptor given at creation: it maps it to
// Unix mode bits and reads back the user's SID as owner and a DACL made from
// the mode (0777 shows as Everyone with write). The decision is made on what
// the system reports, so a folder others may write by its mode is untrusted
// there too.
#pragma once

#include <windows.h>

#include <string>

#include "support/unique_resource.h"

namespace lumora {

inline constexpr wchar_t kAdminOnlyFolderSddl[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

class AdminOnlySecurity {
public:
    AdminOnlySecurity();
    SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }
    PSECURITY_DESCRIPTOR descriptor() const { return descriptor_.get(); }

private:
    UniqueLocalMemory descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

// `create` is the creating call (CreateDirectoryW; tests record what it gets).
using CreateFolderCall = BOOL(WINAPI*)(LPCWSTR, LPSECURITY_ATTRIBUTES);
bool createAdminOnlyFolder(const std::wstring& path, CreateFolderCall create = ::CreateDirectoryW);
bool secureAdminOnly(const std::wstring& path);

enum class FolderTrust {
    Trusted,
    ForeignOwner,    // owned by someone other than SYSTEM, Administrators, us
    OthersMayWrite,  // an allow entry lets someone else change it
    Unreadable,      // no descriptor, no owner, or no DACL (everyone: full)
};
FolderTrust decideFolderTrust(PSECURITY_DESCRIPTOR descriptor, PSID tokenOwner);
FolderTrust folderTrust(const std::wstring& path);

// The descriptor as SDDL text (owner, group and DACL), for logs and tests.
std::wstring descriptorToSddl(PSECURITY_DESCRIPTOR descriptor);

}  // namespace lumora
