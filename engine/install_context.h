// The install context: the state that decides where and what is installed and
// how progress is shown. The main window owns one; the install worker borrows
// it through the thread argument.
//
// Hand-over rules (no locks): everything the worker reads for the install
// (installDir, siteFolder, updateMode, quitRequested, traditionalChinese) is
// written on the UI thread before installGoEvent is set; the weights are
// written by the worker before it first waits. The worker never touches a
// control: its display changes go through `display` (display_queue.h) and are
// carried out on the UI thread in the order issued.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/display_queue.h"
#include "lumora_version.h"

namespace lumora {

// Window messages posted once per extracted archive entry
// (WPARAM: 0-based entry index, LPARAM: the archive's entry count).
constexpr UINT MSG_CLIENT_ENTRY = WM_USER + 2000;  // 3024
constexpr UINT MSG_SITE_ENTRY = WM_USER + 2001;    // 3025

// Window timers of the main window.
constexpr UINT_PTR TIMER_RELEASE = 2024;  // 50 ms
constexpr UINT_PTR TIMER_FINISH = 2025;   // 20 ms
constexpr UINT_PTR TIMER_CREEP = 2026;    // 1600 ms
constexpr UINT_PTR TIMER_FRAME = 2027;    // 3000 ms

// Product constants.
inline constexpr wchar_t kProductName[] = L"Lumora";
inline constexpr wchar_t kMakerFolder[] = L"Taldo";
inline constexpr wchar_t kOwnSiteCode[] = L"lumo";
inline constexpr wchar_t kProductVersion[] = LUMORA_VERSION_WTEXT;  // project VERSION in CMakeLists.txt
inline constexpr wchar_t kPublisher[] = L"Taldo\x7f51\x7edc";       // Taldo网络
inline constexpr wchar_t kInitialSiteFolder[] = L"qenv52";

struct InstallContext;

// Steps the worker runs after a good unpack. They live in the system layer;
// whoever starts the worker fills them in (either may be left empty).
struct InstallFinishSteps {
    void (*finishInstall)(InstallContext&) = nullptr;
    void (*registerUrlProtocol)(InstallContext&) = nullptr;
};

struct InstallContext {
    explicit InstallContext(bool update = false) : updateMode(update) {}

    std::wstring installDir;
    std::wstring clientExePath;
    std::wstring siteExePath;
    std::wstring siteFolder = kInitialSiteFolder;
    std::wstring siteCode;
    const bool updateMode;
    bool installFinished = false;
    // The process's exit code, set by the worker before it ends: 0 for every
    // full install or update; a patch update's outcome otherwise
    // (patch_update.h).
    std::atomic<int> exitCode{0};
    std::atomic<bool> quitRequested{false};
    // Set by the window when it is closed while installing: the unpack ends
    // before its next entry and everything it did is rolled back.
    std::atomic<bool> stopRequested{false};
    bool customAreaCollapsed = true;
    int32_t siteWeight = 1000;
    int32_t clientWeight = 1500;
    int32_t shownPercent = 1;
    int32_t frameIndex = 0;
    HANDLE workerThread = nullptr;

    // The "繁體中文" choice, copied from the window before the worker is released.
    bool traditionalChinese = false;

    // The main window: target of the progress messages and the display queue.
    HWND window = nullptr;
    HANDLE installGoEvent = nullptr;
    // Module holding the INSTALLSOFT payload resources; null means the executable.
    HMODULE resourceModule = nullptr;
    DisplayQueue display;
    InstallFinishSteps finishSteps;
};

// Queues a display change for the window (a text, a percentage, a state).
inline void postDisplay(InstallContext& context, DisplayRequest::Kind kind, const wchar_t* text = L"", int value = 0) {
    DisplayRequest request;
    request.kind = kind;
    request.text = text;
    request.value = value;
    context.display.post(context.window, std::move(request));
}

}  // namespace lumora
