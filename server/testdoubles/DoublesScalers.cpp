// The scalers as the tests of the run, the stop and the layout see them: each call logged.
// Alone in its file, so that a test linking the real scalers (korv_shell_scalers) never pulls
// these in beside them.
#include "Doubles.h"
#include "Shell.h"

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
