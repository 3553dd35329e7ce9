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

// The wall clock of the scalers: seconds since 1970 x 1000 + milliseconds. Tests replace it.
extern int64_t (*gScalerClockMs)();
// Finds the ratemeter window "KORV-Scaler" afresh (the one found last may have ended) and
// sends it WM_COMMAND 1 when it exists. True when it exists.
bool NotifyRatemeter();

// The scalers' blocks, time bases, module count, start times, offsets and the ratemeter window
// are in gShell (ShellState.h).
