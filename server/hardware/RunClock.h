// The run clock: milliseconds since the server started, from a monotonic clock and kept in
// 64 bits, so that a run of any length never wraps and a change of the system time never makes
// real time jump or run backwards.
#pragma once

#include <cstdint>

int64_t RunClockMs();
// Another source of milliseconds (tests); null puts the monotonic clock back.
void SetRunClock(int64_t (*nowMs)());
