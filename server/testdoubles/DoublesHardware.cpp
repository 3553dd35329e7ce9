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
void HandleDataBlock(int module, const void*, uint32_t bytes) { Log("HandleDataBlock", module, bytes); }
void StopModule(int module) { Log("StopModule", module); }
void StartSystem(int system, int) { Log("StartSystem", system); }
void CheckPresetsOnContinue(int system) { Log("CheckPresetsOnContinue", system); }
void WriteListTrailer(int module) { Log("WriteListTrailer", module); }
int StartHardware() { Log("StartHardware"); return DoubleStartHardwareResult; }
void CloseModules() { Log("CloseModules"); }
void CalcBinFactors(int module) { Log("CalcBinFactors", module); }
int WriteCalDelays(int module) { Log("WriteCalDelays", module); return 0; }
int CalibrateDelays(int module) { Log("CalibrateDelays", module); return 0; }
void PollDigInputs()
{
    // Counted, not logged: the message loop may poll many thousand times.
    ++DoublePollCount;
    if (PollDigInputsHook) PollDigInputsHook();
}
void HaltSystem(int system)
{
    Log("HaltSystem", system);
    if (HaltSystemHook) HaltSystemHook(system);
}
int OpenModules() { Log("OpenModules"); return 0; }
void SoftwareStart(int module) { Log("SoftwareStart", module); }
void PulseDacs(int module) { Log("PulseDacs", module); }
uint16_t SetupPll(int module, int mhz) { Log(("SetupPll " + std::to_string(module) + " " + std::to_string(mhz)).c_str()); return 0; }
void PulseDigOut(int ms) { Log("PulseDigOut", ms); }
void WaitDigInputOff(int module, int ms) { Log(("WaitDigInputOff " + std::to_string(module) + " " + std::to_string(ms)).c_str()); }
int SetDigOutByte(int module, uint32_t word)
{
    Log(("SetDigOutByte " + std::to_string(module) + " " + std::to_string(word)).c_str());
    return DoubleSetDigOutByteResult;
}
int WriteFirmwareFile(const char* name, void*)
{
    Log((std::string("WriteFirmwareFile ") + name).c_str());
    return DoubleWriteFirmwareResult;
}
int CalibrateDelaysByRun(int module) { Log("CalibrateDelaysByRun", module); return 0; }
int LoadFx3Firmware(void*, int mode)
{
    Log("LoadFx3Firmware", mode);
    return 1;
}
