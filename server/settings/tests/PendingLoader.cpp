// Stand-ins of the settings loader until it lands.
#include "Doubles.h"
#include "Evaluation.h"

void ResetModuleSpectra(int module) { Log("ResetModuleSpectra", module); }
bool AnyModuleBusy()
{
    for (int m = 0; m < 4; ++m)
        if (gStatus[m].state) return true;
    return false;
}
