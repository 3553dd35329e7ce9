// What the rest of the server calls in the module hardware, acquisition control and readout.
#pragma once

#include <atomic>
#include <cstdint>

#include "DeviceFunctions.h"
#include "FirmwareUpdate.h"
#include "HardwareStartup.h"
#include "HardwareState.h"
#include "ModuleRecord.h"
#include "RefClock.h"
#include "RegisterMutex.h"
#include "RunFlags.h"
#include "SettingsRecords.h"
#include "TimeBase.h"
#include "UsbLibrary.h"
#include "UsbTransport.h"

// The word format.
void SelectTimePatch(int module, TAVSetting& setting, SettingData& spectrum);
void SelectScalerTimePatch(int module, TAVSetting& setting, SettingData& spectrum);

// Programming.
int SetModuleHardware(int module, int flags);
void SetupModuleCounters(int module);
int CalibrateDelays(int module);  // hardware input-delay calibration; 0

// The trigger poll of the GO-Line (module A): takes TriggerWait and clears it in one exchange.
void PollDigInputs();

// Runs.
// The Halt of system 1..4: the first call stops its modules, a further call forces the end.
void HaltSystem(int system);
void HandleDataBlock(int module, const void* buffer, uint32_t bytes);
void StopModule(int module);
void StartSystem(int system, int continueFlag);
void CheckPresetsOnContinue(int system);
void WriteListTrailer(int module);
