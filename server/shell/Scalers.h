// The modules' scalers: the shared blocks "KORV_CNT_%d", their registers and the ratemeter.
#pragma once

#include <cstdint>

#include "SettingsRecords.h"
#include "SpectrumSections.h"

int CreateScalerMemory();
void FreeScalerMemory();
void SetScalerTimebase(int module);
void WriteScalerRegs(int module);
void InitScalers(int module);
void ClearScalers(int module);
void StartScalers(int module);
void HaltScalers(int module);
void ReadScalers(int module);

// Per module the mapped "KORV_CNT_%d" block, or null while it is not mapped.
extern ScalerBlock* gScalerBlock[kMaxModules];
// Per module the time of one clock tick in ms (32000 / clock in Hz), kept by SetScalerTimebase.
extern double ScalerTimebase[kMaxModules];
extern int32_t ScalerModuleCount;
// Per module the start time of the scalers ("scrtstart=") and the real-time offset of the scaler
// readout (the scaler time in ms collected before the current run, "scrtime=").
extern double scrtstart[kMaxModules];
extern double ScalerRtOffset[kMaxModules];
// The ratemeter window "KORV-Scaler" (HWND) as last looked for; null when absent.
extern void* ScalerWindow;
