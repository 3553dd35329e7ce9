#include "Doubles.h"

#include <string>

#include "Hardware.h"

void HandleDataBlock(int module, const void*, uint32_t bytes) { Log("HandleDataBlock", module, bytes); }
void StopModule(int module) { Log("StopModule", module); }
void StartSystem(int system, int) { Log("StartSystem", system); }
void WriteListTrailer(int module) { Log("WriteListTrailer", module); }
void PollDigInputs()
{
    // Counted, not logged: the message loop may poll many thousand times.
    ++DoublePollCount;
    if (PollDigInputsHook) PollDigInputsHook();
}
void HaltSystem(int system)
{
    Log("HaltSystem", system);
    if (HaltSystemHook) HaltSystemHook(system);
}
int CalibrateDelaysByRun(int module) { Log("CalibrateDelaysByRun", module); return 0; }
int CreateReadoutBuffers(int module)
{
    Log("CreateReadoutBuffers", module);
    return module >= 0 && module < 4 ? DoubleCreateBuffersResult[module] : 1;
}
int StartReadoutThreads(int module, int continueFlag)
{
    Log("StartReadoutThreads", module, continueFlag);
    return module >= 0 && module < 4 ? DoubleStartThreadsResult[module] : 1;
}
void FreeReadoutBuffers(int module) { Log("FreeReadoutBuffers", module); }
bool ReadoutThreadsExist(int module) { return module >= 0 && module < 4 && DoubleReadoutThreads[module]; }
