// The end of the server on the window side: closing the main window (its questions), its
// destruction, and the end without questions that the command "exit" asks for.
#include <windows.h>

#include <algorithm>

#include "Operations.h"
#include "DataLib.h"
#include "Dialogs.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "MainCommands_win.h"
#include "Messages.h"
#include "ModalUi.h"
#include "ShellWin.h"
#include "ProiLib.h"
#include "Settings.h"
#include "SettingsFileNames.h"
#include "Shell.h"
#include "ShellState.h"
#include "SystemRun.h"

namespace {

// Each step of the wait for halted modules: a pause with messages flowing.
constexpr int kHaltedPollMs = 100;
constexpr uint32_t kRunning = 1;
constexpr uint32_t kReadingOut = 2;

// The system (1..4) of module m: the low bits of its first spectrum's active word, or the
// system word while that spectrum is off.
int SystemOfModule(int m)
{
    const uint32_t system = gSetting[m].active & ActiveBits::SystemMask;
    if (system >= 1 && system <= 4) return static_cast<int>(system);
    return static_cast<int>((gDef.sysdef >> (2 * m)) & 3u) + 1;
}

// Halts a system at most once: a second HaltSystem would force the end of modules that are
// still draining their FIFOs.
struct SystemHalts {
    bool done[5] = {};
    bool any = false;
    void Halt(int system)
    {
        if (done[system]) return;
        done[system] = true;
        any = true;
        HaltSystem(system);
    }
};

// A module that measures and has not been stopped yet. One that reads out after a stop only
// needs time to finish.
bool NeedsHalt(int m)
{
    const uint32_t state = gStatus[m].state;
    return (state & kRunning) && !(state & kReadingOut);
}

bool Finishing(int m)
{
    return (gStatus[m].state & (kRunning | kReadingOut)) != 0;
}

// `system` 0: every system.
bool AnyFinishing(int system = 0)
{
    for (int m = 0; m < ModuleCount(); ++m)
        if ((system == 0 || SystemOfModule(m) == system) && Finishing(m)) return true;
    return false;
}

// Rounds of "Ok to stop?" at most: a command that ran in the wait for the halted runs may have
// started one again.
constexpr int kCloseRounds = 4;

// The halts asked for, the halted runs waited for; false when the user cancelled.
bool HaltForClose(HWND window)
{
    for (int round = 0; round < kCloseRounds; ++round) {
        SystemHalts halts;
        bool cancelled = false;
        bool asked = false;
        for (int m = 0; m < ModuleCount(); ++m) {
            if (gStatus[m].state == 0) continue;
            asked = true;
            if (ServerBox(window, "Measurement is running! Ok to stop?", kMessageBoxTitle, MB_OKCANCEL) != IDOK) {
                cancelled = true;
                continue;
            }
            if (NeedsHalt(m)) halts.Halt(SystemOfModule(m));
        }
        if (cancelled) return false;
        if (!asked) return true;
        // Nothing may be released under readout threads that still drain a FIFO.
        if (AnyFinishing()) WaitForHaltedModules(kHaltedModulesWaitMs);
    }
    // Whatever still measures now is ended without a further question.
    SystemHalts forced;
    for (int m = 0; m < ModuleCount(); ++m)
        if (gStatus[m].state != 0) forced.Halt(SystemOfModule(m));
    if (AnyFinishing()) WaitForHaltedModules(kHaltedModulesWaitMs);
    return true;
}

// The end of the program begins: what the ended runs left (their saves, their end-of-run lines)
// runs first; from then on no other command runs.
void BeginProgramEnd()
{
    RunPendingRunEnds();
    BeginEnding();
}

} // namespace

void WaitForHaltedModules(int limitMs)
{
    // Nothing to wait for: no pause, so no command overtakes the one that waits.
    if (!AnyFinishing()) return;
    // The wait lets the ends of the halted modules run, and the commands that waited; once its
    // time is up it takes no more of them, so that a stream of commands cannot hold it open.
    OperationPause finishing(AfterMs(limitMs));
    WaitForHaltedSystem(0, limitMs);
}

void WaitForHaltedSystem(int system, int limitMs)
{
    const ULONGLONG start = GetTickCount64();
    // The ends of the halted modules are run events: they run in this wait whatever it lets in.
    while (AnyFinishing(system) && GetTickCount64() - start < static_cast<ULONGLONG>(std::max(limitMs, 0)))
        ShowWaitInfo(kHaltedPollMs, nullptr);
    SystemHalts forced;
    for (int m = 0; m < ModuleCount(); ++m)
        if ((system == 0 || SystemOfModule(m) == system) && Finishing(m)) forced.Halt(SystemOfModule(m));
}

LRESULT CloseMainWindow(HWND window)
{
    if (!BusyWaitPassed()) return 0;
    if (!HaltForClose(window)) return 0;
    BeginProgramEnd();
    // The open settings dialogs commit their working copies and close.
    CommitOpenSettingsDialogs();
    if (gRovud.DestroyClient) gRovud.DestroyClient();
    // A Yes saves what the user had when asked, the shaped ROIs among it: they go only after.
    if (ServerBox(window, "Save Settings ?", kMessageBoxTitle, MB_YESNO | MB_DEFBUTTON2) == IDYES) {
        SetCurrentDirectoryA(gShell.StartDirectory);
        SaveAllSettings();
    }
    if (gProi.DeleteAllProis) gProi.DeleteAllProis();
    DestroyWindow(window);
    return 0;
}

void MainWindowDestroyed()
{
    BusyWaitOnce();
    DdeTerminateAll();
    PostQuitMessage(0);
}

void ExitServer()
{
    HWND window = static_cast<HWND>(gShell.MainWindow);
    if (!window || !IsWindow(window)) return;
    SystemHalts halts;
    for (int m = 0; m < ModuleCount(); ++m)
        if (NeedsHalt(m)) halts.Halt(SystemOfModule(m));
    if (AnyFinishing()) WaitForHaltedModules(kHaltedModulesWaitMs);
    BeginProgramEnd();
    if (gRovud.DestroyClient) gRovud.DestroyClient();
    DestroyWindow(window);
}
