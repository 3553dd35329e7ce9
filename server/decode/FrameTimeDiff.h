// Loops B (time differences) and BC (time differences with tags) of the decoder frame
// (DecoderFrame.h), with step R, the recording of a reference, and the backward search of the
// reference ring.
#pragma once

#include <cstdint>

#include "FrameBlock.h"

namespace frame::detail {

// The ring moved on under the block (a preset reached in a flush or a pairing moved the
// module to its next cycle block): the slot views are taken again.
inline void FollowCycle(BlockState& b)
{
    if (gEval.CycleOffset[b.m].load(std::memory_order_relaxed) != b.cycleOffset) ReadSlots(b);
}

// Step R: records a reference at time t and histograms the buffered stop events against it.
template <DecoderTraits R, Numbering N>
void RecordReference(BlockState& b, uint64_t t)
{
    const int m = b.m;
    // The reference pair of the interleaved sums is settled for the entry recorded now.
    if constexpr (R.pairIndex) gEval.RefPairIndex[m] = gEval.RefRingIndex[m] & (kSlotCount - 1);
    if (uint64_t* ring = gEval.RefRing[m]) {
        uint32_t idx = gEval.RefRingIndex[m] & (kSlotCount - 1);
        ring[idx] = t;
        if (++idx == kSlotCount) {
            idx = 0;
            gEval.RefRingBase[m] += kSlotCount;
        }
        gEval.RefRingIndex[m] = idx;
    }
    if (b.slotTime) {
        const uint32_t slot = static_cast<uint32_t>(gEval.RefRingIndex[m] + gEval.RefRingBase[m]) & (kSlotCount - 1);
        b.slotTime[slot] = b.slotTimeShift >= 64 ? 0 : static_cast<uint32_t>(t >> b.slotTimeShift);
    }
    FlushStops<N>(b, t);
    FollowCycle(b);
}

template <Numbering N>
void BufferWord(BlockState& b, int code, uint64_t w, uint64_t t)
{
    if (BufferStop<N>(b.m, code, w)) {
        FlushStops<N>(b, t);
        FollowCycle(b);
    }
}

// Step B3: the latest reference at or before the event.
enum class Search { Found, Beyond, Empty, None, Consumed };
struct SearchResult {
    Search kind;
    bool passedLater; // a reference later than the event was passed over
    int64_t d;        // time difference to the reference found
    int64_t binned;   // d rounded by the slot's shift
};

template <bool Tags>
inline SearchResult FindReference(const BlockState& b, uint64_t t, int32_t shift)
{
    SearchResult r{Search::None, false, 0, 0};
    const uint64_t* ring = gEval.RefRing[b.m];
    if (!ring) return r;
    const uint32_t top = gEval.RefRingIndex[b.m];
    for (uint32_t j = 1; j <= static_cast<uint32_t>(kSlotCount); ++j) {
        const uint64_t ref = ring[(top - j) & (kSlotCount - 1)];
        int64_t d;
        if constexpr (Tags) {
            if (ref == 0) { // an empty entry ends the search
                r.kind = Search::Empty;
                return r;
            }
            d = static_cast<int64_t>(t - ref);
            if (d < 0) {
                r.passedLater = true;
                continue;
            }
        } else {
            if (t < ref) { // an empty entry (0) counts as a reference at time 0
                r.passedLater = true;
                continue;
            }
            d = static_cast<int64_t>(t - ref);
        }
        r.d = d;
        r.binned = RoundShiftI64(d, shift);
        r.kind = r.binned >= b.sweepLength ? Search::Beyond : Search::Found;
        return r;
    }
    return r; // every reference lies after the event: dropped
}

template <Numbering N>
inline bool PairEvent(BlockState& b, uint32_t j, int code, uint64_t t, uint64_t w)
{
    int consumed;
    if constexpr (N == Numbering::Veror) consumed = PairIsumEventA(b.m, j, code, static_cast<int64_t>(t), w, b.nroi, b.ntot);
    else consumed = PairIsumEvent(b.m, j, code, static_cast<int64_t>(t), w, b.nroi, b.ntot);
    FollowCycle(b); // the partner's flush may have reached a preset
    return consumed != 0;
}

// Step B3 of the time-difference decoder in Endless mode: the binned difference decides
// first, so a later reference is noted as passed only when the event lies within half a bin
// before it; with interleaved pairs (`Pairs`) an event within the reference pair's distance
// before a reference is offered to the pairing against it. The VEROR search ends at the start
// of the ring: below entry 0 it takes entry 65535 once, as a later reference passed over, and
// ends there (or at once, when one was passed over already).
template <Numbering N, bool Pairs>
inline SearchResult FindReferenceBinned(BlockState& b, int code, uint64_t t, uint64_t w, int32_t shift)
{
    SearchResult r{Search::None, false, 0, 0};
    const uint64_t* ring = gEval.RefRing[b.m];
    if (!ring) return r;
    const uint32_t top = gEval.RefRingIndex[b.m] & (kSlotCount - 1);
    for (uint32_t j = 1; j <= static_cast<uint32_t>(kSlotCount); ++j) {
        if constexpr (N == Numbering::Veror) {
            if (j > top) { // below the start of the ring
                if (r.passedLater) return r;
                r.passedLater = true;
            }
        }
        const uint32_t idx = (top - j) & (kSlotCount - 1);
        const uint64_t ref = ring[idx];
        const int64_t d = static_cast<int64_t>(t - ref);
        const int64_t binned = RoundShiftI64(d, shift);
        if (binned < 0) continue;
        r.d = d;
        r.binned = binned;
        if (binned >= b.sweepLength) {
            r.kind = Search::Beyond;
            return r;
        }
        if constexpr (Pairs) {
            if (d < -b.isumDist4) { // t < ref - IsumMaxDist4
                r.passedLater = true;
                continue;
            }
            r.kind = PairEvent<N>(b, idx, code, t, w) ? Search::Consumed : Search::Found;
            return r;
        } else {
            if (t < ref) {
                r.passedLater = true;
                continue;
            }
            r.kind = Search::Found;
            return r;
        }
    }
    r.kind = Search::None; // no decision in the whole ring: dropped
    return r;
}

// Loops B (time differences) and BC (time differences with tags). `Pairs`: loop B of a
// decoder with interleaved pairs, and pairs configured for the module.
template <DecoderTraits R, Numbering N, bool Tags, bool Pairs>
void TimeDiffLoop(BlockState& b, const void* words, uint32_t count)
{
    using Word = WordOf<R>;
    constexpr int kTopBit = R.wide ? 63 : 31;
    // Loop BC's own rules: edges as delivered, references by their code alone, no count at
    // difference 0, no pulse pairing, the sequence carrying the first spectrum's ROI sum.
    constexpr bool kTagRules = Tags && !R.bcAsB;
    // Loop B of the time-difference decoder in Endless mode: the starts preset and START words
    // as start events.
    constexpr bool kStartRules = R.diffStarts && !Tags;
    static_assert(!R.diffStarts || !R.startsPresetEnds, "a time-difference loop never ends at the starts preset");
    const int m = b.m;
    const TagPlace tagPlace = TagPlaceOf(b.tagField);
    for (uint32_t n = 0; n < count; ++n) {
        if (!Accepting(m)) break;
        const Word raw = LoadWord<Word>(words, n);
        if (EmptyWord<R>(raw)) continue;
        int code = static_cast<int>(raw & 15);
        uint32_t edge = static_cast<uint32_t>(raw) & kEdge;
        const uint32_t lost = static_cast<uint32_t>(raw >> kTopBit);
        const uint64_t w = raw & (R.wide ? b.timeMask64 : b.timeMask32); // no all-ones rule here
        const int k = b.slotOf[code];
        if (k < 0) {
            if (k == kCounterWord) CounterWord<R>(m, raw);
            continue;
        }
        ++b.nges[k];
        b.nofl[k] += lost;
        const uint64_t t = w >> 5;
        if (code == kStartCode && t == 0) {
            if constexpr (kStartRules) {
                if (b.startsPreset) StartsPreset<R>(b);
            }
            ++b.nstarts;
            if (!b.startEvents) continue;
            // A START that goes on is a start event of the start channel from here on.
            if constexpr (kStartRules && N == Numbering::Korv) code = kStartEventCode;
        }
        const SlotView& v = b.slot[k];
        if constexpr (R.writeFirst && !Tags) {
            if (!v.write) continue;
        }
        const int s = v.spectrum;

        // B1, B2: the reference, and the stop events that wait for the first one.
        if constexpr (!kTagRules) edge ^= v.invert;
        const bool refCode = static_cast<uint32_t>(code) == b.refCode;
        const bool refEdge = refCode && edge == v.refEdge;
        const bool reference = Tags ? refCode : refEdge;        // B2, empty ring entry, B9
        const bool referenceB4 = kTagRules ? refCode : refEdge; // B4
        if (gEval.RefWaiting[m]) {
            if (!reference) {
                BufferWord<N>(b, code, w, t);
                continue;
            }
            gEval.RefWaiting[m] = 0;
            RecordReference<R, N>(b, t);
            if constexpr (Tags) continue;
        }

        // B3, B4.
        SearchResult found;
        if constexpr (R.binnedSearch && !Tags) found = FindReferenceBinned<N, Pairs>(b, code, t, w, v.shift);
        else found = FindReference<Tags>(b, t, v.shift);
        int64_t d = found.d;
        int64_t binned = found.binned;
        if (found.kind == Search::None || found.kind == Search::Consumed) continue;
        if (found.kind == Search::Empty) {
            BufferWord<N>(b, code, w, t);
            if (reference) RecordReference<R, N>(b, t);
            continue;
        }
        if (found.kind == Search::Beyond) {
            if (found.passedLater) {
                if (referenceB4) RecordReference<R, N>(b, t);
                continue;
            }
            if (!referenceB4) {
                BufferWord<N>(b, code, w, t);
                continue;
            }
            RecordReference<R, N>(b, t);
            if constexpr (kTagRules) continue;
            d = 0; // the reference opens its own sweep at difference 0
            binned = 0;
        }

        // B5: edge pairing on the raw difference.
        int32_t width = 0;
        if constexpr (!kTagRules) {
            if (v.pair || v.rows) {
                if (!PairEdges(s, d, edge, &width)) continue;
                uint64_t pulse;
                if (!PulseValue<true>(s, v.pair, width, v.shift, &pulse)) continue;
                binned = static_cast<int64_t>(pulse);
            }
        }

        // B6, B7: range or fold, then the per-sweep collection.
        int32_t c;
        if (!b.fold) {
            if (binned >= v.range) continue;
            c = static_cast<int32_t>(binned);
        } else {
            if (binned >= b.foldLimit) continue;
            c = FoldChannel64(m, binned);
        }
        if (c < 0) continue;
        if (v.collect) {
            const int slot = static_cast<int>((gEval.RefRingIndex[m] + gEval.RefRingBase[m]) & (kSlotCount - 1));
            CollectEvent(b, static_cast<uint16_t>(c), s, slot);
        }

        // B8: ROI and its preset, which ends the sweep (and may end the cycle).
        if (InRoi(v, c)) {
            if (v.roiPreset && RoiPresetReached(m, s, kTagRules ? m : s, v.evpreset, b.nroi[k])) {
                if (b.seqCycles) ReadSlots(b);
                if (!Accepting(m)) break;
            }
            ++b.nroi[k];
        }

        // B9: the count, or a late reference recorded.
        if (c < b.sweepLength) {
            int64_t i = c;
            if constexpr (Tags) {
                // With pulse pairing the tag field is that of the word that closed the pulse.
                const int32_t row = TagIndex(b.tags, TagField<R>(raw, tagPlace));
                if (row >= b.cycles) continue;
                i += int64_t{row} * b.slot[k].range;
            } else {
                i += static_cast<int64_t>(edge >> 4) * v.halfOffset;
                if (v.rows) i += int64_t{width} * b.sweepLength;
            }
            AddCount(b, k, i);
        } else if (reference) {
            RecordReference<R, N>(b, t);
        }
    }
}

} // namespace frame::detail
