// Stop buffers of the time-difference mode. The words of a module's inputs do not arrive in
// strict time order, so a stop event can arrive before the reference it belongs to: it waits
// in the buffer of its input slot and is histogrammed against the next reference recorded.
// Buffer j holds the masked words (word & WordMask) of input slot j in arrival order.
#include <cstring>

#include "Decode.h"
#include "DecodeHelpers.h"
#include "FrameSteps.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "ReportIf.h"
#include "WordFormats.h"

namespace {


int StoreStopWord(int m, const InputCodeRow* codes, int code, uint64_t word)
{
    if (KORV_REPORT_IF(m < 0 || m >= kMaxModules || code < 0 || code > 15)) return 0;
    const InputCodeRow& row = codes[code];
    if (row.kind != CodeKind::Event) return 0;
    // Only an enabled input keeps words: the buffer of a disabled one is never flushed, and a
    // START word with a time (which no enable bit stops) would fill it for good.
    if (!(gRun.InputMask[m] & (1u << row.slot))) return 0;
    uint64_t* buffer = gEval.StopBuffer[m][row.slot];
    if (!buffer) return 0;
    uint32_t& count = gEval.StopCount[m][row.slot];
    // A caller that missed the full report must not make us write past the buffer.
    if (count >= kSlotCount) return 1;
    buffer[count++] = word;
    return count == kSlotCount ? 1 : 0;
}

void FlushAll(int m, int settleSlot, uint64_t ref, SlotCounters nroi, SlotCounters ntot)
{
    if (KORV_REPORT_IF(m < 0 || m >= kMaxModules)) return;
    for (int j = 0; j < kMaxInputs; ++j) {
        if (!(gRun.InputMask[m] & (1u << j))) continue;
        uint64_t* buffer = gEval.StopBuffer[m][j];
        const int s = SlotSpectrum(m, j);
        if (buffer && s >= 0) {
            const uint32_t count = gEval.StopCount[m][j] < kSlotCount ? gEval.StopCount[m][j] : kSlotCount;
            for (uint32_t i = 0; i < count; ++i) {
                if (j == settleSlot && gEval.IsumPairs[m]) {
                    frame::detail::SettleReferencePair(m, gEval.RefPairIndex[m], static_cast<int64_t>(buffer[i] >> 5),
                                                       ref, false);
                }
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
    using namespace frame::detail;
    if (KORV_REPORT_IF(m < 0 || m >= kMaxModules || s < 0 || s >= kInputSpectra)) return 0;
    uint32_t edge = static_cast<uint32_t>(w) & kEdge;
    const uint64_t t = w >> 5;
    if (gEval.InvertEdge[s]) edge ^= kEdge;

    // The difference to the reference, or the pulse made of a leading and a trailing edge.
    int64_t d = static_cast<int64_t>(t - ref);
    int32_t width = 0;
    if (gEval.PairMode[s] || gEval.WidthRows[s]) {
        if (!PairEdges(s, d, edge, &width)) return 0;
        if (gEval.PairMode[s]) {
            if (width > gEval.PairMaxWidth[s]) return 0;
            d = gEval.LeadTime[s] + PulseOffset(s, width);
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
    if (gEval.EdgeHalves[s] && edge == kEdge) c += sweep;
    if (gEval.WidthRows[s]) c += int64_t{width} * sweep;

    // The ROI is tested after the splits.
    const SettingData& spec = gSetting[s];
    if (spec.roimin <= c && c < spec.roimax) {
        if (gEval.RoiPresetOn[s].load(std::memory_order_relaxed)) {
            RoiPresetReached(m, s, s, spec.evpreset, *nroi);
            if (!Accepting(m)) return 0;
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
    if (KORV_REPORT_IF(m < 0 || m >= kMaxModules || j < 0 || j >= kMaxInputs)) return;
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
