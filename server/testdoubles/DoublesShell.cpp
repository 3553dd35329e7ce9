#include "Doubles.h"

#include <string>

#include "Shell.h"

int (*ExecCmdHook)(const char* line, int spectrum);
int ExecCmd(const char* line, int spectrum, char*)
{
    Log((std::string("ExecCmd ") + line).c_str(), spectrum);
    return ExecCmdHook ? ExecCmdHook(line, spectrum) : 1;
}
void ShowWaitInfo(int ms, const char* text) { Log((std::string("ShowWaitInfo ") + (text ? text : "")).c_str(), ms); }
int32_t WaitInfoCancel;
int32_t CurrentSelection;
int32_t SelectionPending;
void* ScalerWindow;
std::atomic<uint32_t> AutomationState;
bool DoubleOnStopActive;
bool OnStopActive() { return DoubleOnStopActive; }
void* MainWindow;
void* hStatusDlg;
void EnableStatusControls(void*, int spectrum) { Log("EnableStatusControls", spectrum); }
int32_t wndwidth, wndheight, wndposx, wndposy;
int CreateScalerMemory() { Log("CreateScalerMemory"); return 1; }
void FreeScalerMemory() { Log("FreeScalerMemory"); }
void SetScalerTimebase(int module) { Log("SetScalerTimebase", module); }
int32_t ScalerModuleCount;
ScalerBlock* gScalerBlock[kMaxModules];
double ScalerTimebase[kMaxModules];
double scrtstart[kMaxModules];
double ScalerRtOffset[kMaxModules];
RemoteLinkSettings gRemoteLink;
int ReadPortexInf(const char*) { Log("ReadPortexInf"); return 1; }
int OpenRemotePort() { Log("OpenRemotePort"); return 0; }
void SetupRemoteLink() { Log("SetupRemoteLink"); }
