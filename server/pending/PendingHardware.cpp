// Placeholders of the module hardware (see CMakeLists.txt): module programming, calibrations
// and runs are not built yet.
#include "Evaluation.h"
#include "Hardware.h"

// Nothing is programmed; no run ever starts.
int SetModuleHardware(int, int) { return 0; }
void HaltSystem(int) {}
// The input-delay calibration by measurement ends at once and keeps the delay words the module
// has: the request and the calibrating state are cleared, so that acquisition commands are
// taken.
int CalibrateDelays(int module)
{
    if (module < 0 || module >= kMaxModules) return 0;
    gModuleRecord[module].CalibRequest &= ~1u;
    gStatus[module].state &= ~StatusState::Calibrating;
    CalibBusy.store(0, std::memory_order_relaxed);
    return 0;
}
// The calibration by measurement runs are not built: no request is left for later.
int CalibrateDelaysByRun(int) { return 0; }
// No start waits for the GO-Line: the poll only takes the flag word, as the real poll does first.
void PollDigInputs() { TriggerWait.exchange(0); }

