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

// The scalers' blocks, time bases, module count, start times, offsets and the ratemeter window
// are in gShell (ShellState.h).
