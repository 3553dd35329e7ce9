// The periodic jobs of timer 1 of the main window ("updaterate=").
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

// Their tick counts are in gShell (ShellState.h).
// The per-module jobs (calibrations, temperatures); also command 141.
void RunTimerJobs();
// Before a start of `system` (0: the start of all): the pending input-delay calibrations of the
// modules that the start lets measure run now, one after the other, each as a part of the start
// (nothing else runs meanwhile). False when the start must not go on: a calibration cannot run
// while another system's module measures (said by a message), or one could not run.
bool CalibrateBeforeStart(int system);
// Before a continue of `system`: false, with a message, while a module of it waits for the
// input-delay calibration of its new time base (a continue adds to the spectra; only a start
// calibrates).
bool ContinueWithCalibratedDelays(int system);
// Asks the readout of a present, measuring module to read its scalers.
void CheckScalerRefresh(int module);
