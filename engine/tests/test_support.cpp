/*
 * Implements the engine tests' file, log, resource and window helpers. ScratchFolder gives each
 * test a uniquely named folder under the temporary path and clears it with removeTree, which walks
 * the tree through listTree and collect. fixture reads the executable's RCDATA resources in place,
 * and writeFixture and writeFile put such bytes on disk. checksummedJournalLine builds journal
 * lines with a CRC-32 prefix.
 */
#include "engine/tests/test_support.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/install_log.h"
#include "support/text.h"

namespace lumora::test {

namespace {
// GetTempPathW returns the path with a trailing backslash. It is stripped because callers append
// "\\name". If the call fails, the zeroed buffer gives an empty root.
std::wstring tempRoot() {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    std::wstring root(temp);
    if (!root.empty() && root.back() == L'\\') root.pop_back();
    return root;
}

// Depth first: each folder's name is added before its contents, and children get the prefix
// extended by the folder name and a backslash.
void collect(const std::wstring& folder, const std::wstring& prefix, std::vector<std::wstring>& out) {
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        out.push_back(prefix + name);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            collect(folder + L"\\" + name, prefix + name + L"\\", out);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}
}  // namespace

ScratchFolder::ScratchFolder() {
    // The process id keeps concurrent test runs apart; the atomic counter keeps folders of one
    // process apart. Any leftover folder with the same name is removed first.
    static std::atomic<int> counter{0};
    path_ =
        tempRoot() + L"\\engine-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
    removeTree(path_);
    ::CreateDirectoryW(path_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() {
    removeTree(path_);
}

// Taldo\Lumora is created under the folder before the log is opened there. The path is taken from
// installLogPath() only after opening, so text() reads the file that was opened.
ScopedInstallLog::ScopedInstallLog(const std::wstring& folder) {
    ::CreateDirectoryW((folder + L"\\Taldo").c_str(), nullptr);
    ::CreateDirectoryW((folder + L"\\Taldo\\Lumora").c_str(), nullptr);
    openInstallLogAt(folder);
    path_ = installLogPath();
}

ScopedInstallLog::~ScopedInstallLog() {
    closeInstallLog();
}

std::string ScopedInstallLog::text() const {
    return readFile(path_);
}

PayloadView fixture(const wchar_t* name) {
    HMODULE self = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(self, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (!found) return {};
    // Resource memory stays mapped while the module is loaded, so the view needs no freeing.
    return {::LockResource(::LoadResource(self, found)), ::SizeofResource(self, found)};
}

bool writeFixture(const wchar_t* name, const std::wstring& path) {
    PayloadView bytes = fixture(name);
    // The view's bool check makes a missing fixture return false without creating the file.
    return bytes && writeFile(path, bytes.data, bytes.size);
}

bool writeFile(const std::wstring& path, const void* data, size_t size) {
    // CREATE_ALWAYS truncates an existing file, and share mode 0 keeps others out while writing.
    UniqueHandle file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // Success needs every byte written; a short write returns false.
    return file && ::WriteFile(file.get(), data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

std::string readFile(const std::wstring& path) {
    // A missing or unreadable file gives an empty string.
    std::ifstream in(wideToAnsi(path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool fileExists(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool folderExists(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::wstring> listTree(const std::wstring& folder) {
    std::vector<std::wstring> out;
    collect(folder, L"", out);
    // Sorting puts each folder before what lies inside it, since "a" sorts before "a\b".
    std::sort(out.begin(), out.end());
    return out;
}

void removeTree(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        // Read-only files and folders would refuse deletion, so every attribute is reset before
        // anything is removed.
        for (const std::wstring& child : listTree(path)) {
            ::SetFileAttributesW((path + L"\\" + child).c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        std::vector<std::wstring> children = listTree(path);
        // Deepest first: a reverse sort puts "a\b" before "a".
        std::sort(children.rbegin(), children.rend());
        for (const std::wstring& child : children) {
            std::wstring full = path + L"\\" + child;
            if (folderExists(full))
                ::RemoveDirectoryW(full.c_str());
            else
                ::DeleteFileW(full.c_str());
        }
        ::RemoveDirectoryW(path.c_str());
    } else {
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(path.c_str());
    }
}

MessageSink::MessageSink() {
    // HWND_MESSAGE makes a message-only window of the built-in STATIC class, so no window
    // procedure needs registering. Messages posted to it queue on the creating thread.
    window_ = ::CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

MessageSink::~MessageSink() {
    if (window_) ::DestroyWindow(window_);
}

std::vector<std::pair<WPARAM, LPARAM>> MessageSink::messages(UINT id) {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    MSG message;
    while (::PeekMessageW(&message, window_, id, id, PM_REMOVE)) out.emplace_back(message.wParam, message.lParam);
    return out;
}

std::string checksummedJournalLine(const std::string& body) {
    // Bit-at-a-time reflected CRC-32 (polynomial 0xEDB88320), starting from all ones and inverted
    // at the end.
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : body) {
        crc ^= static_cast<uint8_t>(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only then.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // Eight hex digits, a space and the terminator fill exactly 10 bytes.
    char prefix[10];
    std::snprintf(prefix, sizeof prefix, "%08x ", static_cast<unsigned>(~crc));
    return prefix + body + "\n";
}

}  // namespace lumora::test
