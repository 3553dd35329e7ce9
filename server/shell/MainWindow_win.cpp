// The window procedure of the main window "KORV Server".
#include <windows.h>
#include <dde.h>

#include <functional>
#include <utility>

#include "MainCommands_win.h"
#include "MainJobs.h"
#include "Operations.h"
#include "Messages.h"
#include "Shell.h"
#include "ShellState.h"
#include "ShellWin.h"

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Registered numbers are compared as 16 bits; 0 means not registered yet.
    if (gShell.NearControlCode != 0 && static_cast<uint16_t>(message) == gShell.NearControlCode)
        return HandleNearControl(window, wParam, lParam);
    switch (message) {
    case kRemoteLineMessage:
        return RunRemoteLine();
    case WM_TIMER:
        RunTimer1Jobs();
        return 0;
    case WM_DDE_INITIATE:
        DdeInitiate(reinterpret_cast<void*>(wParam), lParam);
        break;
    case WM_COMMAND:
        return RunServerCommand(window, wParam, lParam);
    case WM_DESTROY:
        MainWindowDestroyed();
        return 0;
    case WM_SIZE:
        // Only a restored window snaps back to the status dialog's size.
        if (wParam == SIZE_RESTORED) PostMessageA(window, WM_COMMAND, CmdFitStatusDialog, 0);
        return 0;
    case WM_CREATE:
        WatchPostedCommands();
        SetBetweenOperations(AnswerSentMessages);
        break;
    case WM_CLOSE:
        return RunCloseRequest(window);
    case kMainJobMessage:
        // The jobs of other threads are operations too (a trigger poll, their messages); their
        // run events (the next cycle of a module, a GO-Line edge) run as they arrive.
        for (MainJob& job : TakeMainJobs()) {
            if (job.runEvent) RunRunEvent(job.run);
            else RunOrQueueOperation(std::move(job.run));
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
