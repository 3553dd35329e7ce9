// Counter words in the event stream and in the trailer of a list file: the module's six
// scaler counters, its real time, live time and number of sweeps.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "Decode.h"
#include "DecodeHelpers.h"
#include "ReportIf.h"
#include "Shell.h"
#include "ShellState.h"
#include "TimeBase.h"
#include "WordFormats.h"

namespace {

constexpr int kLastScaler = 5;      // registers 0..5: scaler counters 1..6
constexpr int kSignedScalers = 2;   // counters 1 and 2 count up and down: signed 48-bit values
constexpr uint64_t kBit47 = 1ull << 47;
constexpr uint64_t kLow48 = (1ull << 48) - 1;
constexpr double kCounterTickPeriods = 32000.0; // module clock periods per tick of the time counters

int64_t SignExtend48(uint64_t value)
{
    value &= kLow48;
    return static_cast<int64_t>(value ^ kBit47) - static_cast<int64_t>(kBit47);
}

// Ticks times the time base (seconds per tick), in ms as the scaler block holds its times,
// truncated toward zero; a value beyond the 64-bit range (a time base not set up yet) gives 0
// rather than an undefined conversion.
int64_t TicksToScalerTime(uint64_t ticks, uint64_t offset, double timebase)
{
    const double t = static_cast<double>(ticks + offset) * timebase * 1000.0;
    return std::fabs(t) < 9.2e18 ? static_cast<int64_t>(t) : 0;
}

// Every part of a run that was halted and continued counts its real time and sweeps from 0
// again and ends with a trailer, a reading of its counters: a value below the last one begins a
// new part, and without readings in the stream every reading is a part's end. So the replayed
// run shows the sum of its parts, as the live run did.
double TakeReading(int m, std::atomic<double>& last, double value)
{
    constexpr std::memory_order relaxed = std::memory_order_relaxed;
    double before = last.load(relaxed);
    if (!gRun.ReadingsInStream[m].load(relaxed) || value < before) before = 0.0;
    last.store(value, relaxed);
    return value - before;
}

double ReadingSeconds(int m, uint64_t ticks)
{
    const double hz = PllValueToFreq(gModule[m].PllValue);
    return hz > 0.0 ? static_cast<double>(ticks) * (kCounterTickPeriods / hz) : -1.0;
}

// A replay of a range of sweeps: the module reads its counters together (real time, live time,
// sweeps), and their words come one after the other; a reading is whole when its real time and
// its sweeps have come. Between two readings of a part (or its start and its first reading) the
// recording's time is taken in proportion to its sweeps, so that the range gets the real time
// its sweeps took in the recording. Readings that have not reached the range say nothing of it.
void RecordRangeCounter(int m, int reg, uint64_t value)
{
    constexpr std::memory_order relaxed = std::memory_order_relaxed;
    if (reg == CounterReg::RealTime) {
        const double seconds = ReadingSeconds(m, value);
        if (seconds < 0.0) return;
        gRun.ReadingTime[m].store(seconds, relaxed);
        gRun.ReadingSeen[m].fetch_or(1u, relaxed);
    } else if (reg == CounterReg::Sweeps) {
        gRun.ReadingSweeps[m].store(static_cast<double>(value), relaxed);
        gRun.ReadingSeen[m].fetch_or(2u, relaxed);
    } else {
        return;
    }
    if (gRun.ReadingSeen[m].load(relaxed) != 3u) return;
    gRun.ReadingSeen[m].store(0, relaxed);
    const double time = gRun.ReadingTime[m].load(relaxed);
    const double sweeps = gRun.ReadingSweeps[m].load(relaxed);
    const double lastTime = time - TakeReading(m, gRun.LastReadingTime[m], time);
    const double lastSweeps = sweeps - TakeReading(m, gRun.LastReadingSweeps[m], sweeps);
    const double first = std::atomic_ref<double>(gReplay.rangestart).load(relaxed);
    if (sweeps <= first) return;
    const double from = std::max(lastSweeps, first);
    const double to = std::min(sweeps, std::atomic_ref<double>(gReplay.rangeend).load(relaxed));
    // Time without sweeps inside the range (up to a trailer, say) is the range's whole.
    double part = 0.0;
    if (sweeps > lastSweeps) part = to > from ? (time - lastTime) * (to - from) / (sweeps - lastSweeps) : 0.0;
    else if (sweeps <= to) part = time - lastTime;
    gRun.RecordedRealTime[m].store(gRun.RecordedRealTime[m].load(relaxed) + part, relaxed);
    gRun.RecordedCounters[m].fetch_or(RecordedCounter::RealTime, relaxed);
}

// The run's own values in a replay: the real time (seconds of the module's clock) and the sweeps
// that the recording counted, over all its parts, stand for the replayed run. In a replay begun
// for a range of sweeps the counters are those of the whole recording: the range's real time is
// taken from the readings around it, its sweeps from its events.
void RecordRunCounter(int m, int reg, uint64_t value)
{
    constexpr std::memory_order relaxed = std::memory_order_relaxed;
    if (gRun.RecordedCounters[m].load(relaxed) & RecordedCounter::Ignored) {
        RecordRangeCounter(m, reg, value);
        return;
    }
    if (reg == CounterReg::RealTime) {
        const double seconds = ReadingSeconds(m, value);
        if (seconds < 0.0) return;
        const double part = TakeReading(m, gRun.LastReadingTime[m], seconds);
        gRun.RecordedRealTime[m].store(gRun.RecordedRealTime[m].load(relaxed) + part, relaxed);
    } else if (reg == CounterReg::Sweeps) {
        const double sweeps = gRun.RecordedSweeps[m].load(relaxed) +
                              TakeReading(m, gRun.LastReadingSweeps[m], static_cast<double>(value));
        gRun.RecordedSweeps[m].store(sweeps, relaxed);
        StatusPut(gStatus[m].sweeps, gRun.SweepBase[m] + sweeps);
    } else if (reg != CounterReg::LiveTime) {
        return;
    }
    gRun.RecordedCounters[m].fetch_or(1u << reg, relaxed);
}

// In replay the value goes where the live readout would have put it, so that the scaler
// display and the status show the replayed run as they showed it live. The block's update
// flag is not raised: a reader may see a value while its neighbours are still old.
void ReplayCounter(int m, int reg, uint64_t value)
{
    RecordRunCounter(m, reg, value);
    ModuleRecord& rec = gModuleRecord[m];
    ScalerBlock* block = gShell.ScalerBlocks[m];
    if (reg <= kLastScaler) {
        if (block) block->word[reg] = reg < kSignedScalers ? SignExtend48(value) : static_cast<int64_t>(value);
        if (reg == kLastScaler) SetScalerTimebase(m);
    } else if (reg == CounterReg::RealTime) {
        rec.RealTimeCount = value;
        if (block) {
            const int64_t ms = TicksToScalerTime(value, rec.RealTimeOffset, gShell.ScalerTimebase[m]);
            block->word[ScalerWord::realtime] = ms;
            // The scaler time (clock + clock offset, which the live run's start and halt move)
            // is the recorded real time: the ratemeter's "Time (s)" shows the replayed run.
            block->word[ScalerWord::clock] =
                static_cast<int64_t>(static_cast<uint64_t>(ms) - static_cast<uint64_t>(block->word[ScalerWord::clockoffset]));
        }
    } else if (reg == CounterReg::LiveTime) {
        rec.LiveTimeCount = value;
        if (block) block->word[ScalerWord::livetime] = TicksToScalerTime(value, rec.LiveTimeOffset, gShell.ScalerTimebase[m]);
    } else {
        SetScalerTimebase(m);
    }
}

} // namespace

void DecodeCounterWord32(int module, uint32_t word)
{
    const int reg = (word >> 4) & 15;
    const uint32_t code = word & 15;
    const uint32_t value = word >> 8;
    if (KORV_REPORT_IF(module < 0 || module >= kMaxModules)) return;
    if (reg >= CounterReg::Count) return; // a register the modules do not have
    ModuleRecord& rec = gModuleRecord[module];
    if (code == 1) {
        rec.CounterWordHigh[reg] = value;
        return;
    }
    if (code != 2) return;
    // A high word completes the value with the last low word of its register.
    const uint64_t full = (static_cast<uint64_t>(value) << 24) | rec.CounterWordHigh[reg];
    rec.CounterValues[reg] = full;
    if (ReplayOn()) ReplayCounter(module, reg, full);
}

void DecodeCounterWord64(int module, uint64_t word)
{
    const int reg = static_cast<int>((word >> 4) & 15);
    const uint64_t value = word >> 8;
    if (KORV_REPORT_IF(module < 0 || module >= kMaxModules)) return;
    if (reg >= CounterReg::Count) return; // a register the modules do not have
    gModuleRecord[module].CounterValues[reg] = value;
    if (ReplayOn()) ReplayCounter(module, reg, value);
}
