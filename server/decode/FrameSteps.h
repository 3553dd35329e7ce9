// Steps of one event that the loops of the decoder frame and the stop-buffer flush
// (AddBufferedEvent) both take: the pairing of a leading and a trailing edge, the place of the
// event in its pulse, and the ROI preset of the time-difference mode. One copy of each, used
// by both.
#pragma once

#include <atomic>
#include <cstdint>

#include "Decode.h"
#include "DecodeHelpers.h"
#include "Evaluation.h"

namespace frame::detail {

inline constexpr uint32_t kEdge = 0x10; // bit 4 of every word: 0 rising, 0x10 falling

inline bool Accepting(int m)
{
    return gEval.AcceptEvents[m].load(std::memory_order_relaxed) != 0;
}

// A preset was reached: the stop is recorded and carried out after the block.
inline void PresetReached(int m)
{
    RequestPresetStop(m);
}

// Edge pairing of spectrum s on a time value (or time difference): a leading edge (0) waits
// for its trailing edge (0x10); a newer leading edge replaces the older one. True when a
// trailing edge completes a pulse of width >= 0 (the low 32 bits of both values).
inline bool PairEdges(int s, int64_t value, uint32_t edge, int32_t* width)
{
    if (!gEval.LeadPending[s]) {
        if (edge == 0) {
            gEval.LeadTime[s] = value;
            gEval.LeadPending[s] = 1;
        }
        return false;
    }
    if (edge == 0) {
        gEval.LeadTime[s] = value;
        return false;
    }
    gEval.LeadPending[s] = 0;
    *width = static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(gEval.LeadTime[s]));
    return *width >= 0;
}

// Where in a pulse of `width` (0..PairMaxWidth) the event sits: PairFactor x width + 0.5,
// truncated to a signed 32-bit value (held inside that range; NaN gives 0).
inline int32_t PulseOffset(int s, int32_t width)
{
    const double p = gEval.PairFactor[s] * static_cast<double>(width) + 0.5;
    if (!(p > -2147483648.0)) return p != p ? 0 : INT32_MIN;
    if (p >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(p);
}

// The binned value of a pulse that a trailing edge has just closed (PairEdges): the time (or
// difference) of its leading edge, moved by the pulse offset when the spectrum pairs pulses
// (`pair`); false for a pulse wider than PairMaxWidth. Times are binned unsigned, differences
// (`Signed`) arithmetically.
template <bool Signed>
inline bool PulseValue(int s, bool pair, int32_t width, int32_t shift, uint64_t* binned)
{
    int64_t value = gEval.LeadTime[s];
    if (pair) {
        if (width > gEval.PairMaxWidth[s]) return false;
        value += PulseOffset(s, width);
    }
    if constexpr (Signed) *binned = static_cast<uint64_t>(RoundShiftI64(value, shift));
    else *binned = RoundShiftU64(static_cast<uint64_t>(value), shift);
    return true;
}

// The ROI preset of spectrum s in time-difference mode, tested before the event in the ROI is
// counted in `nroi` (the block's ROI count of its slot). When the preset is reached, the count
// goes into the spectrum's ROI sum and starts anew, the module waits for a reference again,
// and either the sequential cycles step on (the ROI sum of spectrum `carried` carried into the
// sequence's sum) or the module's stop becomes due. True when it was reached.
inline bool RoiPresetReached(int m, int s, int carried, double evpreset, uint32_t& nroi)
{
    if (evpreset > StatusGet(gStatus[s].roisum) + nroi) return false;
    StatusAdd(gStatus[s].roisum, nroi);
    nroi = 0;
    gEval.RefWaiting[m] = 1;
    if (gEval.SeqCycles[m]) {
        std::atomic<double>& carry = gRun.SequenceSum[m];
        carry.store(carry.load(std::memory_order_relaxed) + StatusGet(gStatus[carried].roisum), std::memory_order_relaxed);
        StatusPut(gStatus[carried].roisum, 0);
        NextSequentialCycle(m);
    } else {
        PresetReached(m);
    }
    return true;
}

// The reference pair of the interleaved sums: an event of the reference partner input (code 9)
// at time tp decides the pair state of the reference at ring index `idx` (time `ref`) while
// it is still open: within IsumMaxDist4 the pair is found (the sum of both times kept), more
// than that after the reference there is none. Whenever a pair is found, and also when none
// is found if `missOpensNext`, the entry that the next reference takes starts open.
inline void SettleReferencePair(int m, uint32_t idx, int64_t tp, uint64_t ref, bool missOpensNext)
{
    int32_t* state = gEval.RefPairState[m];
    uint64_t* sum = gEval.RefPairSum[m];
    if (!state || !sum) return;
    idx &= kSlotCount - 1;
    if (state[idx] != 0) return;
    const uint32_t next = gEval.RefRingIndex[m] & (kSlotCount - 1);
    const int64_t diff = static_cast<int64_t>(static_cast<uint64_t>(tp) - ref);
    const int64_t maxDist = gEval.IsumMaxDist4[m];
    if (Abs64(diff) <= maxDist) {
        sum[idx] = static_cast<uint64_t>(tp) + ref;
        state[idx] = 1;
        state[next] = 0;
    } else if (diff > maxDist) {
        state[idx] = -1;
        if (missOpensNext) state[next] = 0;
    }
}

} // namespace frame::detail
