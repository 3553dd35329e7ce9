// The message loop of the server, and the end of a scripted run ("/exitafter=").
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "Hardware.h"
#include "Messages.h"
#include "ModalUi.h"
#include "Operations.h"
#include "Shell.h"
#include "ShellState.h"

namespace {

// Bits 4..7 of TriggerWait: a start waits for the GO-Line trigger.
constexpr uint32_t kTriggerPollBits = 0xF0;

UINT_PTR gExitTimer;
std::atomic<bool> gExitDue;

// A thread timer with its own procedure (WM_TIMER of the main window runs the jobs of timer 1
// whatever its id). It only marks the end as due: the end itself runs from the message loop,
// after any modal loop that was open at the time has ended.
VOID CALLBACK ExitAfterTimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    KillTimer(nullptr, gExitTimer);
    gExitTimer = 0;
    gExitDue = true;
    if (gShell.MainWindow) PostMessageA(static_cast<HWND>(gShell.MainWindow), WM_NULL, 0, 0);
}

void ArmExitAfter()
{
    if (gShell.Options.exitAfterMs < 0) return;
    gExitTimer = SetTimer(nullptr, 0, static_cast<UINT>(gShell.Options.exitAfterMs), ExitAfterTimerProc);
}

// "/run=": the control file of a scripted run, once the start-up has ended.
void RunStartupCmdFile()
{
    if (gShell.Options.runFile[0] == '\0') return;
    if (gShell.AutomationState.load(std::memory_order_relaxed) & AutomationBits::CmdFileActive) return;
    RunOrQueueOperation([] { RunCmdFile(gShell.Options.runFile, 0); });
}

void RunDueExit()
{
    if (!gExitDue.exchange(false)) return;
    // A scripted run's log tells this end from that of the control file's "exit".
    char note[80];
    std::snprintf(note, sizeof note, "time limit: /exitafter=%d ends the server", gShell.Options.exitAfterMs);
    UiLogOnly(ModalNote, kMessageBoxTitle, note);
    ExitServer();
}

// A control file that still waits for the end of a run when the server ends never ran to its
// end: a scripted run's log is told.
void NoteUnfinishedCmdFile()
{
    const SuspendedCmdFile& cmd = gShell.SuspendedCmdFile;
    if (cmd.state == 0) return;
    char note[kCmdFileNameChars + 80];
    std::snprintf(note, sizeof note, "control file unfinished: %s still waited for the end of a run", cmd.name);
    UiLogOnly(ModalNote, kMessageBoxTitle, note);
}

} // namespace

intptr_t RunMessageLoop()
{
    ArmExitAfter();
    RunStartupCmdFile();
    MSG msg = {};
    for (;;) {
        const uint32_t wait = TriggerWait.load(std::memory_order_relaxed);
        if (wait & kTriggerPollBits) {
            // No sleep and no wait: the trigger poll runs between any two messages.
            PollDigInputs();
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            if (msg.message == WM_QUIT) break;
        } else {
            if (wait != 0) PollDigInputs();
            const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
            if (got == 0) break;
            if (got == -1) {
                msg.wParam = 0;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        RunDueExit();
    }
    if (gExitTimer) KillTimer(nullptr, gExitTimer);
    gExitTimer = 0;
    NoteUnfinishedCmdFile();
    return static_cast<intptr_t>(msg.wParam);
}
