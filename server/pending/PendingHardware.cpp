// Placeholders of the module hardware (see CMakeLists.txt): the preparation of a run, the
// readout threads and the calibrations by a measurement are not built yet.
#include "Evaluation.h"
#include "Hardware.h"

// No module's readout can be started, so no start gets past its preparation.
int StartSystemModules(int, int) { return 0; }
void ResetInputModeBits(int) {}
void ReleaseFirstBuffer(int) {}
void EndModuleThreads(int) {}
void ClearListBlockCount(int) {}
void StopModule(int) {}
void WriteListTrailer(int) {}
// The calibration by measurement runs are not built: no request is left for later.
int CalibrateDelaysByRun(int) { return 0; }
int CalibrateOffsets(int) { return 0; }
// No start waits for the GO-Line: the poll only takes the flag word, as the real poll does first.
void PollDigInputs() { TriggerWait.exchange(0); }
