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

bool AnyFinishing()
{
    for (int m = 0; m < ModuleCount(); ++m)
        if (Finishing(m)) return true;
    return false;
}

} // namespace

void WaitForHaltedModules(int limitMs)
{
    const ULONGLONG start = GetTickCount64();
    // The wait lets the ends of the halted modules run: their readouts post them.
    OperationPause finishing;
    while (AnyFinishing() && GetTickCount64() - start < static_cast<ULONGLONG>(std::max(limitMs, 0)))
        ShowWaitInfo(kHaltedPollMs, nullptr);
    SystemHalts forced;
    for (int m = 0; m < ModuleCount(); ++m)
        if (Finishing(m)) forced.Halt(SystemOfModule(m));
}

LRESULT CloseMainWindow(HWND window)
{
    if (!BusyWaitPassed()) return 0;
    SystemHalts halts;
    bool cancelled = false;
    for (int m = 0; m < ModuleCount(); ++m) {
        if (gStatus[m].state == 0) continue;
        if (ServerBox(window, "Measurement is running! Ok to stop?", kMessageBoxTitle, MB_OKCANCEL) != IDOK) {
            cancelled = true;
            continue;
        }
        if (NeedsHalt(m)) halts.Halt(SystemOfModule(m));
    }
    if (cancelled) return 0;
    // Nothing may be released under readout threads that still drain a FIFO.
    if (AnyFinishing()) WaitForHaltedModules(kHaltedModulesWaitMs);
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
    if (gRovud.DestroyClient) gRovud.DestroyClient();
    DestroyWindow(window);
}
