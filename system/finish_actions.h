// The two operations that close an installation.
#pragma once

#include <optional>

#include "engine/install_context.h"

namespace lumora {

// Worker thread, after a good unpack: records the executable paths, identifies
// the site, makes shortcuts and uninstall entries, writes the per-user keys
// (reporting the install for the product's own site) and asks the window to
// start TIMER_FINISH. Display changes go through context.display.
void finishInstall(InstallContext& context);

// Worker thread, after finishInstall: the "lumora" URL protocol.
void registerUrlProtocol(InstallContext& context);

// The finish-page options as the window sees them when the commit runs;
// std::nullopt when the option control does not exist.
struct FinishPageOptions {
    std::optional<bool> runClient;     // "runlumorabtn"
    std::optional<bool> autoStart;     // "bootstartbtn"
    std::optional<bool> showFeatures;  // "newattribbtn"
};

// UI thread: starts the client (or site executable), sets or clears
// auto-start, opens the new-features page and posts WM_CLOSE to context.window.
void commitFinishPage(InstallContext& context, const FinishPageOptions& options);

}  // namespace lumora
