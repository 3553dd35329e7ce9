#include "Doubles.h"

#include <string>

#include "Hardware.h"

void SelectTimePatch(int module, TAVSetting&, SettingData&) { Log("SelectTimePatch", module); }
void SelectScalerTimePatch(int module, TAVSetting&, SettingData&) { Log("SelectScalerTimePatch", module); }
int SetModuleHardware(int module, int) { Log("SetModuleHardware", module); return 0; }
void SetupModuleCounters(int module) { Log("SetupModuleCounters", module); }
void HandleDataBlock(int module, const void*, uint32_t bytes) { Log("HandleDataBlock", module * 100000000LL + bytes); }
void StopModule(int module) { Log("StopModule", module); }
void StartSystem(int system, int) { Log("StartSystem", system); }
void CheckPresetsOnContinue(int system) { Log("CheckPresetsOnContinue", system); }
void WriteListTrailer(int module) { Log("WriteListTrailer", module); }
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
int CalibrateDelaysByRun(int module) { Log("CalibrateDelaysByRun", module); return 0; }
