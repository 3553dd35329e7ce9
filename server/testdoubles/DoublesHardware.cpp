#include "Doubles.h"

#include <string>

#include "Hardware.h"

void StartSystem(int system, int) { Log("StartSystem", system); }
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
