// What the readout saw of each module, counted by the readout threads and the data-block
// handler alike; kept apart from the threads so that the handler links without them.
#include <chrono>

#include "Readout.h"

ReadoutCounters gReadoutCounters[kMaxModules];

uint64_t ReadoutClockNs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}
