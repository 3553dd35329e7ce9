#include "RealTime.h"

#include <algorithm>
#include <atomic>

#include "ModuleRecord.h"
#include "RunClock.h"
#include "RunControl.h"
#include "Settings.h"
#include "StatusRecords.h"

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

double ClockSeconds(int m)
{
    return static_cast<double>(RunClockMs() - gRun.RunStartClock[m]) / 1000.0;
}

// The time of the interval going on that is not yet in AccumRealTime: a stop adds it there.
bool Measures(int m)
{
    return (std::atomic_ref<uint32_t>(gStatus[m].state).load(relaxed) & StatusState::Running) != 0;
}

double OpenInterval(int m)
{
    if (!Measures(m)) return 0;
    // A replayed run whose list file gave its real time shows the recorded time.
    if (ReplayOn() && (gRun.RecordedCounters[m].load(relaxed) & RecordedCounter::RealTime))
        return gRun.RecordedRealTime[m].load(relaxed);
    if (gModuleRecord[m].ModuleStopped.load(relaxed) != 0) return 0;
    return ClockSeconds(m);
}

std::atomic_ref<double> Accum(int m) { return std::atomic_ref<double>(gRun.AccumRealTime[m]); }

} // namespace

// Never below 0: a stop on a readout thread may add its interval just before an erase takes
// that interval away once more.
double ShownRealTime(int m)
{
    return std::max(0.0, Accum(m).load(relaxed) + OpenInterval(m));
}

double PresetRealTime(int m)
{
    return gRun.ErasedRealTime[m].load(relaxed) + Accum(m).load(relaxed) + ClockSeconds(m);
}

void RestartShownRealTime(int m)
{
    // Between runs nothing is measured yet: the next part starts both times from 0.
    if (!Measures(m)) {
        gRun.ErasedRealTime[m].store(0.0, relaxed);
        Accum(m).store(0.0, relaxed);
        return;
    }
    const double open = OpenInterval(m);
    const double shown = Accum(m).load(relaxed) + open;
    gRun.ErasedRealTime[m].store(gRun.ErasedRealTime[m].load(relaxed) + shown, relaxed);
    Accum(m).store(-open, relaxed);
}
