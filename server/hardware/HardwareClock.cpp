/*
 * Sends waits and clock readings through one replaceable pair of functions.
 */
#include "HardwareClock.h"

#include <chrono>

#include "WaitInfo.h"

namespace {

int64_t SteadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const HardwareClock kProgramClock{SteadyNowMs, DelayMs};
HardwareClock gClock = kProgramClock;

} // namespace

void HardwareDelayMs(int ms)
{
    // A negative wait, say -5, reaches the clock as 0.
    gClock.delayMs(ms < 0 ? 0 : ms);
}

int64_t HardwareNowMs()
{
    return gClock.nowMs();
}

void SetHardwareClock(const HardwareClock* clock)
{
    // Copied, so the caller's struct need not outlive the call.
    gClock = clock ? *clock : kProgramClock;
}
