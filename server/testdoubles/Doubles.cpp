#include "Doubles.h"

#include <string>

#include "Dialogs.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "Shell.h"

std::vector<std::string>& DoubleLog()
{
    static std::vector<std::string> log;
    return log;
}

namespace {
void Log(const char* name, long long a = -1)
{
    std::string line = name;
    if (a != -1) line += " " + std::to_string(a);
    DoubleLog().push_back(line);
}
} // namespace

// Shell.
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

// Hardware.
void ReadModuleOptions(int module) { Log("ReadModuleOptions", module); }
void SelectTimePatch(int module, TAVSetting&, SettingData&) { Log("SelectTimePatch", module); }
void SelectScalerTimePatch(int module, TAVSetting&, SettingData&) { Log("SelectScalerTimePatch", module); }
void Set80psMode(int module) { Log("Set80psMode", module); }
void Set100psMode(int module) { Log("Set100psMode", module); }
void SetDacThresholds(int module) { Log("SetDacThresholds", module); }
int SetModuleHardware(int module, int) { Log("SetModuleHardware", module); return 0; }
void UpdateDigOutputs() { Log("UpdateDigOutputs"); }
void SetupModuleCounters(int module) { Log("SetupModuleCounters", module); }
void HandleDataBlock(int module, const void*, uint32_t bytes) { Log("HandleDataBlock", module * 100000000LL + bytes); }
void StopModule(int module) { Log("StopModule", module); }
void StartSystem(int system, int) { Log("StartSystem", system); }
void CheckPresetsOnContinue(int system) { Log("CheckPresetsOnContinue", system); }
void WriteListTrailer(int module) { Log("WriteListTrailer", module); }
std::atomic<uint32_t> CalibBusy;
std::atomic<uint32_t> GoLineStopped;

// Evaluation.
int PrepareModuleStart(int module) { Log("PrepareModuleStart", module); return 0; }
void PrepareReplayStart(int module) { Log("PrepareReplayStart", module); }
int SetDataFormat(int module, uint16_t, TAVSetting*) { Log("SetDataFormat", module); return 0; }
void AllocEvalBuffers() { Log("AllocEvalBuffers"); }
void FreeEvalBuffers() { Log("FreeEvalBuffers"); }
void AllocStopBuffers(int module) { Log("AllocStopBuffers", module); }
void FreeStopBuffers(int module) { Log("FreeStopBuffers", module); }
void BuildEvalPlan() { Log("BuildEvalPlan"); }
void EvaluateEvent(uint32_t bits, int module) { Log("EvaluateEvent", (static_cast<long long>(bits) << 8) | module); }
void UpdateSpectrumStatus(int spectrum) { Log("UpdateSpectrumStatus", spectrum); }
void EraseSystemSpectra(int system) { Log("EraseSystemSpectra", system); }
int DeleteSpectrumRoi(int reference) { Log("DeleteSpectrumRoi", reference); return 0; }
int FindRoiByName(const char*) { Log("FindRoiByName"); return 0; }
int FindProiByName(const char*) { Log("FindProiByName"); return 0; }
void ClearConditions() { Log("ClearConditions"); }
double SpecCalibValue(int, double x) { return x; }
void SaveCalibration(int spectrum) { Log("SaveCalibration", spectrum); }
void RestoreCalibration(int spectrum) { Log("RestoreCalibration", spectrum); }
void AddCalibratedSpectrum(int spectrum, int mode, const uint32_t*) { Log("AddCalibratedSpectrum", spectrum * 10 + mode); }

// Dialogs.
TAVSetting DlgModSetting[kMaxModules];
SettingData DlgSpecHead[kMaxSpectra];
int64_t DlgLstChan[kMaxModules];
void CopySettingsToDlg() { Log("CopySettingsToDlg"); }
void* hHardwDlg;
void* hSysDefDlg;
void* hDataDlg;
void InitHardwDlg(void*) { Log("InitHardwDlg"); }
void InitSysDefDlg(void*) { Log("InitSysDefDlg"); }
void FillDataDlg(void*) { Log("FillDataDlg"); }
void ShowListFormat(int module) { Log("ShowListFormat", module); }
