// The periodic jobs of timer 1 of the main window ("updaterate=").
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

// Their tick counts are in gShell (ShellState.h).
// The per-module jobs (calibrations, temperatures); also command 141.
void RunTimerJobs();
// Asks the readout of a present, measuring module to read its scalers.
void CheckScalerRefresh(int module);
