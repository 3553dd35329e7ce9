#include "Doubles.h"

#include <string>

#include "Hardware.h"

void HandleDataBlock(int module, const void*, uint32_t bytes) { Log("HandleDataBlock", module, bytes); }
void StopModule(int module)
{
    Log("StopModule", module);
    if (StopModuleHook) StopModuleHook(module);
}
void WriteListTrailer(int module) { Log("WriteListTrailer", module); }
void ReleaseFirstBuffer(int module) { Log("ReleaseFirstBuffer", module); }
void EndModuleThreads(int module) { Log("EndModuleThreads", module); }
void ClearListBlockCount(int) {}
void PollDigInputs()
{
    // Counted, not logged: the message loop may poll many thousand times.
    ++DoublePollCount;
    if (PollDigInputsHook) PollDigInputsHook();
}
int CalibrateDelaysByRun(int module) { Log("CalibrateDelaysByRun", module); return 0; }
int CalibrateOffsets(int module) { Log("CalibrateOffsets", module); return 0; }
