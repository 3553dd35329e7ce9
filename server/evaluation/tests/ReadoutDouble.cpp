// The tests of the preparation and of the run control steer the readout's answers per module;
// the readout itself needs open modules and threads. Linked into the test before the hardware
// library, so these win.
#include "Doubles.h"
#include "Hardware.h"
#include "ModuleRecord.h"
#include "Readout.h"
#include "RunFlags.h"

int CreateReadoutBuffers(int module)
{
    Log("CreateReadoutBuffers", module);
    return module >= 0 && module < 4 ? DoubleCreateBuffersResult[module] : 1;
}
int StartReadoutThreads(int module, int continueFlag)
{
    Log("StartReadoutThreads", module, continueFlag);
    if (module < 0 || module >= 4) return 1;
    if (DoubleStartThreadsResult[module] == 0) {
        // The flags of a new run, as the readout sets them before its threads start.
        ReadoutDone[module].store(0);
        ReadoutStop[module].store(0);
        if (!gModuleRecord[module].ModuleStopped.load()) StopClaim[module].store(0);
    }
    return DoubleStartThreadsResult[module];
}
void FreeReadoutBuffers(int module) { Log("FreeReadoutBuffers", module); }
bool ReadoutThreadsExist(int module) { return module >= 0 && module < 4 && DoubleReadoutThreads[module]; }
// The run control's tests see the launch and the end of the readout.
void ReleaseFirstBuffer(int module) { Log("ReleaseFirstBuffer", module); }
void EndModuleThreads(int module) { Log("EndModuleThreads", module); }
