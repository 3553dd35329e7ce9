#include "Doubles.h"

#include <string>

#include "Shell.h"

int ExecCmd(const char* line, int spectrum, char*) { Log((std::string("ExecCmd ") + line).c_str(), spectrum); return 1; }
void ShowWaitInfo(int ms, const char* text) { Log((std::string("ShowWaitInfo ") + (text ? text : "")).c_str(), ms); }
std::atomic<uint32_t> AutomationState;
void* MainWindow;
void* hStatusDlg;
void EnableStatusControls(void*, int spectrum) { Log("EnableStatusControls", spectrum); }
int32_t wndwidth, wndheight, wndposx, wndposy;
int CreateScalerMemory() { Log("CreateScalerMemory"); return 1; }
void FreeScalerMemory() { Log("FreeScalerMemory"); }
void SetScalerTimebase(int module) { Log("SetScalerTimebase", module); }
int32_t ScalerModuleCount;
RemoteLinkSettings gRemoteLink;
int ReadPortexInf(const char*) { Log("ReadPortexInf"); return 1; }
int OpenRemotePort() { Log("OpenRemotePort"); return 0; }
void SetupRemoteLink() { Log("SetupRemoteLink"); }
