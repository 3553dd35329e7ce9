#include "Doubles.h"

#include <string>

#include "Hardware.h"

void PollDigInputs()
{
    // Counted, not logged: the message loop may poll many thousand times.
    ++DoublePollCount;
    if (PollDigInputsHook) PollDigInputsHook();
}
int CalibrateDelaysByRun(int module) { Log("CalibrateDelaysByRun", module); return 0; }
int CalibrateOffsets(int module) { Log("CalibrateOffsets", module); return 0; }
