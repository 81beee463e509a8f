// The install worker: one thread per run, started by the main window while it
// initialises, with the window's InstallContext as its argument.
//
// It counts the entries of both payload archives, read in place from the
// module's resources (the progress weights, final before it waits), starts
// decoding their blocks ahead (payload_decoding.h: nothing is written before
// the release), waits on context.installGoEvent, ends at once (discarding
// what was decoded) when context.quitRequested is set, and
// otherwise ends the running clients in context.installDir (client_termination.h)
// and unpacks the site archive and then the client archive into
// context.installDir, posting MSG_SITE_ENTRY / MSG_CLIENT_ENTRY per entry to
// context.window. After a good unpack it runs context.finishSteps. Display
// changes go through context.display; it never touches a control.
#pragma once

#include "engine/install_context.h"

namespace lumora {

// Thread procedure for _beginthreadex; always returns 0.
unsigned __stdcall InstallWorkerProc(void* context);

}  // namespace lumora
