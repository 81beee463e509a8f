// Helpers for the engine's tests under Wine: a scratch folder per test, an
// install log inside it, fixtures embedded as RCDATA resources, and a
// message-only window that collects posted progress messages.
#pragma once

#include <windows.h>

#include "engine/payload_files.h"
#include "support/unique_resource.h"

#include <string>
#include <utility>
#include <vector>

namespace lumora::test {

// A fresh folder under the temporary path, removed with everything in it
// (read-only files included) when the object ends.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& relative) const { return path_ + L"\\" + relative; }

private:
    std::wstring path_;
};

// Opens the install log under `folder` (creating <folder>\Taldo\Lumora) and
// closes it again when the object ends; text() reads what was written.
class ScopedInstallLog {
public:
    explicit ScopedInstallLog(const std::wstring& folder);
    ~ScopedInstallLog();
    std::string text() const;  // ANSI bytes as written

private:
    std::wstring path_;
};

using UniqueFile = UniqueHandle;

// The RCDATA resource `name` of the test executable, as it is mapped (empty
// when missing).
PayloadView fixture(const wchar_t* name);
// Writes the RCDATA resource `name` of the test executable to `path`.
bool writeFixture(const wchar_t* name, const std::wstring& path);
// Creates or replaces `path` with `size` bytes.
bool writeFile(const std::wstring& path, const void* data, size_t size);
std::string readFile(const std::wstring& path);
bool fileExists(const std::wstring& path);
bool folderExists(const std::wstring& path);
// Relative paths of everything below `folder` ('\' separated, sorted).
std::vector<std::wstring> listTree(const std::wstring& folder);
void removeTree(const std::wstring& path);

// An install-journal line for any text after the checksum ("B 2 run" ...),
// checksum and line end included: what anyone can compute.
std::string checksummedJournalLine(const std::string& body);

// A message-only window; messages() drains the posted ones of one id.
class MessageSink {
public:
    MessageSink();
    ~MessageSink();
    HWND window() const { return window_; }
    std::vector<std::pair<WPARAM, LPARAM>> messages(UINT id);

private:
    HWND window_ = nullptr;
};

}  // namespace lumora::test
