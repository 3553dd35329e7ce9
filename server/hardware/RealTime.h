// The real time of a module's run, in seconds: the time shown (status, readouts, saved files),
// which an erase starts again from 0 like the sweeps, and the time the real-time preset measures,
// which an erase leaves as it is, so that the run ends where it would have ended without it.
//
// shown  = AccumRealTime + the interval going on (the run clock since RunStartClock while the
//          module's clock runs, the recorded time of a replay that gave one, else 0)
// preset = ErasedRealTime + AccumRealTime + the run clock since RunStartClock
#pragma once

double ShownRealTime(int m);
double PresetRealTime(int m);
// An erase of the module's run values: the shown time starts again from 0 and goes on counting
// while the module's clock runs; during a run what it had shown goes to ErasedRealTime, between
// runs both are 0.
void RestartShownRealTime(int m);
