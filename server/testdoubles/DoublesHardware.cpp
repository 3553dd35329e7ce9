#include "Doubles.h"

#include <string>

#include "Hardware.h"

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
int DoubleStartHardwareResult = 1;
int StartHardware() { Log("StartHardware"); return DoubleStartHardwareResult; }
void CloseModules() { Log("CloseModules"); }
void CalcBinFactors(int module) { Log("CalcBinFactors", module); }
int WriteCalDelays(int module) { Log("WriteCalDelays", module); return 0; }
int CalibrateDelays(int module) { Log("CalibrateDelays", module); return 0; }
void (*PollDigInputsHook)();
long long DoublePollCount;
void PollDigInputs()
{
    // Counted, not logged: the message loop may poll many thousand times.
    ++DoublePollCount;
    if (PollDigInputsHook) PollDigInputsHook();
}
void (*HaltSystemHook)(int system);
void HaltSystem(int system)
{
    Log("HaltSystem", system);
    if (HaltSystemHook) HaltSystemHook(system);
}
int LoadFx3Firmware(void*, int mode)
{
    Log("LoadFx3Firmware", mode);
    return 1;
}
