// The math-error hook of the run-time library.
#include <math.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "MainJobs.h"
#include "Messages.h"
#include "ModalUi.h"
#include "ShellWin.h"
#include "ServerFrame.h"
#include "ShellState.h"
#include "WaitInfo.h"

namespace {
// Set from the first error on a worker thread until its message has been shown and closed.
std::atomic<bool> gWorkerMessagePending;
constexpr int kWorkerMessageMs = 3000;
} // namespace


// math.h declares it as an import of the C runtime; the definition here replaces it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" int __cdecl _matherr(struct _exception* e);
#pragma GCC diagnostic pop

extern "C" int __cdecl _matherr(struct _exception* e)
{
    char text[320];
    std::snprintf(text, sizeof text, "math err type=%d, name=%s\n arg1=%lf, retval=%lf", e->type,
                  e->name ? e->name : "", e->arg1, e->retval);
    if (OnUiThread()) {
        ServerBox(static_cast<HWND>(gShell.MainWindow), text, kMessageBoxTitle, MB_OK);
        return 1;
    }
    // A readout thread may meet the error once per event: it counts them, and the
    // user-interface thread shows the first one's text once, as a message that closes itself.
    gShell.MathErrorsOnWorkers.fetch_add(1, std::memory_order_relaxed);
    bool idle = false;
    if (gWorkerMessagePending.compare_exchange_strong(idle, true)) {
        const std::string first = text;
        const bool posted = PostMainJob([first] {
            ShowWaitInfo(kWorkerMessageMs, first.c_str());
            gWorkerMessagePending = false;
        });
        if (!posted) gWorkerMessagePending = false;
    }
    return 1;
}

void InstallMathErrorHook()
{
    __mingw_setusermatherr(_matherr);
}
