// Interleaved pair sums (ISUM) in time-difference mode. Two neighbouring inputs of a module
// form a pair; two of their events within the pair's distance count, in the pair spectrum,
// the sum of their times less the sum of the reference pair (the reference and its code-9
// partner), in half time units. Pairs per module (input codes; slots by numbering):
//   reference pair  the reference input and code 9    distance IsumMaxDist4
//   pair 1          codes 10 and 11, IsumPairs bit 0  IsumMaxDist1, spectrum IsumSpectrum1
//   pair 2          codes 12 and 13, bit 1            IsumMaxDist2, IsumSpectrum2
//   pair 3          codes 14 and 15, bit 2            IsumMaxDist3, IsumSpectrum3
// The pair state of each reference (RefPairState: 0 open, 1 found, -1 none; RefPairSum) lives
// beside the reference ring, with the same index.
#include "Decode.h"
#include "DecodeHelpers.h"
#include "EvalPlan.h"
#include "FrameSteps.h"
#include "ReportIf.h"
#include "SpectrumMemory.h"
#include "WordFormats.h"

namespace {

constexpr int kPartnerCode = 9;    // the reference partner input
constexpr int kFirstPairCode = 10; // pairs 1..3: codes 10/11, 12/13, 14/15

int32_t PairDistance(int m, int pair)
{
    switch (pair) {
    case 0: return gEval.IsumMaxDist1[m];
    case 1: return gEval.IsumMaxDist2[m];
    default: return gEval.IsumMaxDist3[m];
    }
}

int32_t PairSpectrum(int m, int pair)
{
    const EvalPlan& plan = EvalPlanOf(m);
    switch (pair) {
    case 0: return plan.IsumSpectrum1;
    case 1: return plan.IsumSpectrum2;
    default: return plan.IsumSpectrum3;
    }
}

// Step 5: the pair value p + t - sum (low 32 bits, signed; -1 counts as 0 for pair 1) at its
// channel of the pair spectrum, from the section's first channel; only inside both the
// spectrum's range and its mapped section. No ROI, total or status is counted.
void CountPair(int m, int pair, int64_t p, int64_t t, uint64_t sum)
{
    const int32_t s = PairSpectrum(m, pair);
    if (!IsSpectrum(s)) return;
    uint32_t* counts = SpecCounts(s);
    // Formed modulo 2^64: no signed overflow whatever the times.
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(p) + static_cast<uint64_t>(t) - sum));
    if (pair == 0 && v == -1) v = 0;
    if (!counts || v < 0 || static_cast<uint32_t>(v) >= gSetting[s].range || static_cast<uint64_t>(v) >= gSections.MappedChannels[s])
        return;
    ++counts[v];
}

// Holds the event in its own stop buffer until its partner comes; a full buffer has every
// buffer of the module flushed against the event's time, as the decoder does. 0 when there is
// no buffer to hold it in (the event is then handed back).
int Hold(int m, const InputCodeRow* codes, int code, int64_t t, uint64_t w, SlotCounters nroi, SlotCounters ntot)
{
    const int slot = codes[code].slot;
    if (!gEval.StopBuffer[m][slot] || !(gRun.InputMask[m] & (1u << slot))) return 0;
    const bool veror = codes == kVerorInputCodes;
    const int full = veror ? BufferStopEventA(m, code, w) : BufferStopEvent(m, code, w);
    if (full) {
        if (veror) FlushStopBuffersA(m, static_cast<uint64_t>(t), nroi, ntot);
        else FlushStopBuffers(m, static_cast<uint64_t>(t), nroi, ntot);
    }
    return 1;
}

int PairEvent(const InputCodeRow* codes, int m, uint32_t j, int code, int64_t t, uint64_t w, SlotCounters nroi,
              SlotCounters ntot)
{
    if (KORV_REPORT_IF(m < 0 || m >= kMaxModules || code < 0 || code > 15)) return 0;
    const uint64_t* ring = gEval.RefRing[m];
    const int32_t* state = gEval.RefPairState[m];
    const uint64_t* sums = gEval.RefPairSum[m];
    if (!ring || !state || !sums) return 0; // no pair rings: no pairing
    j &= kSlotCount - 1;
    const uint64_t ref = ring[j];

    // Step 1: the reference pair; the code-9 event itself is histogrammed as usual.
    if (code == kPartnerCode) {
        frame::detail::SettleReferencePair(m, j, t, ref, true);
        return 0;
    }
    // Step 2: the start channel (6, 8) and every other code without a pair.
    if (code < kFirstPairCode) return 0;
    const int pair = (code - kFirstPairCode) >> 1;
    if (!(gEval.IsumPairs[m] & (1u << pair))) return 0;

    // Step 3: the state of the reference pair decides.
    if (state[j] < 0) return 0;
    if (state[j] == 0) return Hold(m, codes, code, t, w, nroi, ntot);

    // Step 4: the partner, the other input of the pair, in its buffer, oldest first.
    const int q = codes[code ^ 1].slot;
    if (!(gRun.InputMask[m] & (1u << q))) return Hold(m, codes, code, t, w, nroi, ntot);
    const uint64_t* buffer = gEval.StopBuffer[m][q];
    if (!buffer) return 0; // no partner buffer: no pairing
    const int64_t d = PairDistance(m, pair);
    const uint32_t count = gEval.StopCount[m][q] < kSlotCount ? gEval.StopCount[m][q] : kSlotCount;
    bool hold = true;
    bool found = false;
    for (uint32_t i = 0; i < count && !found; ++i) {
        const int64_t p = static_cast<int64_t>(buffer[i] >> 5);
        const int64_t apart = static_cast<int64_t>(static_cast<uint64_t>(p) - static_cast<uint64_t>(t));
        if (apart > d) hold = false; // a partner event lies beyond the distance after t
        if (Abs64(apart) <= d) {
            CountPair(m, pair, p, t, sums[j]); // step 5
            found = true;
        }
    }
    if (!found && hold) return Hold(m, codes, code, t, w, nroi, ntot);

    // Step 6: the partner's buffer against the reference, into the partner's slot.
    FlushStopBuffer(m, q, ref, &nroi[q], &ntot[q]);
    return 0;
}

} // namespace

int PairIsumEvent(int module, uint32_t j, int code, int64_t t, uint64_t w, SlotCounters nroi, SlotCounters ntot)
{
    return PairEvent(kKorvInputCodes, module, j, code, t, w, nroi, ntot);
}

int PairIsumEventA(int module, uint32_t j, int code, int64_t t, uint64_t w, SlotCounters nroi, SlotCounters ntot)
{
    return PairEvent(kVerorInputCodes, module, j, code, t, w, nroi, ntot);
}
