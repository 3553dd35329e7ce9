// The sweep steps of the decoders of the formats with sweep counter, the same in every loop:
// the raw sweep counter of an event unwrapped into a 64-bit sweep number of its input
// spectrum, the replay window of a replayed list file, and the S value that a start word
// leaves for its sweep.
//
// The unwrap state of each input spectrum (SweepEpoch, LastRawSweep, Sweep, SweepHigh) lives
// in the evaluation state from block to block; an erase of a spectrum clears it from the
// user-interface thread while the module runs, so it is read afresh for every word. So is the
// replay setting, which the user-interface thread owns.
#pragma once

#include <atomic>
#include <cstdint>

#include "DecodeHelpers.h"
#include "DecoderTraits.h"
#include "FrameSteps.h"

// Simple unwrap: every decrease of the raw value r (unsigned) against the spectrum's previous
// raw value adds one period P to the spectrum's epoch; the sweep number is r + epoch. A raw
// value that goes backwards thus shifts the sweep numbers by a period until the next reset.
inline uint64_t UnwrapSweepSimple(int s, uint32_t r, uint64_t period)
{
    uint64_t epoch = gEval.SweepEpoch[s].load(std::memory_order_relaxed);
    if (r < gEval.LastRawSweep[s].load(std::memory_order_relaxed)) {
        epoch += period;
        gEval.SweepEpoch[s].store(epoch, std::memory_order_relaxed);
    }
    return r + epoch;
}

// Unwrap with hysteresis: a wrap counts when the counter comes from its last quarter
// (at least 3P/4) into its first (below P/4); until it leaves the first quarter, a late word
// of the last quarter takes the period back (the epoch held at 0). A late word after that reads
// one period high.
inline uint64_t UnwrapSweepHysteresis(int s, uint32_t r, uint64_t period)
{
    const uint64_t quarter = period / 4;
    const uint64_t last = period - quarter;
    uint64_t epoch = gEval.SweepEpoch[s].load(std::memory_order_relaxed);
    if (!gEval.SweepHigh[s]) {
        if (r < quarter && gEval.LastRawSweep[s].load(std::memory_order_relaxed) >= last) {
            gEval.SweepHigh[s] = 1;
            epoch += period;
            gEval.SweepEpoch[s].store(epoch, std::memory_order_relaxed);
        }
    } else if (r >= last) {
        gEval.SweepHigh[s] = 0;
        epoch -= period;
        if (static_cast<int64_t>(epoch) < 0) epoch = 0;
        gEval.SweepEpoch[s].store(epoch, std::memory_order_relaxed);
    } else if (r >= quarter) {
        gEval.SweepHigh[s] = 0;
    }
    return r + epoch;
}

namespace frame::detail {

// The sweep number of an event of spectrum s from its raw word: unwrapped, kept as the
// spectrum's current sweep and last raw value. `ClearLead` (loops A and B): a raw value other
// than the spectrum's previous one drops its waiting leading edge (`pairs`: the spectrum pairs
// edges at all; no other one has a leading edge waiting).
template <DecoderTraits R, bool ClearLead, typename Word>
inline uint64_t SweepNumber(int s, Word raw, bool pairs)
{
    const uint32_t r = static_cast<uint32_t>(R.sweeps.Get(raw));
    constexpr uint64_t kPeriod = uint64_t{1} << R.sweeps.bits;
    uint64_t sweep;
    if constexpr (R.unwrap == Unwrap::Hysteresis) sweep = UnwrapSweepHysteresis(s, r, kPeriod);
    else sweep = UnwrapSweepSimple(s, r, kPeriod);
    if constexpr (ClearLead) {
        if (pairs && r != gEval.LastRawSweep[s].load(std::memory_order_relaxed)) gEval.LeadPending[s] = 0;
    }
    gEval.LastRawSweep[s].store(r, std::memory_order_relaxed);
    gEval.Sweep[s].store(sweep, std::memory_order_relaxed);
    return sweep;
}

// The replay window: while a list file is replayed with a range of start numbers, an event
// whose sweep number (as a signed value) lies outside [range start, range end] is skipped; the
// time-difference loop (`TimeDiff`) leaves out the range start itself. Read for every word.
template <bool TimeDiff>
inline bool OutsideReplayWindow(uint64_t sweep)
{
    if (!ReplayOn()) return false;
    if (std::atomic_ref<int32_t>(gReplay.rangemode).load(std::memory_order_relaxed) == 0) return false;
    const double x = static_cast<double>(static_cast<int64_t>(sweep));
    const double first = std::atomic_ref<double>(gReplay.rangestart).load(std::memory_order_relaxed);
    const double end = std::atomic_ref<double>(gReplay.rangeend).load(std::memory_order_relaxed);
    if (TimeDiff ? first >= x : first > x) return true;
    return x > end;
}

// The S value of a word (formats with an S field): the whole field, S1 and S2 together.
template <DecoderTraits R, typename Word>
inline uint32_t SValue(Word raw)
{
    return static_cast<uint32_t>(R.sField.Get(raw));
}

// The armed starts preset of the sweep-counter formats: the sweep number beyond its limit.
// The limit (like StartPresetOn) is read for every word: a halt changes it from the
// user-interface thread, an ROI preset reached lowers it here.
inline bool BeyondStartsLimit(int m, uint64_t sweep)
{
    return static_cast<double>(sweep) > gRun.StartsLimit[m].load(std::memory_order_relaxed);
}

// The ROI preset of loops A and C reached by an event of sweep `sweep`: disarmed, its limit
// raised by a step, and the starts preset lowered to this sweep and armed, so that the events
// of later sweeps are dropped; the module's stop becomes due.
inline void RoiPresetFires(int m, int s, double evpreset, uint64_t sweep)
{
    gEval.RoiPresetOn[s].store(0, std::memory_order_relaxed);
    gEval.RoiPresetLimit[s] += evpreset;
    const double x = static_cast<double>(sweep);
    std::atomic<double>& limit = gRun.StartsLimit[m];
    if (!gEval.StartPresetOn[m].load(std::memory_order_relaxed) || x < limit.load(std::memory_order_relaxed))
        limit.store(x, std::memory_order_relaxed);
    gEval.StartPresetOn[m].store(1, std::memory_order_relaxed);
    PresetReached(m);
}

} // namespace frame::detail
