/*
 * Gives the milliseconds since this file's static initialisation, or whatever the source set
 * through SetRunClock returns instead.
 */
#include "RunClock.h"

#include <chrono>

namespace {

using Steady = std::chrono::steady_clock;
const Steady::time_point gServerStart = Steady::now();
int64_t (*gSource)() = nullptr;

} // namespace

int64_t RunClockMs()
{
    if (gSource) return gSource();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - gServerStart).count();
}

void SetRunClock(int64_t (*nowMs)())
{
    gSource = nowMs;
}
