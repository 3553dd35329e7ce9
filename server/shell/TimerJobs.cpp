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
#include "ShellState.h"
#include "StatusRecords.h"
#include "SystemRun.h"

namespace {

constexpr uint32_t kRunning = 1;
constexpr uint32_t kReadingOut = 2;
constexpr uint32_t kCalibrating = 16;
constexpr uint32_t kDelayRequest = 1u << 0;
constexpr uint32_t kOffsetRequest = 1u << 2;

uint32_t StateOf(int m) { return std::atomic_ref<uint32_t>(gStatus[m].state).load(std::memory_order_relaxed); }

bool AnyModuleActive()
{
    for (int k = 0; k < ConfiguredModules(); ++k)
        if (StateOf(k) & (kRunning | kReadingOut)) return true;
    return false;
}

} // namespace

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
        if ((request & kDelayRequest) && !dialogOpen) {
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
