#include "Doubles.h"

#include <cstdio>
#include <string>

#include "Shell.h"

void EnableStatusControls(void*, int spectrum) { Log("EnableStatusControls", spectrum); }
int CreateScalerMemory() { Log("CreateScalerMemory"); return 1; }
void FreeScalerMemory() { Log("FreeScalerMemory"); }
void SetScalerTimebase(int module) { Log("SetScalerTimebase", module); }
void CreateStatusDialog()
{
    Log("CreateStatusDialog");
    if (CreateStatusDialogHook) CreateStatusDialogHook();
}
void RebuildStatusDialog() { Log("RebuildStatusDialog"); }
void RunTimerJobs() { Log("RunTimerJobs"); }
void CheckScalerRefresh(int module) { Log("CheckScalerRefresh", module); }
