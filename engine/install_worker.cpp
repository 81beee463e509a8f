#include "engine/install_worker.h"

#include "engine/client_termination.h"
#include "engine/install_steps.h"
#include "engine/payload_decoding.h"

namespace lumora {

namespace {
void postTimer(InstallContext& context, DisplayRequest::Kind kind, UINT_PTR timer, int period = 0) {
    DisplayRequest request;
    request.kind = kind;
    request.timerId = timer;
    request.value = period;
    context.display.post(context.window, std::move(request));
}
}  // namespace

unsigned __stdcall InstallWorkerProc(void* argument) {
    auto* context = static_cast<InstallContext*>(argument);
    if (!context) return 0;
    PrepareEntryCounts(*context);
    // The blocks decode from now on, while the window waits; a return before
    // the release discards them (the decoders stop at their next piece).
    PayloadDecoding decoding(context->resourceModule);

    // Without a working event there is no release to wait for: install nothing.
    if (::WaitForSingleObject(context->installGoEvent, INFINITE) != WAIT_OBJECT_0) return 0;
    if (context->quitRequested) return 0;

    // Window timers belong to the UI thread: the window starts and stops them.
    postTimer(*context, DisplayRequest::Kind::StartTimer, TIMER_CREEP, 1600);
    // Clients are ended only now, for an install that passed the window's
    // folder and free-space checks; the wait for their exit happens here, so
    // the window keeps painting its progress page meanwhile.
    TerminateClientProcesses(*context);
    decoding.startWriting();
    RunInstall(*context, decoding.ready() ? &decoding : nullptr);
    postTimer(*context, DisplayRequest::Kind::StopTimer, TIMER_CREEP);
    postTimer(*context, DisplayRequest::Kind::StopTimer, TIMER_FRAME);
    return 0;
}

}  // namespace lumora
