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

// Device functions, PLL and calibrations that the control language runs.
void SoftwareStart(int module);               // one pulse of the software start bit
void PulseDacs(int module);                   // one calibration pulse on every input
uint16_t SetupPll(int module, int mhz);       // the PLL for a reference of `mhz` MHz
void PulseDigOut(int ms);                     // dig output bit 3 of module A toggled for `ms`
void WaitDigInputOff(int module, int ms);     // waits up to `ms` for input bit 7 to go off
int SetDigOutByte(int module, uint32_t word); // output byte | mask << 8; the input byte
int WriteFirmwareFile(const char* fileName, void* dialog); // controller image into module A; 0 or -1
int CalibrateDelaysByRun(int module);         // 1 when other modules' requests remain

// Runs.
// The Halt of system 1..4: the first call stops its modules, a further call forces the end.
void HaltSystem(int system);
void HandleDataBlock(int module, const void* buffer, uint32_t bytes);
void StopModule(int module);
void StartSystem(int system, int continueFlag);
void CheckPresetsOnContinue(int system);
void WriteListTrailer(int module);
