// The built-in defaults of the settings records, and the steps of them that the loading of the
// settings files at start-up repeats.
#pragma once

#include <cstdint>

// Applies the built-in defaults (the settings files are loaded by LoadStartupSettings).
void InitDefaults();

// Switches a present module to the time base that its clock and sweep mode ask for: 80 ps on a
// 10 GHz clock without the 100 ps bit when the module can, 100 ps on a 12.5 GHz clock with it.
void Check80ps100ps(int module);
// Modules B to D with a known clock: the bin width as the calibration factor of their inputs
// that hold the clock's time calibration (a user's calibration stays), and their first
// spectrum's time calibration in use, except for the modules of the bits of `keepUse`, whose
// settings files gave its use; absent modules lose bit 0 of their memory word.
void SetModuleClockCalibrations(uint32_t keepUse = 0);
// Every module's first channel as its model and sweep mode have it (FirstChannel.h).
void ApplyFirstChannelRule();
// The next LUM file name, the base spectra's active words in the system definition, and their
// mapped ranges cleared.
void ResetBaseBookkeeping();
