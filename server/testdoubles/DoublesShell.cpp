#include "Doubles.h"

#include <cstdio>
#include <string>

#include "Shell.h"

void EnableStatusControls(void*, int spectrum) { Log("EnableStatusControls", spectrum); }
int CreateScalerMemory() { Log("CreateScalerMemory"); return 1; }
void FreeScalerMemory() { Log("FreeScalerMemory"); }
void SetScalerTimebase(int module) { Log("SetScalerTimebase", module); }
void DdeInitiate(void*, intptr_t) { Log("DdeInitiate"); }
void DdeTerminateAll() { Log("DdeTerminateAll"); }
void CreateStatusDialog()
{
    Log("CreateStatusDialog");
    if (CreateStatusDialogHook) CreateStatusDialogHook();
}
void RebuildStatusDialog() { Log("RebuildStatusDialog"); }
void RunTimerJobs() { Log("RunTimerJobs"); }
void CheckScalerRefresh(int module) { Log("CheckScalerRefresh", module); }

int RunCmdFile(const char* name, int spectrum)
{
    Log((std::string("RunCmdFile ") + (name ? name : "")).c_str(), spectrum);
    if (RunCmdFileHook) RunCmdFileHook(name, spectrum);
    return 0;
}

namespace {
// A report writes what it is and the size it was given, so a test sees the buffer handed on.
void Report(const char* what, char* reply, size_t size)
{
    Log((std::string(what) + " " + std::to_string(size)).c_str());
    if (reply && size > 0) std::snprintf(reply, size, "%s", what);
}
} // namespace
int GetStatusText(char* reply, size_t size)
{
    Report("GetStatusText", reply, size);
    return 0;
}
int SendTextFile(char* reply, size_t size, const char* name)
{
    Report((std::string("SendTextFile ") + name).c_str(), reply, size);
    return DoubleSendTextFileResult;
}
void SendConfig(char* reply, size_t size, int module) { Report(("SendConfig " + std::to_string(module)).c_str(), reply, size); }
void SendSpectrumData(char* reply, size_t size, int module, int spectrum, uint32_t first, int lines)
{
    Report(("SendSpectrumData " + std::to_string(module) + " " + std::to_string(spectrum) + " " + std::to_string(first) +
            " " + std::to_string(lines)).c_str(),
           reply, size);
}
void GetModuleLine(int module, char* reply, size_t size) { Report(("GetModuleLine " + std::to_string(module)).c_str(), reply, size); }
