// The scalers (Scalers.h; real body in korv_hardware_scalers) as the tests of the run, the stop
// and the layout see them: each call logged.
#include "Doubles.h"
#include "Scalers.h"

void WriteScalerRegs(int module) { Log("WriteScalerRegs", module); }
void StartScalers(int module) { Log("StartScalers", module); }
void ClearScalers(int module) { Log("ClearScalers", module); }
void InitScalers(int module) { Log("InitScalers", module); }
int CreateScalerMemory()
{
    Log("CreateScalerMemory");
    return 1;
}
void FreeScalerMemory() { Log("FreeScalerMemory"); }
void SetScalerTimebase(int module) { Log("SetScalerTimebase", module); }
void HaltScalers(int module) { Log("HaltScalers", module); }
void ReadScalers(int module) { Log("ReadScalers", module); }
