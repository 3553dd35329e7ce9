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

// Runs.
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
