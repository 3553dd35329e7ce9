#include "Doubles.h"

#include <string>

#include "Shell.h"

int (*ExecCmdHook)(const char* line, int spectrum);
int ExecCmd(const char* line, int spectrum, char*, size_t)
{
    Log((std::string("ExecCmd ") + line).c_str(), spectrum);
    return ExecCmdHook ? ExecCmdHook(line, spectrum) : 1;
}
bool DoubleOnStopActive;
bool OnStopActive() { return DoubleOnStopActive; }
void EnableStatusControls(void*, int spectrum) { Log("EnableStatusControls", spectrum); }
int CreateScalerMemory() { Log("CreateScalerMemory"); return 1; }
void FreeScalerMemory() { Log("FreeScalerMemory"); }
void SetScalerTimebase(int module) { Log("SetScalerTimebase", module); }
intptr_t HandleNearControl(void*, uintptr_t wParam, intptr_t) { Log("HandleNearControl", static_cast<long long>(wParam)); return 0; }
void DdeInitiate(void*, intptr_t) { Log("DdeInitiate"); }
void DdeTerminateAll() { Log("DdeTerminateAll"); }
void (*CreateStatusDialogHook)();
void CreateStatusDialog()
{
    Log("CreateStatusDialog");
    if (CreateStatusDialogHook) CreateStatusDialogHook();
}
void RebuildStatusDialog() { Log("RebuildStatusDialog"); }
void RunTimerJobs() { Log("RunTimerJobs"); }
void CheckScalerRefresh(int module) { Log("CheckScalerRefresh", module); }
