// The preparation's tests steer the readout's answers per module; the readout itself needs
// open modules and threads. Linked into the test before the hardware library, so these win.
#include "Doubles.h"
#include "Hardware.h"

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
