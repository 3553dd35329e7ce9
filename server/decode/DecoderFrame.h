// The frame of the event decoders. A block of a module's event words is walked by one of four
// loops, chosen once per block: A plain, C tags, B time differences, BC time differences with
// tags. Every loop takes a word in the same way (skip empty words, take code, edge and
// data_lost from the word as read, mask the time, dispatch the input code to an input slot,
// count START words); what it then does with the event is its own. Statistics are counted in
// block counters and added to the status records once, after the loop (CloseBlock).
//
// The parts: the block state and word intake (FrameBlock.h), the steps of one event that the
// stop-buffer flush shares (FrameSteps.h), loops A and C (FramePlain.h) and their batched form
// (FrameBatch.h), loops B and BC with step R (FrameTimeDiff.h); loops B, C and D of the formats
// with sweep counter (FrameSweepLoops.h). The loops are templates over a row of DecoderTraits
// and the input numbering; the named decoders are their instantiations (EvalTime26.cpp, ...).
#pragma once

#include <cstdint>

#include "EvalPlan.h"
#include "FrameBatch.h"
#include "FrameBlock.h"
#include "FramePlain.h"
#include "FrameSweepBatch.h"
#include "FrameSweepLoops.h"
#include "FrameTimeDiff.h"
#include "ReportIf.h"

namespace frame {

namespace detail {

template <DecoderTraits R, Numbering N, bool Tags, bool Endless>
void PlainLoops(BlockState& b, const void* words, uint32_t count)
{
    if (BatchedPlainLoop<R, N, Tags, Endless>(b, words, count)) return;
    WordByWordLoop<R, N, Tags, Endless>(b, words, count);
}

template <DecoderTraits R, Numbering N, bool Tags>
void PlainLoopsOf(BlockState& b, const void* words, uint32_t count)
{
    if constexpr (R.endless) {
        if (b.endless) return PlainLoops<R, N, Tags, true>(b, words, count);
    }
    PlainLoops<R, N, Tags, false>(b, words, count);
}

template <DecoderTraits R, Numbering N>
void TimeDiffLoops(BlockState& b, bool tags, const void* words, uint32_t count)
{
    if (tags) return TimeDiffLoop<R, N, true, false>(b, words, count);
    // Only loop B pairs, and only when pairs are configured: no test per reference otherwise.
    if constexpr (R.binnedSearch) {
        if (b.pairs) return TimeDiffLoop<R, N, false, true>(b, words, count);
    }
    TimeDiffLoop<R, N, false, false>(b, words, count);
}

// The loops of a block of a format with sweep counter, chosen once for the block: software
// sequential cycles (loop D), else in the tag formats tag bits (loop C), else time
// differences (loop B), else the plain loop A.
template <DecoderTraits R, Numbering N>
void SweepLoops(BlockState& b, const void* words, uint32_t count)
{
    const int m = b.m;
    if (gRun.PresetScaled[m]) {
        if (BatchedSweepLoop<R, N, SweepLoop::Cycles>(b, words, count)) return;
        return SweepCycleLoop<R, N, CycleLoop::Software>(b, words, count);
    }
    if constexpr (R.tags.bits != 0) {
        if (gTav[m].sweepmode & SweepMode::TagBits) {
            if (BatchedSweepLoop<R, N, SweepLoop::Tags>(b, words, count)) return;
            return SweepCycleLoop<R, N, CycleLoop::Tags>(b, words, count);
        }
    }
    if (gEval.TimeDiffMode[m]) {
        if (b.fast) {
            CountFastBlock(FastPath::SweepDiff, 0);
            return SweepTimeDiffFastLoop<R, N>(b, words, count);
        }
        return SweepTimeDiffLoop<R, N>(b, words, count);
    }
    if (BatchedSweepLoop<R, N, SweepLoop::Plain>(b, words, count)) return;
    WordByWordLoop<R, N, false, false>(b, words, count);
}

} // namespace detail

// One block: the loop chosen from the module's mode, then the end of the block.
template <DecoderTraits R, Numbering N>
void DecodeBlock(int m, const void* words, uint32_t count)
{
    using namespace detail;
    if (KORV_REPORT_IF(m < 0 || m >= kMaxModules)) return;
    if (!words) count = 0;
    // One plan for the whole block, whatever a start of another system publishes meanwhile.
    const EvalPlanPin plan(m);
    BlockState b;
    OpenBlock(b, m,
              {N == Numbering::Veror ? kVerorInputCodes : kKorvInputCodes, N == Numbering::Veror, R.counterHigh, R.code,
               R.tags, R.speedTags, R.endless, R.sweeps.bits != 0, R.sField.bits != 0});
    if constexpr (R.sweeps.bits != 0) {
        SweepLoops<R, N>(b, words, count);
    } else {
        const uint32_t sweepmode = gTav[m].sweepmode;
        bool tags = false;
        bool diff = false;
        if constexpr (R.tags.bits != 0) tags = (sweepmode & SweepMode::TagBits) != 0;
        if constexpr (R.timeDiff) diff = gEval.TimeDiffMode[m] != 0;
        if (diff) {
            if constexpr (R.timeDiff) TimeDiffLoops<R, N>(b, tags, words, count);
        } else if constexpr (!R.diffOnly) {
            if (tags) {
                if constexpr (R.tags.bits != 0) PlainLoopsOf<R, N, true>(b, words, count);
            } else {
                PlainLoopsOf<R, N, false>(b, words, count);
            }
        }
    }
    CloseBlock(b);
}

} // namespace frame
