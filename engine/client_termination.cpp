#include "engine/client_termination.h"

#include <windows.h>
#include <tlhelp32.h>

#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {

namespace {

void enableDebugPrivilege() {
    UniqueHandle token;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, token.put())) return;
    TOKEN_PRIVILEGES privileges = {};
    if (!::LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid)) return;
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    ::AdjustTokenPrivileges(token.get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr);
}

}  // namespace

bool isClientProcessName(const std::wstring& exeName, const std::wstring& siteFolder) {
    if (equalsNoCase(exeName, siteFolder + L".exe") || equalsNoCase(exeName, std::wstring(kProductName) + L".exe"))
        return true;
    for (const wchar_t* part : {L"nqchat", L"vevara", L"deVidiRezizo"}) {
        if (exeName.find(part) != std::wstring::npos) return true;
    }
    return false;
}

void TerminateClientProcesses(const InstallContext& context) {
    enableDebugPrivilege();
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;

    // An installer file named like a client must not end itself.
    const DWORD self = ::GetCurrentProcessId();
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ProcessID == self || !isClientProcessName(entry.szExeFile, context.siteFolder)) continue;
        UniqueHandle process(::OpenProcess(PROCESS_ALL_ACCESS, FALSE, entry.th32ProcessID));
        if (process) ::TerminateProcess(process.get(), 0);
    }
}

}  // namespace lumora
