// Stop buffers of the time-difference mode. The words of a module's inputs do not arrive in
// strict time order, so a stop event can arrive before the reference it belongs to: it waits
// in the buffer of its input slot and is histogrammed against the next reference recorded.
// Buffer j holds the masked words (word & WordMask) of input slot j in arrival order.
#include <cstring>

#include "Decode.h"
#include "DecodeHelpers.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "WordFormats.h"

namespace {

constexpr uint32_t kEdgeBit = 0x10;
constexpr uint32_t kRingMask = kSlotCount - 1;

int StoreStopWord(int m, const InputCodeRow* codes, int code, uint64_t word)
{
    if (m < 0 || m >= kMaxModules || code < 0 || code > 15) return 0;
    const InputCodeRow& row = codes[code];
    if (row.kind != CodeKind::Event) return 0;
    uint64_t* buffer = gEval.StopBuffer[m][row.slot];
    if (!buffer) return 0;
    uint32_t& count = gEval.StopCount[m][row.slot];
    // A caller that missed the full report must not make us write past the buffer.
    if (count >= kSlotCount) return 1;
    buffer[count++] = word;
    return count == kSlotCount ? 1 : 0;
}

// The reference-pair settlement of the interleaved sums: a word p of the reference partner
// input, offered before it is histogrammed, decides the pair state of the pending reference
// while that state is still open.
void SettleReferencePair(int m, uint64_t p, uint64_t ref)
{
    int32_t* state = gEval.RefPairState[m];
    uint64_t* sum = gEval.RefPairSum[m];
    if (!state || !sum) return;
    const uint32_t idx = gEval.RefPairIndex[m] & kRingMask;
    if (state[idx] != 0) return;
    const uint64_t tp = p >> 5;
    const int64_t diff = static_cast<int64_t>(tp - ref);
    const int64_t maxDist = gEval.IsumMaxDist4[m];
    if (Abs64(diff) <= maxDist) {
        sum[idx] = tp + ref;
        state[idx] = 1;
        // The reference to be recorded next starts undecided.
        state[gEval.RefRingIndex[m] & kRingMask] = 0;
    } else if (diff > maxDist) {
        state[idx] = -1;
    }
}

void FlushAll(int m, int settleSlot, uint64_t ref, SlotCounters nroi, SlotCounters ntot)
{
    if (m < 0 || m >= kMaxModules) return;
    for (int j = 0; j < kMaxInputs; ++j) {
        if (!(gRun.InputMask[m] & (1u << j))) continue;
        uint64_t* buffer = gEval.StopBuffer[m][j];
        const int s = SlotSpectrum(m, j);
        if (buffer && s >= 0) {
            const uint32_t count = gEval.StopCount[m][j] < kSlotCount ? gEval.StopCount[m][j] : kSlotCount;
            for (uint32_t i = 0; i < count; ++i) {
                if (j == settleSlot && gEval.IsumPairs[m]) SettleReferencePair(m, buffer[i], ref);
                if (AddBufferedEvent(m, s, buffer[i], ref, &nroi[j], &ntot[j])) break;
            }
        }
        // The word beyond the sweep and every word after it are dropped with the rest.
        gEval.StopCount[m][j] = 0;
    }
}

} // namespace

int BufferStopEvent(int module, int code, uint64_t word)
{
    return StoreStopWord(module, kKorvInputCodes, code, word);
}

int BufferStopEventA(int module, int code, uint64_t word)
{
    return StoreStopWord(module, kVerorInputCodes, code, word);
}

int AddBufferedEvent(int m, int s, uint64_t w, uint64_t ref, uint32_t* nroi, uint32_t* ntot)
{
    if (m < 0 || m >= kMaxModules || s < 0 || s >= kInputSpectra) return 0;
    uint32_t edge = static_cast<uint32_t>(w) & kEdgeBit;
    const uint64_t t = w >> 5;
    if (gEval.InvertEdge[s]) edge ^= kEdgeBit;

    // The difference to the reference, or the pulse made of a leading and a trailing edge.
    int64_t d;
    int64_t width = 0;
    const int64_t diff = static_cast<int64_t>(t - ref);
    if (!gEval.PairMode[s] && !gEval.WidthRows[s]) {
        d = diff;
    } else {
        if (!gEval.LeadPending[s]) {
            if (edge == 0) {
                gEval.LeadTime[s] = diff;
                gEval.LeadPending[s] = 1;
            }
            return 0;
        }
        if (edge == 0) {
            gEval.LeadTime[s] = diff; // a newer leading edge replaces the older
            return 0;
        }
        gEval.LeadPending[s] = 0;
        width = static_cast<int32_t>(static_cast<uint32_t>(diff) - static_cast<uint32_t>(gEval.LeadTime[s]));
        if (width < 0) return 0;
        if (gEval.PairMode[s]) {
            if (width > gEval.PairMaxWidth[s]) return 0;
            d = gEval.LeadTime[s] + static_cast<int64_t>(gEval.PairFactor[s] * static_cast<double>(width) + 0.5);
        } else {
            d = gEval.LeadTime[s];
        }
    }
    if (d == -1) d = 0;
    if (d < 0) return 0; // before the reference

    int64_t c = static_cast<int32_t>(gEval.BinShift[s] ? RoundShiftI64(d, gEval.BinShift[s]) : d);
    if (gEval.FoldOn[m]) {
        if (c >= static_cast<int32_t>(gEval.FoldLimit32[m])) return 1;
        c = FoldChannel32(m, static_cast<int32_t>(c));
    }
    const int64_t sweep = gSetting[m].range; // L: the sweep of one reference
    if (c < 0 || c >= sweep) return 1;
    if (gEval.EdgeHalves[s] && edge == kEdgeBit) c += sweep;
    if (gEval.WidthRows[s]) c += width * sweep;

    // The ROI is tested after the splits.
    const SettingData& spec = gSetting[s];
    if (spec.roimin <= c && c < spec.roimax) {
        if (gEval.RoiPresetOn[s].load(std::memory_order_relaxed)) {
            if (spec.evpreset <= gStatus[s].roisum + *nroi) {
                gStatus[s].roisum += *nroi;
                *nroi = 0;
                gEval.RefWaiting[m] = 1;
                if (gEval.SeqCycles[m]) {
                    const double sum = gStatus[s].roisum;
                    gRun.SequenceSum[m].store(gRun.SequenceSum[m].load(std::memory_order_relaxed) + sum,
                                              std::memory_order_relaxed);
                    gStatus[s].roisum = 0;
                    NextSequentialCycle(m);
                } else {
                    RequestPresetStop(m); // carried out by the decoder after its block
                }
            }
            if (!gEval.AcceptEvents[m].load(std::memory_order_relaxed)) return 0;
        }
        ++*nroi;
    }
    // WritePtr may stand at a later cycle block: the channel is checked from there.
    if (ChannelInSection(s, c)) {
        ++gEval.WritePtr[s][c];
        ++*ntot;
    }
    return 0;
}

void FlushStopBuffers(int module, uint64_t ref, SlotCounters nroi, SlotCounters ntot)
{
    // Input code 9, the reference partner, is slot 0 in KORV/DUZIR1 numbering.
    FlushAll(module, kKorvInputCodes[9].slot, ref, nroi, ntot);
}

void FlushStopBuffersA(int module, uint64_t ref, SlotCounters nroi, SlotCounters ntot)
{
    FlushAll(module, kVerorInputCodes[9].slot, ref, nroi, ntot);
}

void FlushStopBuffer(int m, int j, uint64_t ref, uint32_t* nroi, uint32_t* ntot)
{
    if (m < 0 || m >= kMaxModules || j < 0 || j >= kMaxInputs) return;
    uint64_t* buffer = gEval.StopBuffer[m][j];
    const int s = SlotSpectrum(m, j);
    if (!buffer || s < 0) return;
    const uint32_t count = gEval.StopCount[m][j] < kSlotCount ? gEval.StopCount[m][j] : kSlotCount;
    for (uint32_t i = 0; i < count; ++i) {
        if (AddBufferedEvent(m, s, buffer[i], ref, nroi, ntot)) {
            // The words from the one beyond the sweep on wait for the next reference.
            std::memmove(buffer, buffer + i, (count - i) * sizeof(uint64_t));
            gEval.StopCount[m][j] = count - i;
            return;
        }
    }
    gEval.StopCount[m][j] = 0;
}

void FlushStopBuffer2(int m, uint64_t ref, uint32_t* nroi, uint32_t* ntot) { FlushStopBuffer(m, 1, ref, nroi, ntot); }
void FlushStopBuffer3(int m, uint64_t ref, uint32_t* nroi, uint32_t* ntot) { FlushStopBuffer(m, 2, ref, nroi, ntot); }
void FlushStopBuffer4(int m, uint64_t ref, uint32_t* nroi, uint32_t* ntot) { FlushStopBuffer(m, 3, ref, nroi, ntot); }
void FlushStopBuffer5(int m, uint64_t ref, uint32_t* nroi, uint32_t* ntot) { FlushStopBuffer(m, 4, ref, nroi, ntot); }
void FlushStopBuffer6(int m, uint64_t ref, uint32_t* nroi, uint32_t* ntot) { FlushStopBuffer(m, 5, ref, nroi, ntot); }
void FlushStopBuffer7(int m, uint64_t ref, uint32_t* nroi, uint32_t* ntot) { FlushStopBuffer(m, 6, ref, nroi, ntot); }
void FlushStopBufferA3(int m, uint64_t ref, uint32_t* nroi, uint32_t* ntot) { FlushStopBuffer(m, 2, ref, nroi, ntot); }
void FlushStopBufferA4(int m, uint64_t ref, uint32_t* nroi, uint32_t* ntot) { FlushStopBuffer(m, 3, ref, nroi, ntot); }
void FlushStopBufferA5(int m, uint64_t ref, uint32_t* nroi, uint32_t* ntot) { FlushStopBuffer(m, 4, ref, nroi, ntot); }
void FlushStopBufferA6(int m, uint64_t ref, uint32_t* nroi, uint32_t* ntot) { FlushStopBuffer(m, 5, ref, nroi, ntot); }
void FlushStopBufferA7(int m, uint64_t ref, uint32_t* nroi, uint32_t* ntot) { FlushStopBuffer(m, 6, ref, nroi, ntot); }
void FlushStopBufferA8(int m, uint64_t ref, uint32_t* nroi, uint32_t* ntot) { FlushStopBuffer(m, 7, ref, nroi, ntot); }
