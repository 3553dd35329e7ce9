// What the rest of the server calls in the module hardware, acquisition control and readout.
#pragma once

#include <atomic>
#include <cstdint>

#include "ModuleRecord.h"
#include "RegisterMutex.h"
#include "UsbLibrary.h"
#include "UsbTransport.h"
#include "SettingsRecords.h"

// Time base.
uint32_t FreqToPllValue(double hz);       // round(hz / 10000) * 2
double PllValueToFreq(uint32_t value);    // value * 5000.0 Hz
inline constexpr double kClock80ps = 1.25e10;
inline constexpr double kClock100ps = 1.0e10;
// The largest time value of a sweep in bins (at most 2^48 - 1).
uint64_t MaxTimeValue(int module, const TAVSetting& setting, const SettingData& spectrum);

// Module options and the word format.
void ReadModuleOptions(int module);
void SelectTimePatch(int module, TAVSetting& setting, SettingData& spectrum);
void SelectScalerTimePatch(int module, TAVSetting& setting, SettingData& spectrum);

// Programming.
void Set80psMode(int module);
void Set100psMode(int module);
void SetDacThresholds(int module);
int SetModuleHardware(int module, int flags);
void UpdateDigOutputs();
void SetupModuleCounters(int module);

// Start-up and shut-down. StartHardware: 0 no module opened (the server runs without
// hardware), 1 modules present, 2 the server is closing (WM_CLOSE has been posted).
int StartHardware();
int OpenModules();
// Closes every module, the last first; the absent and opened flags stay.
void CloseModules();
void CalcBinFactors(int module);
// The USB3 controller firmware update from the About dialog (HWND; its progress bar shows the
// progress): 0 an image was written, -1 cancelled or failed, 1 nothing was started.
int LoadFx3Firmware(void* aboutDialog, int mode);
int WriteCalDelays(int module);   // -1 for an absent module, else 0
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

// 0 none, 1 an input-delay or offset calibration is pending or running, 2 the calibration by
// measurement runs its own start and halt.
extern std::atomic<uint32_t> CalibBusy;
// Set when a falling edge of the GO-Line stopped the modules of a system.
extern std::atomic<uint32_t> GoLineStopped;
// Bit 4 (bits 4..7): a start of system 1 waits for the GO-Line trigger, and the message loop
// polls; any bit: the trigger poll is due.
extern std::atomic<uint32_t> TriggerWait;
// Set while readout threads are created or joined: Start, Halt, Continue and Close wait for it.
extern std::atomic<uint32_t> StartStopBusy;
