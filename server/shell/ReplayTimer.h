// The replay's seam to the system: the thread timer that calls ReplayTimerProc every 200 ms on
// the user-interface thread, and the sleeps of a tick. Win32 side in ReplayTimer_win.cpp; the
// tests' side records the calls and lets the test run the ticks.
#pragma once

#include <cstdint>

inline constexpr int kReplayTickMs = 200;
// Starts the timer; its id, 0 when no timer is available.
uintptr_t StartReplayTimer();
void KillReplayTimer(uintptr_t id);
void ReplaySleep(int ms);
