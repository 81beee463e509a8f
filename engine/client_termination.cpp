/*
 * Ends the installer's client processes that run from the install folder. A Toolhelp snapshot
 * offers candidates by file name. Each candidate is opened, and its session and normalised image
 * path are judged by shouldEndProcess against a scope built from the current process and the
 * install context. Handles of the processes that are terminated are kept, so that all of them can
 * be waited on under one shared deadline.
 */
#include "engine/client_termination.h"

#include <windows.h>
#include <tlhelp32.h>

#include <vector>

#include "support/text.h"
#include "support/unique_resource.h"

namespace lumora {

namespace {

std::wstring imagePathOf(HANDLE process) {
    // 32768 characters is the longest extended-length path, so one call is enough; on success
    // `length` comes back as the characters written, without the terminator.
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    // A failed query gives an empty path, which isInsideFolder rejects, so that process is left
    // running.
    if (!::QueryFullProcessImageNameW(process, 0, path.data(), &length)) return {};
    path.resize(length);
    return normalizedPath(path);
}

std::wstring fileNameOf(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Waits for each process in turn, all of them together for at most `budget` ms.
void waitForExit(const std::vector<UniqueHandle>& processes, DWORD budget) {
    // One deadline serves all the waits. With a 5000 ms budget and a first process that takes 3000
    // ms, the second waits at most 2000 ms; once the deadline has passed, each wait is a zero-time
    // check.
    const ULONGLONG deadline = ::GetTickCount64() + budget;
    for (const UniqueHandle& process : processes) {
        const ULONGLONG now = ::GetTickCount64();
        ::WaitForSingleObject(process.get(), now < deadline ? static_cast<DWORD>(deadline - now) : 0);
    }
}

}  // namespace

bool isClientProcessName(const std::wstring& exeName, const std::wstring& siteFolder) {
    if (equalsNoCase(exeName, siteFolder + L".exe") || equalsNoCase(exeName, std::wstring(kProductName) + L".exe"))
        return true;
    // These substring matches are case-sensitive, unlike the two whole-name tests above.
    for (const wchar_t* part : {L"nqchat", L"vevara", L"deVidiRezizo"}) {
        if (exeName.find(part) != std::wstring::npos) return true;
    }
    return false;
}

bool isInsideFolder(const std::wstring& path, const std::wstring& folder) {
    if (folder.empty()) return false;
    // A drive root keeps its backslash; any other folder is followed by one.
    const size_t prefix = folder.back() == L'\\' ? folder.size() : folder.size() + 1;
    // For folder "C:\A" the prefix is 5. "C:\A\B" passes because its fifth character is a
    // backslash, "C:\AB" fails on that character, and "C:\A" itself fails on length.
    if (path.size() <= prefix || path[prefix - 1] != L'\\') return false;
    return equalsNoCase(path.substr(0, folder.size()), folder);
}

bool shouldEndProcess(const ProcessFacts& process, const TerminationScope& scope) {
    return process.processId != scope.selfId && process.sessionId == scope.sessionId &&
           isInsideFolder(process.imagePath, scope.installFolder) &&
           isClientProcessName(fileNameOf(process.imagePath), scope.siteFolder);
}

std::wstring normalizedPath(const std::wstring& path) {
    if (path.empty()) return {};
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    // When the buffer is too small, the call returns the size needed including the terminator, so
    // one resize and retry follows; a second shortfall or a zero result means failure.
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return {};
    full.resize(length);

    std::wstring longForm(32768, L'\0');
    length = ::GetLongPathNameW(full.c_str(), longForm.data(), static_cast<DWORD>(longForm.size()));
    // GetLongPathNameW fails for a path that does not exist, and then the full form is kept
    // unexpanded.
    if (length > 0 && length < longForm.size()) full.assign(longForm.data(), length);
    while (full.size() > 3 && full.back() == L'\\') full.pop_back();
    return full;
}

bool isSamePath(const std::wstring& a, const std::wstring& b) {
    const std::wstring left = normalizedPath(a), right = normalizedPath(b);
    return !left.empty() && equalsNoCase(left, right);
}

void TerminateClientProcesses(const InstallContext& context) {
    TerminationScope scope;
    scope.selfId = ::GetCurrentProcessId();
    // Without the installer's own session no process can be matched, so nothing is ended.
    if (!::ProcessIdToSessionId(scope.selfId, &scope.sessionId)) return;
    scope.installFolder = normalizedPath(context.installDir);
    scope.siteFolder = context.siteFolder;
    if (scope.installFolder.empty()) return;

    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    std::vector<UniqueHandle> ended;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        // The snapshot's name only picks candidates; the decision is made on
        // the opened process, whose id cannot be reused while it is held.
        if (!isClientProcessName(entry.szExeFile, scope.siteFolder)) continue;
        UniqueHandle process(::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                           entry.th32ProcessID));
        if (!process) continue;
        ProcessFacts facts;
        facts.processId = entry.th32ProcessID;
        if (!::ProcessIdToSessionId(facts.processId, &facts.sessionId)) continue;
        facts.imagePath = imagePathOf(process.get());
        if (!shouldEndProcess(facts, scope)) continue;
        // Only processes actually terminated are waited on; a handle whose TerminateProcess failed
        // is closed at the end of the iteration.
        if (::TerminateProcess(process.get(), 0)) ended.push_back(std::move(process));
    }
    waitForExit(ended, kClientExitWaitMs);
}

}  // namespace lumora
