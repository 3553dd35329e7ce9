// The acquisition commands of the systems as the main window runs them: Start, Halt, Continue
// and Erase of each system and the Start of all, with their refusals and questions, before the
// run control takes over.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "CalibrationState.h"
#include "CmdFiles.h"
#include "DataFiles.h"
#include "DataLib.h"
#include "Dialogs.h"
#include "Evaluation.h"
#include "FileNames.h"
#include "Hardware.h"
#include "HardwareCommon.h"
#include "MainCommands_win.h"
#include "Messages.h"
#include "ModalUi.h"
#include "ShellWin.h"
#include "Notify.h"
#include "Settings.h"
#include "SettingsReader.h"
#include "Shell.h"
#include "ShellState.h"
#include "ServerFrame.h"
#include "SystemRun.h"
#include "ModuleRegisters.h"
#include "Operations.h"

namespace {

constexpr uint32_t kRunning = 1;
constexpr uint32_t kReadingOut = 2;
constexpr uint32_t kGoLineStart = 0x30;       // module A's digio bits 4, 5: start on the GO-Line
constexpr uint32_t kTriggerBit = 16;          // TriggerWait and GoLineLevel bit 4
constexpr uint32_t kOffsetRequest = 1u << 2;  // calibration request: offset calibration

const char kMeasuring[] = "Measurement is running! Please stop first!";
const char kReadOut[] = "FIFO Data read out in progress! \nPlease stop to terminate read out!";
const char kTerminate[] = "FIFO Data read out in progress! \nTerminate read out? (Data will be lost)!";
const char kNothingToContinue[] = "Nothing to continue! \nPlease start a measurement first!";

uint32_t StateOf(int m) { return std::atomic_ref<uint32_t>(gStatus[m].state).load(std::memory_order_relaxed); }

// The module's state as the status shows it: "ON " (measuring) and "READ OUT"; every other
// state shows "OFF" (or a calibration, which CalibBusy refuses), in which a start goes through.
bool ShowsMeasuring(uint32_t state) { return (state & 15) == kRunning; }
bool ShowsReadOut(uint32_t state) { return (state & 15) == (kRunning | kReadingOut); }

// Every module of system s is idle.
bool SystemIdle(int s)
{
    for (int m = 0; m < ConfiguredModules(); ++m)
        if (gTav[m].sysnum == s && StateOf(m) != 0) return false;
    return true;
}

// The system (1..4) of a command id.
int SystemOf(uint32_t id, const uint32_t (&ids)[4])
{
    for (int n = 0; n < 4; ++n)
        if (ids[n] == id) return n + 1;
    return 0;
}

// CalibBusy refuses Start and Halt of systems 1 and 2 only with bit 0 (the calibration by
// measurement starts and halts system 2 itself), every other command with any value.
bool CalibRefuses(int system, bool startOrHalt)
{
    const uint32_t busy = CalibBusy.load(std::memory_order_relaxed);
    if (startOrHalt && system <= 2) return (busy & 1) != 0;
    return busy != 0;
}

// A read-out that may be interrupted without asking: its Buffer Write thread is done, the halt
// came from an automated run, or the module is only prepared.
bool ReadOutMayEnd(int m)
{
    return ReadoutDone[m].load(std::memory_order_relaxed) ||
           (gShell.AutomationState.load(std::memory_order_relaxed) & AutomationBits::HaltRequested) ||
           ModulePrepared[m].load(std::memory_order_relaxed);
}

int BaseSpectra() { return std::clamp(gDef.nbase, 0, kMaxSpectra); }

// The Halt commands given for each system (1..4): a command that waits for the halted runs and
// lets others run meanwhile sees a Halt that came after it.
uint32_t gHaltsGiven[5];

// The clients read the status records when the broadcast reaches them (the display program goes
// live or idle by what it reads then): the records of the base spectra are published first, so
// that they hold the run just started, continued or halted, not the state before it.
void Broadcast162(intptr_t lParam)
{
    for (int s = 0; s < BaseSpectra(); ++s) UpdateSpectrumStatus(s);
    PostStatusToAll(162, lParam);
}

bool BaseOfSystem(int s, int system) { return gTav[s % ConfiguredModules()].sysnum == system; }

// A start in replay mode erases only what the replay fills: the spectra and scalers of the
// module whose list file it replays.
void EraseBaseSpectra(int system, bool start = false)
{
    for (int s = 0; s < BaseSpectra(); ++s)
        if (BaseOfSystem(s, system) && !(start && ReplayKeepsSpectrum(s))) EraseSpectrum(s);
}

// Derived spectra belong to system 1.
void EraseDerivedSpectra(bool start = false)
{
    const int used = std::clamp(gDef.nused, 0, kMaxSpectra);
    for (int s = BaseSpectra(); s < used; ++s)
        if (gSetting[s].active != 0 && !(start && ReplayKeepsSpectrum(s))) EraseSpectrum(s);
}

void ResetScalers(int system)
{
    for (int m = 0; m < ConfiguredModules(); ++m) {
        if (gTav[m].sysnum != system || ReplayKeepsModule(m)) continue;
        ClearScalers(m);
        if (gModuleRecord[m].Capabilities & kCounters) InitScalers(m);
    }
}

void EnableAllStatusControls()
{
    for (int s = 0; s < BaseSpectra(); ++s) EnableStatusControls(gShell.hStatusDlg, s);
}

// The open settings dialogs take their working copies and close, as at the exit.
void ApplyOpenDialogs()
{
    CommitOpenSettingsDialogs();
}

// `started` tells whether a run began (or waits for the GO-Line).
LRESULT StartSystem1(bool& started)
{
    if (!CalibrateBeforeStart(1)) return 0;
    if (CalibRefuses(1, true)) return 0;
    const int m = FirstModuleOfSystem(1);
    const uint32_t state = StateOf(m);
    if (ShowsMeasuring(state)) {
        RefusalMessage(kMeasuring);
        return 0;
    }
    if (ShowsReadOut(state) && !ReadOutMayEnd(m)) {
        RefusalMessage(kReadOut);
        return 0;
    }
    if (!BusyWaitPassed() || ReplayStartRefused(1)) return 0;
    // Another module of the system may still measure (its first one ended at its own preset):
    // it ends, drained, before anything of its run is erased, as at the start of systems 2-4.
    HaltSystem(1);
    WaitForHaltedSystem(1, kHaltedModulesWaitMs);
    ApplyOpenDialogs();
    // What the last run's end left (its save) runs before its spectra are erased, and before
    // this start raises the run number: the save has the name of the run it holds.
    RunPendingRunEnds();
    // A start that cannot write its list files ends before anything of the last run is erased.
    if (!PrepareStartFiles(1)) return 1;
    for (int s = 0; s < BaseSpectra(); ++s)
        if ((ConfiguredModules() == 1 || BaseOfSystem(s, 1)) && !ReplayKeepsSpectrum(s)) EraseSpectrum(s);
    EraseDerivedSpectra(true);
    ResetScalers(1);
    if (gTav[0].digio & kGoLineStart) {
        TriggerWait.fetch_or(kTriggerBit, std::memory_order_relaxed);
        GoLineLevel.fetch_or(kTriggerBit, std::memory_order_relaxed);
        ShowWaitInfo(1000, "Now waiting for trigger");
        started = true;
        return 1;
    }
    started = StartSystem(1, 0);
    if (gShell.CommandHooks.onstart.on) {
        char line[kHookChars + 1];
        lstrcpynA(line, gShell.CommandHooks.onstart.text, sizeof line);
        ExecCmd(line, 0, nullptr, 0);
    }
    EnableAllStatusControls();
    if (gRovud.StoreDatSetting) gRovud.StoreDatSetting(&gDat);
    Broadcast162(0);
    return 1;
}

LRESULT StartSystemN(int system, bool& started)
{
    if (!CalibrateBeforeStart(system)) return 0;
    if (CalibRefuses(system, true)) return 0;
    if (!BusyWaitPassed() || ReplayStartRefused(system)) return 0;
    // A run of the system that measures ends before anything of it is erased: its readout
    // drains, its list file's trailer and its end-of-run save take its own sweeps (its end is a
    // run event and runs in this wait; no other command does).
    HaltSystem(system);
    WaitForHaltedSystem(system, kHaltedModulesWaitMs);
    RunPendingRunEnds();
    if (!PrepareStartFiles(system)) return 1;
    EraseBaseSpectra(system, true);
    ResetScalers(system);
    started = StartSystem(system, 0);
    EnableAllStatusControls();
    Broadcast162(0);
    return 1;
}

LRESULT StartOfSystem(uint32_t id, bool& started)
{
    // A system without a module has nothing to start, halt or continue.
    const int system = SystemOf(id, kStartCmd);
    if (FirstModuleOfSystem(system) < 0) return 0;
    return system == 1 ? StartSystem1(started) : StartSystemN(system, started);
}

LRESULT StartOfAll(bool& started)
{
    if (!CalibrateBeforeStart(0)) return 0;
    if (CalibBusy.load(std::memory_order_relaxed) != 0) return 0;
    if (!BusyWaitPassed() || ReplayStartRefused(0)) return 0;
    // In replay mode only the system of the replayed module starts.
    const auto included = [](int s) {
        const int replayed = ReplayModule();
        return replayed < 0 || gTav[replayed].sysnum == s;
    };
    for (int s = 1; s <= std::clamp(gDef.nsystems, 1, 4); ++s)
        if (included(s)) HaltSystem(s);
    uint32_t halts[5];
    std::copy(std::begin(gHaltsGiven), std::end(gHaltsGiven), halts);
    // A run halted here ends (its end-of-run save included) before the new one begins: the end
    // notice of its readout would otherwise reach the new run. The wait lets other commands
    // run: what they changed is looked at again, and a system one of them started is left.
    WaitForHaltedModules(kHaltedModulesWaitMs);
    RunPendingRunEnds();
    if (CalibBusy.load(std::memory_order_relaxed) != 0) return 0;
    const int systems = std::clamp(gDef.nsystems, 1, 4);
    bool ready[5] = {};
    for (int s = 1; s <= systems; ++s) {
        // A Halt given in the wait came after this start: that system stays halted.
        if (!included(s) || !SystemIdle(s) || gHaltsGiven[s] != halts[s]) continue;
        ready[s] = PrepareStartFiles(s);
        if (ready[s]) EraseBaseSpectra(s, true);
    }
    for (int s = 1; s <= systems; ++s)
        if (ready[s] && StartSystem(s, 0)) started = true;
    EnableAllStatusControls();
    Broadcast162(0);
    return 1;
}

LRESULT ContinueOfSystem(uint32_t id, bool& started)
{
    const int system = SystemOf(id, kContinueCmd);
    if (FirstModuleOfSystem(system) < 0 || CalibBusy.load(std::memory_order_relaxed) != 0) return 0;
    if (!ContinueWithCalibratedDelays(system)) return 0;
    if (!BusyWaitPassed()) return 0;
    // Every system alike: a continue programs the system's modules anew, which must never
    // happen to one that measures or still reads out the part it halted (its sweep count would
    // be cleared before that part's trailer and save).
    {
        const uint32_t state = StateOf(FirstModuleOfSystem(system));
        if (ShowsMeasuring(state)) {
            RefusalMessage(kMeasuring);
            return 0;
        }
        if (ShowsReadOut(state)) {
            RefusalMessage(kReadOut);
            return 0;
        }
    }
    // A list file is never begun without its header: a continue needs the run it continues.
    if (!ContinuePossible(system)) {
        RefusalMessage(kNothingToContinue);
        return 0;
    }
    RunPendingRunEnds();
    started = ContinueSystem(system);
    Broadcast162(0);
    return 1;
}

// A start or continue `id`, run by `command` (which sets whether a run began). A control file
// waits only for a run that started: when the command it posted began none, the file goes on
// with its next line, and a scripted run's log is told why.
template <typename Command>
LRESULT StartForCmdFile(uint32_t id, Command command)
{
    // Taken first: a question or a refusal below lets messages through, among them the file's
    // next start.
    const bool fileWaits = TakeCmdFileStart(id);
    bool started = false;
    const LRESULT result = command(started);
    if (fileWaits && !started) {
        char note[kCmdFileNameChars + 120];
        std::snprintf(note, sizeof note, "start without run: command %u of the control file %s began no run; the file goes on",
                      static_cast<unsigned>(id), gShell.SuspendedCmdFile.name);
        UiLogOnly(ModalNote, kMessageBoxTitle, note);
        ResumeCmdFileWithoutRun();
    }
    return result;
}

} // namespace

LRESULT StartCmd(HWND, uint32_t id, LPARAM)
{
    return StartForCmdFile(id, [id](bool& started) { return StartOfSystem(id, started); });
}

LRESULT StartAllCmd(HWND, uint32_t id, LPARAM)
{
    return StartForCmdFile(id, StartOfAll);
}

void HaltSystemCmd(int system)
{
    if (system >= 1 && system <= 4) ++gHaltsGiven[system];
    if (gShell.AutomationState.load(std::memory_order_relaxed) & AutomationBits::HaltRequested) {
        // The run asked for this halt: its hooks, command file and trigger stay.
        gShell.AutomationState.fetch_and(~AutomationBits::HaltRequested, std::memory_order_relaxed);
    } else {
        TriggerWait.store(0, std::memory_order_relaxed);
        GoStartActive.store(0, std::memory_order_relaxed);
        gShell.AutomationState.store(0, std::memory_order_relaxed);
        gReader.SuspendCode = 0;
        // A control file of the data dialog's load dropped: its LUM name comes back.
        if (LumRestorePending == LumRestoreAtEnd) RestoreLumFileName();
        DropSuspendedCmdFile();
        CommandHooks& hooks = gShell.CommandHooks;
        hooks.onstart.on = hooks.onstop.on = hooks.onlast.on = hooks.onsequence.on = hooks.oncycle.on = 0;
        Sleep(1);
        TriggerWait.store(0, std::memory_order_relaxed);
        GoStartActive.store(0, std::memory_order_relaxed);
        // A run the GO-Line stopped ends without arming the wait again: the Halt ends the cycle.
        GoLineStopped.store(0, std::memory_order_relaxed);
    }
    HaltSystem(system);
    Broadcast162(1);
}

LRESULT HaltCmd(HWND window, uint32_t id, LPARAM)
{
    const int system = SystemOf(id, kHaltCmd);
    if (FirstModuleOfSystem(system) < 0 || CalibRefuses(system, true)) return 0;
    if (!BusyWaitPassed()) return 0;
    if (system <= 3) {
        const int m = FirstModuleOfSystem(system);
        if (m >= 0 && (StateOf(m) & kReadingOut) && !ReadOutMayEnd(m)) {
            SendFrameCommand(FrameBeforeMessage);
            MainWindowToFront();
            if (ServerBox(window, kTerminate, kMessageBoxTitle, MB_OKCANCEL) != IDOK) return 0;
        }
    }
    HaltSystemCmd(system);
    if (system == 1 && (gModuleRecord[0].CalibRequest & kOffsetRequest)) {
        // A pending offset calibration is cancelled.
        gModuleRecord[0].CalibRequest = 0;
        OffsetStage = 0;
        gShell.TimerJobTicks = 10000 / std::max(gIni.updaterate, 10);
    }
    return 1;
}

LRESULT ContinueCmd(HWND, uint32_t id, LPARAM)
{
    return StartForCmdFile(id, [id](bool& started) { return ContinueOfSystem(id, started); });
}

void EraseSystem(int system)
{
    uint32_t lastState = 0;
    for (int m = 0; m < ConfiguredModules(); ++m) {
        if (gTav[m].sysnum != system) continue;
        if (gModuleRecord[m].Absent) std::atomic_ref<uint32_t>(gStatus[m].state).store(0, std::memory_order_relaxed);
        if (const uint32_t state = StateOf(m)) lastState = state;
    }
    // The halted run ends (its end is a run event and runs in this wait; a readout that does not
    // drain in time is ended), and what its end left (its save) runs before its spectra and
    // scalers go.
    if (lastState) {
        HaltSystem(system);
        WaitForHaltedSystem(system, kHaltedModulesWaitMs);
    }
    RunPendingRunEnds();
    for (int m = 0; m < ConfiguredModules(); ++m) {
        if (gTav[m].sysnum != system) continue;
        ClearScalers(m);
        if (gModuleRecord[m].Capabilities & kCounters) InitScalers(m);
    }
    EraseBaseSpectra(system);
    if (system == 1) EraseDerivedSpectra();
    // The system measures again with empty spectra, started within this command: a command the
    // user gave meanwhile (a Halt) comes after it, not between.
    if (lastState & kRunning) SendMainCommand(kStartCmd[system - 1]);
    Broadcast162(0);
}

LRESULT EraseCmd(HWND, uint32_t id, LPARAM lParam)
{
    if (id == CmdErase1) {
        // The menu item sends lParam 0: spectrum 0 alone; the command "erase" the whole system.
        if (HIWORD(lParam) == 0) {
            const int s = LOWORD(lParam);
            if (s >= kMaxSpectra) return 0;
            EraseSpectrum(s);
        } else {
            EraseSystem(1);
        }
        return 1;
    }
    const int system = SystemOf(id, kEraseCmd);
    if (system) EraseSystem(system);
    return 1;
}
