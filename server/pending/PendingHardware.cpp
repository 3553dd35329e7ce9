// Placeholders of the module hardware (see CMakeLists.txt): the calibrations by a measurement
// and the GO-Line are not built yet.
#include "Evaluation.h"
#include "Hardware.h"

// The calibration by measurement runs are not built: no request is left for later.
int CalibrateDelaysByRun(int) { return 0; }
int CalibrateOffsets(int) { return 0; }
// No start waits for the GO-Line: the poll only takes the flag word, as the real poll does first.
void PollDigInputs() { TriggerWait.exchange(0); }
