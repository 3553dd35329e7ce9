/*
 * Stands in for the status dialog and the scalers, logging each call with its module or spectrum
 * number where it has one; the dialog pointer is ignored.
 */
#include "Doubles.h"

#include <cstdio>
#include <string>

#include "Shell.h"

void EnableStatusControls(void*, int spectrum) { Log("EnableStatusControls", spectrum); }
void ShowStatusValues(void*, int spectrum) { Log("ShowStatusValues", spectrum); }
void WriteScalerRegs(int module) { Log("WriteScalerRegs", module); }
void StartScalers(int module) { Log("StartScalers", module); }
void ClearScalers(int module) { Log("ClearScalers", module); }
void InitScalers(int module) { Log("InitScalers", module); }
// Answers 1 without allocating, so FreeScalerMemory has nothing to release.
int CreateScalerMemory() { Log("CreateScalerMemory"); return 1; }
void FreeScalerMemory() { Log("FreeScalerMemory"); }
void SetScalerTimebase(int module) { Log("SetScalerTimebase", module); }
void CreateStatusDialog()
{
    Log("CreateStatusDialog");
    // Called after the logging, so lines the hook adds follow "CreateStatusDialog"; with a null
    // hook the call is only logged.
    if (CreateStatusDialogHook) CreateStatusDialogHook();
}
void RebuildStatusDialog() { Log("RebuildStatusDialog"); }
void HaltScalers(int module) { Log("HaltScalers", module); }
void ReadScalers(int module) { Log("ReadScalers", module); }
