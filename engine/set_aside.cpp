#include "engine/set_aside.h"

#include <windows.h>

#include "engine/install_journal.h"
#include "engine/work_folder.h"
#include "support/folder_security.h"

namespace lumora {

namespace {

std::wstring asideName(const std::wstring& root, const wchar_t* stem, unsigned attempt) {
    std::wstring name = root + L"\\~LumoraSetup." + stem + L"-" + currentRunId();
    if (attempt) name += L"-" + std::to_wstring(attempt);
    return name;
}

void deleteAtRestart(const std::wstring& path) {
    ::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace

bool setAside(const std::wstring& root, const std::wstring& path, const wchar_t* stem, std::wstring* asideAs) {
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring aside = asideName(root, stem, attempt);
        if (::MoveFileExW(path.c_str(), aside.c_str(), 0)) {
            if (asideAs) *asideAs = aside;
            return true;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED) return false;
    }
    return false;
}

Leftovers::~Leftovers() {
    // Scheduled after the files inside it: the restart deletes in order.
    if (!folder_.empty()) deleteAtRestart(folder_);
}

bool Leftovers::take(const std::wstring& file) {
    ++count_;
    // Only ever under a fresh name: a deletion at restart scheduled for a
    // path that a later run may use again would take that run's file.
    for (unsigned attempt = 0; folder_.empty() && attempt < 100; ++attempt) {
        const std::wstring folder = asideName(root_, L"leftover", attempt);
        if (createAdminOnlyFolder(folder)) folder_ = folder;
    }
    const std::wstring moved = folder_.empty() ? std::wstring() : folder_ + L"\\" + std::to_wstring(count_);
    if (moved.empty() || !::MoveFileExW(file.c_str(), moved.c_str(), 0)) return false;
    deleteAtRestart(moved);
    return true;
}

}  // namespace lumora
