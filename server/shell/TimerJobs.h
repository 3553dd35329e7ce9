// The periodic jobs of timer 1 of the main window ("updaterate=").
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

// Ticks of timer 1 in 10 seconds: 10000 / "updaterate=".
extern int32_t TimerJobTicks;
// Per module the ticks counted towards its next job.
extern int32_t TimerJobCount[kMaxModules];

// The per-module jobs (calibrations, temperatures); also command 141.
void RunTimerJobs();
// Asks the readout of a present, measuring module to read its scalers.
void CheckScalerRefresh(int module);
