/*
 * Logs the replay timer's calls without starting a timer, and ReplaySleep returns at once, so
 * tests need not wait.
 */
#include "Doubles.h"

#include "ReplayTimer.h"

uintptr_t DoubleReplayTimerId = 7;

uintptr_t StartReplayTimer()
{
    Log("StartReplayTimer");
    return DoubleReplayTimerId;
}
void KillReplayTimer(uintptr_t id) { Log("KillReplayTimer", static_cast<long long>(id)); }
void ReplaySleep(int ms) { Log("ReplaySleep", ms); }
