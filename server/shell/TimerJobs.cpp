// The per-module jobs of timer 1: a pending calibration started once no module measures and no
// dialog that edits its settings is open, otherwise the module's temperature read every 10
// seconds (by its Fifo Watch thread while it measures); and the scaler refresh of measuring
// modules.
#include "Operations.h"
#include "TimerJobs.h"

#include "CalibrationState.h"
#include "Dialogs.h"
#include "Hardware.h"
#include "HardwareCommon.h"
#include "Messages.h"
#include "ShellState.h"
#include "StatusRecords.h"
#include "Replay.h"
#include "Settings.h"
#include "SystemRun.h"
#include "WaitInfo.h"

namespace {

constexpr uint32_t kRunning = 1;
constexpr uint32_t kReadingOut = 2;
constexpr uint32_t kCalibrating = 16;
constexpr uint32_t kDelayRequest = kCalibRequestDelay;
constexpr uint32_t kOffsetRequest = kCalibRequestOffset;
constexpr int kMessageMs = 3000;

const char kCalibrationWaits[] = "Calibration of input Delays needed!\nPlease stop the running measurement first!";
const char kContinueUncalibrated[] =
    "The time base has changed: the input Delays are not calibrated!\nStart calibrates them before its run.";

uint32_t StateOf(int m) { return std::atomic_ref<uint32_t>(gStatus[m].state).load(std::memory_order_relaxed); }

bool AnyModuleActive()
{
    for (int k = 0; k < ConfiguredModules(); ++k)
        if (StateOf(k) & (kRunning | kReadingOut)) return true;
    return false;
}

// Module m takes part in a start or continue of `system` (0: every system) and measures on its
// hardware: a replay's module reads its list file.
bool StartedModule(int m, int system)
{
    return PresentModule(m) && (system == 0 || gTav[m].sysnum == system) && ReplayModule() != m;
}

bool DelayCalibrationPending(int m)
{
    return (gModuleRecord[m].CalibRequest & kDelayRequest) != 0;
}

} // namespace

bool CalibrateBeforeStart(int system)
{
    // The calibration's own start of system 2, and a start while one runs (it waited), go on.
    if (MeasureCalibRunning.load(std::memory_order_relaxed)) return true;
    bool pending = false, ownActive = false;
    for (int m = 0; m < ConfiguredModules(); ++m) {
        if (StartedModule(m, system) && DelayCalibrationPending(m)) pending = true;
        if ((system == 0 || gTav[m].sysnum == system) && (StateOf(m) & (kRunning | kReadingOut))) ownActive = true;
    }
    if (!pending) return true;
    // The start's own refusals ("Measurement is running!", a read-out) come first.
    if (ownActive) return true;
    // The calibration groups the modules anew: every module must be idle.
    if (AnyModuleActive()) {
        ShowWaitInfo(kMessageMs, kCalibrationWaits);
        return false;
    }
    // The started modules' requests run now, with those that wait for no start (the timer job
    // would run them next); another system's request for its new time base keeps waiting for
    // that system's start.
    for (int m = 0; m < ConfiguredModules(); ++m)
        if (StartedModule(m, system) && DelayCalibrationPending(m)) gModuleRecord[m].CalibRequest &= ~kCalibRequestAtStart;
    for (int m = 0; m < ConfiguredModules(); ++m) {
        const uint32_t request = gModuleRecord[m].CalibRequest;
        if (!StartedModule(m, 0) || !(request & kDelayRequest) || (request & kCalibRequestAtStart)) continue;
        CalibrateDelaysByRun(m);
        // A calibration that could not begin leaves its request: the start does not measure
        // with the delays of another time base.
        if (DelayCalibrationPending(m)) return false;
    }
    return true;
}

bool ContinueWithCalibratedDelays(int system)
{
    for (int m = 0; m < ConfiguredModules(); ++m) {
        if (!StartedModule(m, system) || !DelayCalibrationPending(m)) continue;
        // A continue adds to the spectra, which a calibration would erase.
        ShowWaitInfo(kMessageMs, kContinueUncalibrated);
        return false;
    }
    return true;
}

void RunTimerJobs()
{
    for (int m = 0; m < ConfiguredModules(); ++m) {
        if (!PresentModule(m)) continue;
        // 1. The module's job is due every so many ticks.
        if (++gShell.TimerJobCount[m] < gShell.TimerJobTicks) continue;
        const uint32_t request = gModuleRecord[m].CalibRequest;
        // The settings dialog of the modules and its inspection dialog edit what a calibration
        // would change.
        // A calibration is an operation of its own: not inside another's message loop.
        const bool dialogOpen = hHardwDlg != nullptr || hInspectDlg != nullptr || OperationGateClosed();
        // A calibration for a new time base waits for the next start.
        if ((request & kDelayRequest) && !(request & kCalibRequestAtStart) && !dialogOpen) {
            // 2. The input-delay calibration by a measurement, while no module acquires.
            if (AnyModuleActive()) return;
            CalibrateDelaysByRun(m);
        } else if ((request & kOffsetRequest) && !dialogOpen) {
            // 3. The offset calibration, while no module acquires.
            if (AnyModuleActive()) return;
            CalibrateOffsets(m);
        } else if (!MeasureCalibRunning.load(std::memory_order_relaxed) &&
                   CalibBusy.load(std::memory_order_relaxed) == 0 && !(StateOf(0) & kCalibrating)) {
            // 4. The temperature: read now, or by the module's Fifo Watch thread while it measures.
            gShell.TimerJobCount[m] = 0;
            TempReadRequest[m].store(1, std::memory_order_relaxed);
            if (!(StateOf(m) & kRunning)) {
                ReadModuleTemperature(m);
                TempReadRequest[m].store(0, std::memory_order_relaxed);
            }
        }
        // 5. Otherwise the count stays and the job is looked at again at the next tick.
    }
}

void CheckScalerRefresh(int module)
{
    if (!PresentModule(module) || !ConfiguredModule(module)) return;
    if (StateOf(module) & kRunning) ScalerReadRequest[module].store(1, std::memory_order_relaxed);
}
