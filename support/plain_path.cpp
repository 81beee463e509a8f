/*
 * Checks names and opens folders and files so that no junction or symbolic link is followed. Every
 * open passes FILE_FLAG_OPEN_REPARSE_POINT, and what the handle shows is read back through
 * queryHandleFacts and tested with hasAttributes before the handle is returned.
 * isPlainRelativePath is pure string work: it splits on '\' and passes each piece through
 * isPlainName and then isDeviceName. A refusal gives an empty handle or false, never an error
 * code.
 */
#include "support/plain_path.h"

#include <windows.h>

#include <cwchar>

namespace lumora {

namespace {

// True only for real attributes that carry every bit of `wanted` and none of `refused`. With
// `wanted` 0, only the refusal counts, and INVALID_FILE_ATTRIBUTES, whose bits are all set, is
// never accepted.
bool hasAttributes(DWORD attributes, DWORD wanted, DWORD refused) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & wanted) == wanted && !(attributes & refused);
}

// The stem is everything before the first dot, with trailing spaces dropped and ASCII letters
// upper-cased. So "com1.dll" becomes "COM1" and "nul .txt" becomes "NUL", both devices, while
// "console" becomes "CONSOLE" and passes.
bool isDeviceName(const std::wstring& level) {
    std::wstring stem = level.substr(0, level.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (wchar_t& c : stem) c = (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
    for (const wchar_t* device : kDevices)
        if (stem == device) return true;
    return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           ((stem[3] >= L'0' && stem[3] <= L'9') || stem[3] == 0xB9 || stem[3] == 0xB2 || stem[3] == 0xB3);
}

bool isPlainName(const std::wstring& level) {
    // Empty pieces come from leading, trailing or doubled separators, so this one test refuses all
    // three.
    if (level.empty() || level == L"." || level == L"..") return false;
    if (level.back() == L'.' || level.back() == L' ') return false;
    for (wchar_t c : level)
        if (c < 0x20 || std::wcschr(L"<>:\"/|?*", c)) return false;
    return !isDeviceName(level);
}

}  // namespace

bool isPlainRelativePath(const std::wstring& relative) {
    // Example: "bin\\x" splits into "bin", "" and "x", and the empty middle piece fails. The loop
    // ends after checking the piece that no separator follows.
    if (relative.empty() || relative.size() > 32000) return false;
    size_t start = 0;
    while (true) {
        const size_t end = relative.find(L'\\', start);
        if (!isPlainName(relative.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start)))
            return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

bool isLinkFree(const std::wstring& path, bool* exists) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (exists) *exists = attributes != INVALID_FILE_ATTRIBUTES;
    // Only a not-found error counts as absent and free; any other failure, such as denied access,
    // is reported as not link-free.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    UniqueHandle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    HandleFacts facts;
    // The path was checked above; the handle on the thing itself is checked again, and a failed
    // open or query also means not free.
    return handle && queryHandleFacts(handle.get(), facts) && !(facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

UniqueHandle holdPlainFolder(const std::wstring& path) {
    // By path first: Wine shows a Unix symbolic link as a reparse point only
    // here; its handles are always opened on the link's target.
    if (!hasAttributes(::GetFileAttributesW(path.c_str()), FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    // Listing access makes the sharing mode count: without FILE_SHARE_DELETE
    // nobody can rename or delete the folder while the handle is held.
    UniqueHandle folder(::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    HandleFacts facts;
    // The attributes come again from the handle, so a swap between the path check and the open is
    // caught.
    if (!folder || !queryHandleFacts(folder.get(), facts) ||
        !hasAttributes(facts.attributes, FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_REPARSE_POINT))
        return {};
    return folder;
}

UniqueHandle createPlainFile(const std::wstring& path) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    HandleFacts facts;
    // CREATE_NEW already refused any existing name; the link count refuses a file that has gained
    // a second name. A refused file stays on disk.
    if (!file || !queryHandleFacts(file.get(), facts) ||
        !hasAttributes(facts.attributes, 0, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY) ||
        facts.links != 1)
        return {};
    return file;
}

bool queryHandleFacts(HANDLE handle, HandleFacts& facts) {
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    FILE_STANDARD_INFO standard = {};
    if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
        !::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
        return false;
    // `facts` is written only after both queries succeed, so on failure the caller's values stay
    // as they were.
    facts.attributes = tag.FileAttributes;
    facts.links = standard.NumberOfLinks;
    facts.size = static_cast<uint64_t>(standard.EndOfFile.QuadPart);
    return true;
}

UniqueHandle openPlainFile(const std::wstring& path, HandleFacts* facts) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    HandleFacts found;
    // Unlike createPlainFile, the link count is not checked here; it is only handed back in
    // `facts`.
    if (!file || !queryHandleFacts(file.get(), found) ||
        !hasAttributes(found.attributes, 0, FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        return {};
    if (facts) *facts = found;
    return file;
}

}  // namespace lumora
