// Loops B (time differences), C (tags) and D (software sequential cycles) of the decoders of the
// formats with sweep counter. They take a word as the plain loop does (FramePlain.h: the same
// empty-word, all-ones and mask rules, the same input slots, the sweep steps of FrameSweep.h)
// and differ in what they do with the event; every count goes through AddCount, inside the
// room from the slot's write position to the end of its mapped section.
#pragma once

#include <cmath>
#include <cstdint>

#include "FrameBlock.h"
#include "FramePlain.h"
#include "FrameSweep.h"
#include "FrameTimeDiff.h"

namespace frame::detail {

// The word of a sweep-counter format taken apart: the masked time word (all ones read as 0) and
// what the loops read from the word as delivered.
template <DecoderTraits R>
struct SweepWord {
    WordOf<R> raw;
    uint64_t w;     // the masked time word: the low 32 bits (TimeMask) or the whole word (TimeMask64)
    uint64_t t;     // the time field's value
    int code;
    uint32_t edge;  // 0 or 0x10, as delivered
    uint32_t lost;  // data_lost, 0 or 1
    uint32_t start; // a start word: code 6 with time 0
};

template <DecoderTraits R>
inline SweepWord<R> TakeSweepWord(WordOf<R> raw, WordOf<R> mask)
{
    using Word = WordOf<R>;
    constexpr int kTopBit = R.wide ? 63 : 31;
    constexpr Word T = static_cast<Word>(R.timeField);
    SweepWord<R> x;
    x.raw = raw;
    x.w = static_cast<uint64_t>(((raw & T) == T ? 0 : raw) & mask);
    x.t = x.w >> 5;
    x.code = static_cast<int>(raw & 15);
    x.edge = static_cast<uint32_t>(raw) & kEdge;
    x.lost = static_cast<uint32_t>(raw >> kTopBit);
    x.start = static_cast<uint32_t>(x.code == kStartCode) & static_cast<uint32_t>(x.t == 0);
    return x;
}

// The binned time of an event of loops C and D after the first channel, or of its pulse when the
// slot pairs edges (`pairs`; `cftOnly`: only pulse pairs, as in loop D). False when the event
// ends here (the leading edge of a pulse, a pulse too wide or negative).
template <DecoderTraits R>
inline bool BinnedTime(const SlotView& v, int s, uint64_t t, uint64_t offset64, uint32_t offset32, uint32_t edge,
                       bool pairs, uint64_t* value)
{
    uint64_t time;
    if constexpr (R.time32) time = static_cast<uint32_t>(static_cast<uint32_t>(t) - offset32);
    else time = t - offset64;
    if (!pairs) {
        if constexpr (R.time32) *value = RoundShiftU32(static_cast<uint32_t>(time), v.shift);
        else *value = RoundShiftU64(time, v.shift);
        return true;
    }
    int32_t width = 0;
    return PairEdges(s, static_cast<int64_t>(time), edge, &width) && PulseValue<false>(s, v.pair, width, v.shift, value);
}

// The channel of a binned value in loops C and D: folded in periods mode, else the value below
// the spectrum's range (no range test in the 32-bit format: the count alone keeps it out).
// -1 when the event ends here.
template <DecoderTraits R>
inline int32_t ChannelOf(const BlockState& b, const SlotView& v, uint64_t value)
{
    if constexpr (R.fold32) {
        if (value > 0x7FFFFFFF) return -1;
        int32_t c = static_cast<int32_t>(value);
        if (b.fold) {
            if (c >= b.foldLimit32) return -1;
            c = FoldChannel32(b.m, c);
        }
        return c;
    } else {
        if (b.fold) {
            if (static_cast<int64_t>(value) >= b.foldLimit) return -1;
            return FoldChannel64(b.m, static_cast<int64_t>(value));
        }
        return value < v.placeLimit ? static_cast<int32_t>(value) : -1;
    }
}

enum class CycleLoop { Tags, Software };

// The block of a software sequential cycle for an event of sweep `sweep`: step =
// trunc((sweep - 1) / swpreset), sequence = step / cycles, block = step % cycles. -1 when the
// event is dropped: its sequence at or beyond `sequences`, or no valid step. The step is taken in
// 64 bits: a sweep number of 0 (the unwrap starts again from the raw counter after an erase or
// a continue), a swpreset that is not a positive finite number, a quotient beyond 32 bits or
// cycles below 1 give no block.
struct CycleRule {
    double swpreset;
    int32_t cycles;
    int32_t sequences;
    bool valid;
};
inline CycleRule CycleRuleOf(int m)
{
    const TAVSetting& tav = gTav[m];
    const double p = tav.swpreset;
    return {p, tav.cycles, tav.sequences, std::isfinite(p) && p > 0.0 && tav.cycles >= 1};
}
inline int32_t CycleBlock(const CycleRule& rule, uint64_t sweep)
{
    if (!rule.valid) return -1;
    const double q = std::trunc(static_cast<double>(static_cast<int64_t>(sweep - 1)) / rule.swpreset);
    if (!(q >= 0.0 && q <= 2147483647.0)) return -1;
    const int32_t step = static_cast<int32_t>(q);
    const int32_t sequence = step / rule.cycles;
    if (sequence >= rule.sequences) return -1;
    return step - sequence * rule.cycles;
}

// Loop D's cycle block of a sweep, computed again only when the sweep number changes.
struct CycleCache {
    uint64_t sweep = 0;
    int32_t block = 0;
    bool known = false;
    int32_t Block(const CycleRule& rule, uint64_t s)
    {
        if (!known || s != sweep) {
            sweep = s;
            block = CycleBlock(rule, s);
            known = true;
        }
        return block;
    }
};

// Loops C (tags, in the tag formats while the module records tag bits) and D (software
// sequential cycles). Neither tests AcceptEvents, and neither drops a waiting leading edge on a
// new sweep: a pulse pairs across sweeps.
template <DecoderTraits R, Numbering N, CycleLoop Kind>
void SweepCycleLoop(BlockState& b, const void* words, uint32_t count)
{
    using Word = WordOf<R>;
    constexpr bool kTags = Kind == CycleLoop::Tags;
    constexpr bool kLostCounted = R.lostAt == LostAt::Counted; // 0x9: with nges
    // The 32-bit format takes its start word in loop D before the unwrap (the KORV twin even
    // before its data_lost count).
    constexpr bool kEarlyStart = !kTags && R.startAfterPreset;
    const int m = b.m;
    const Word mask = static_cast<Word>(R.time32 ? b.timeMask32 : b.timeMask64);
    const CycleRule rule = CycleRuleOf(m);
    CycleCache cycle;
    const TagPlace tagPlace = TagPlaceOf(b.tagField);
    for (uint32_t n = 0; n < count; ++n) {
        const Word raw = LoadWord<Word>(words, n);
        if (EmptyWord<R>(raw)) continue;
        const SweepWord<R> x = TakeSweepWord<R>(raw, mask);
        const int k = b.slotOf[x.code];
        if (k < 0) {
            if (k == kCounterWord) CounterWord<R>(m, raw);
            continue;
        }
        const SlotView& v0 = b.slot[k];
        const int s = v0.spectrum;
        if constexpr (kEarlyStart) {
            if constexpr (N == Numbering::Veror) b.nofl[k] += x.lost;
            if (x.start) {
                ++b.nstarts;
                if (!b.startEvents) continue;
            }
            if constexpr (N == Numbering::Korv) b.nofl[k] += x.lost;
        }
        const uint64_t sweep = SweepNumber<R, false>(s, raw, false);
        if constexpr (!kEarlyStart && !kLostCounted) b.nofl[k] += x.lost;
        if (OutsideReplayWindow<false>(sweep)) continue;
        if (static_cast<int64_t>(sweep) > b.highest) b.highest = static_cast<int64_t>(sweep);
        if (v0.sw) AddSwValue(v0.inputBit, static_cast<uint32_t>(sweep));

        if constexpr (kTags) {
            const bool armed = gEval.StartPresetOn[m].load(std::memory_order_relaxed) != 0;
            if (x.start) {
                // The tag loop stops at a start word of the limit's own sweep already.
                const double limit = gRun.StartsLimit[m].load(std::memory_order_relaxed);
                if (armed && static_cast<double>(sweep) >= limit) {
                    if constexpr (R.code == 0x0D) StatusPut(gStatus[m].starts, limit);
                    else StatusAdd(gStatus[m].starts, static_cast<int32_t>(b.nstarts));
                    b.nstarts = 0;
                    PresetReached(m);
                    continue;
                }
                ++b.nstarts;
                if (!b.startEvents) continue;
            }
            if (armed && BeyondStartsLimit(m, sweep)) {
                if (StatusGet(gStatus[m].starts) == 0.0) {
                    StatusPut(gStatus[m].starts, gRun.StartsLimit[m].load(std::memory_order_relaxed));
                    b.nstarts = 0; // the block's starts are in the limit already
                    PresetReached(m);
                }
                continue;
            }
        } else if constexpr (!kEarlyStart) {
            if (x.start) {
                ++b.nstarts;
                if (b.sTable) b.sTable[sweep & 0xFFFF] = SValue<R>(raw);
                if (!b.startEvents) continue;
            }
        }
        const SlotView& v = b.slot[k];
        if (!v.write) continue;
        const uint32_t edge = x.edge ^ v.invert;

        int32_t block = 0;
        if constexpr (!kTags) {
            block = cycle.Block(rule, sweep);
            if (block < 0) continue;
            ++b.nges[k];
            if constexpr (kLostCounted) b.nofl[k] += x.lost;
        }
        uint64_t value;
        if (!BinnedTime<R>(v, s, x.t, b.timeOffset64, b.timeOffset32, edge, kTags ? v.pairOrRows : v.pair, &value))
            continue;
        const int32_t c = ChannelOf<R>(b, v, value);
        if (c < 0) continue;
        if (v.collect) CollectEvent(b, static_cast<uint16_t>(c), s, static_cast<int>(sweep & 0xFFFF));

        if (InRoi(v, c)) {
            ++b.nroi[k];
            if constexpr (kTags) {
                // The ROI preset of the plain loop, read for every event: the fire disarms it.
                if (v.roiPreset && gEval.RoiPresetOn[s].load(std::memory_order_relaxed) &&
                    StatusGet(gStatus[s].roisum) + b.nroi[k] >= gEval.RoiPresetLimit[s])
                    RoiPresetFires(m, s, v.evpreset, sweep);
            }
        }
        if (static_cast<uint64_t>(int64_t{c}) < static_cast<uint64_t>(v.range)) {
            if constexpr (kTags) {
                // The sub-spectrum of the tag; one beyond the cycles ends the word uncounted.
                const int32_t row = TagIndex(b.tags, TagField<R>(raw, tagPlace));
                if (row >= b.cycles) continue;
                AddCount(b, k, int64_t{c} + int64_t{row} * v.range);
            } else {
                AddCount(b, k, int64_t{c} + int64_t{block} * v.range);
            }
        }
        if constexpr (kTags) {
            ++b.nges[k];
            if constexpr (kLostCounted) b.nofl[k] += x.lost;
        }
    }
}

// Remembers a reference of loop B: its reference time in the ring, the per-sweep value of its
// slot for the TOF spectrum (its time within the sweep, shifted), then the flush of the stop
// buffers against it.
template <DecoderTraits R, Numbering N>
void RememberSweepReference(BlockState& b, int64_t ref, uint64_t t)
{
    const int m = b.m;
    uint64_t* ring = gEval.RefRing[m];
    uint32_t idx = gEval.RefRingIndex[m] & (kSlotCount - 1);
    ring[idx] = static_cast<uint64_t>(ref);
    if (++idx == kSlotCount) {
        idx = 0;
        gEval.RefRingBase[m] += kSlotCount;
    }
    gEval.RefRingIndex[m] = idx;
    if (b.slotTime) {
        const uint32_t slot = static_cast<uint32_t>(idx + gEval.RefRingBase[m]) & (kSlotCount - 1);
        if constexpr (R.time32) b.slotTime[slot] = static_cast<uint32_t>(t) >> (b.slotTimeShift & 31);
        else b.slotTime[slot] = static_cast<uint32_t>(t >> (b.slotTimeShift & 63));
    }
    FlushStops<N>(b, static_cast<uint64_t>(ref));
    FollowCycle(b);
}

// The newest ring entry at or before reference time `ref`, searched from the newest entry back
// (signed comparisons). Entries never written are references at time 0.
struct SweepSearch {
    bool found;       // an entry at or before the event
    bool passedLater; // an entry later than the event was passed over
    int64_t d;        // the difference to it
    int64_t binned;   // rounded by the slot's shift
};
inline SweepSearch SearchRing(const uint64_t* ring, uint32_t top, int64_t ref, int32_t shift)
{
    SweepSearch r{false, false, 0, 0};
    for (uint32_t j = 1; j <= static_cast<uint32_t>(kSlotCount); ++j) {
        const int64_t entry = static_cast<int64_t>(ring[(top - j) & (kSlotCount - 1)]);
        if (ref < entry) {
            r.passedLater = true;
            continue;
        }
        r.found = true;
        r.d = ref - entry;
        r.binned = RoundShiftI64(r.d, shift);
        return r;
    }
    return r;
}

// A word of loop B after its intake (the unwrap of its sweep counter, its data_lost mark, the
// replay window and the block's highest sweep): the word as taken, its slot and spectrum, its
// sweep number, and the word a stop buffer keeps with its reference time (the sweep number from
// bit 32 up, over the time word).
template <DecoderTraits R>
struct SweepDiffWord {
    SweepWord<R> x;
    int k;
    int s;
    uint64_t sweep;
    uint64_t bufferWord;
    int64_t ref;
};

// The intake of a word of loop B into `in`; false when the word ends there. The data_lost mark
// and the highest sweep go to `nofl` and `highest`.
template <DecoderTraits R>
inline bool SweepDiffIntake(const BlockState& b, WordOf<R> raw, WordOf<R> mask, uint32_t* nofl, int64_t& highest,
                            SweepDiffWord<R>& in)
{
    constexpr bool kLostCounted = R.lostAt == LostAt::Counted; // 0x9: with nges
    if (EmptyWord<R>(raw)) return false;
    in.x = TakeSweepWord<R>(raw, mask);
    in.k = b.slotOf[in.x.code];
    if (in.k < 0) {
        if (in.k == kCounterWord) CounterWord<R>(b.m, raw);
        return false;
    }
    in.s = b.slot[in.k].spectrum;
    in.sweep = SweepNumber<R, true>(in.s, raw, b.slot[in.k].pairOrRows);
    if constexpr (!kLostCounted) nofl[in.k] += in.x.lost;
    if (OutsideReplayWindow<true>(in.sweep)) return false;
    if (static_cast<int64_t>(in.sweep) > highest) highest = static_cast<int64_t>(in.sweep);
    in.bufferWord = in.x.w | (in.sweep << 32);
    in.ref = static_cast<int64_t>(in.bufferWord) >> 5;
    return true;
}

// The rest of a word of loop B after its intake; false when the loop ends.
template <DecoderTraits R, Numbering N>
bool SweepDiffEvent(BlockState& b, const SweepDiffWord<R>& in)
{
    constexpr bool kLostCounted = R.lostAt == LostAt::Counted; // 0x9: with nges
    constexpr bool kNoRangeTest = !R.rangeTest;                // 0x1c: no range test, no nges
    const int m = b.m;
    const int64_t window = b.sweepLength;
    const SweepWord<R>& x = in.x;
    const int k = in.k;
    const int s = in.s;
    const uint64_t sweep = in.sweep;
    const uint64_t bufferWord = in.bufferWord;
    const int64_t ref = in.ref;
    // SW_ hand-off, start word with its starts preset and S value, null spectrum and the
    // starts preset for every event, in the member's order of its plain loop.
    const int slot = SweepStart<R, false>(b.slot[k], m, b.sTable, k, x.start, b.startEvents, sweep,
                                          SValue<R>(x.raw), b.nstarts);
    if (slot < 0 || slot == kSinkSlot) return true;
    const SlotView& v = b.slot[k];
    const uint32_t edge = x.edge ^ v.invert;
    const uint64_t* ring = gEval.RefRing[m];
    if (!ring) return true; // no ring (a replay that changed the format, a failed allocation)
    const bool reference = static_cast<uint32_t>(x.code) == b.refCode && edge == v.refEdge;

    if (gEval.RefWaiting[m]) {
        if (!reference) {
            BufferWord<N>(b, x.code, bufferWord, static_cast<uint64_t>(ref));
            return true;
        }
        gEval.RefWaiting[m] = 0;
        RememberSweepReference<R, N>(b, ref, x.t);
    }
    SweepSearch found = SearchRing(ring, gEval.RefRingIndex[m], ref, v.shift);
    int64_t d = found.d;
    int64_t binned = found.binned;
    if (found.found && binned >= window && found.passedLater) {
        // Beyond the window of an older reference while a later one is known.
        if (reference) RememberSweepReference<R, N>(b, ref, x.t);
        return true;
    }
    // Beyond the window of the newest reference before the event, or no entry at or before
    // it at all (the sweep numbers started again after an erase): the event opens a new
    // window if it is a reference (as at the start of a run), else it waits for one.
    if (!found.found || binned >= window) {
        if (!reference) {
            BufferWord<N>(b, x.code, bufferWord, static_cast<uint64_t>(ref));
            return true;
        }
        gEval.RefWaiting[m] = 0;
        RememberSweepReference<R, N>(b, ref, x.t);
        d = 0;
        binned = 0;
    }

    // Pulse pairing on the difference (`v` refers to the slot's view, which a flush that
    // moved the cycle block has taken again).
    int32_t width = 0;
    if (v.pairOrRows) {
        uint64_t pulse;
        if (!PairEdges(s, d, edge, &width) || !PulseValue<true>(s, v.pair, width, v.shift, &pulse)) return true;
        binned = static_cast<int64_t>(pulse);
    }
    int32_t c;
    if (b.fold) {
        if constexpr (R.fold32) {
            if (binned >= b.foldLimit32) return true;
            c = binned < 0 ? -1 : FoldChannel32(m, static_cast<int32_t>(binned));
        } else {
            if (binned >= b.foldLimit) return true;
            c = FoldChannel64(m, binned);
        }
    } else if constexpr (kNoRangeTest) {
        c = binned >= 0 && binned <= 0x7FFFFFFF ? static_cast<int32_t>(binned) : -1;
    } else {
        if (binned >= v.range) return true;
        c = binned >= 0 && binned <= 0x7FFFFFFF ? static_cast<int32_t>(binned) : -1;
    }
    if (c < 0) return true;
    if (v.collect) {
        const int refSlot = static_cast<int>((gEval.RefRingIndex[m] + gEval.RefRingBase[m]) & (kSlotCount - 1));
        CollectEvent(b, static_cast<uint16_t>(c), s, refSlot);
    }
    if (InRoi(v, c)) {
        if (v.roiPreset && gEval.RoiPresetOn[s].load(std::memory_order_relaxed)) {
            if (RoiPresetReached(m, s, s, v.evpreset, b.nroi[k]) && b.seqCycles) ReadSlots(b);
            if (!Accepting(m)) return false;
        }
        ++b.nroi[k];
    }
    if constexpr (!kNoRangeTest) {
        ++b.nges[k];
        if constexpr (kLostCounted) b.nofl[k] += x.lost;
    }
    if (c < window) {
        int64_t i = c;
        i += static_cast<int64_t>(edge >> 4) * v.halfOffset;
        if (v.rows) i += int64_t{width} * window;
        AddCount(b, k, i);
    } else if (reference) {
        RememberSweepReference<R, N>(b, ref, x.t);
    }
    return true;
}

// Loop B: every event measured against the newest remembered reference at or before it, in the
// window W (the range of the module's first spectrum). Reference times place the sweep number
// from bit 27 up, above the time within the sweep: they order the events of a module while the
// sweep number stays below 2^31 (from there on it reaches the sign bit), and in 0x9 and 0xd,
// whose time field reaches beyond bit 31, while the sweeps are shorter than 2^27 time bins (a
// longer time shares bits with the sweep number).
template <DecoderTraits R, Numbering N>
void SweepTimeDiffLoop(BlockState& b, const void* words, uint32_t count)
{
    using Word = WordOf<R>;
    const Word mask = static_cast<Word>(R.time32 ? b.timeMask32 : b.timeMask64);
    SweepDiffWord<R> in;
    for (uint32_t n = 0; n < count; ++n) {
        if (!Accepting(b.m)) break;
        if (!SweepDiffIntake<R>(b, LoadWord<Word>(words, n), mask, b.nofl, b.highest, in)) continue;
        if (!SweepDiffEvent<R, N>(b, in)) break;
    }
}

// Loop B in its faster form: the common events, each of a slot with the common steps only
// (SlotView::diffCommon) while no starts preset is armed, the first reference is known and the
// event lies at or after the newest reference, are taken here with the block's counters and
// values in locals: a START that goes no further counts a start; an event within the window of
// that reference is counted at its difference; a reference beyond it opens the next window
// (RememberSweepReference) and is counted at 0. Every other word takes the steps of loop B
// (SweepDiffEvent) with the counters handed back to the block first.
template <DecoderTraits R, Numbering N>
void SweepTimeDiffFastLoop(BlockState& b, const void* words, uint32_t count)
{
    using Word = WordOf<R>;
    constexpr bool kLostCounted = R.lostAt == LostAt::Counted;
    constexpr bool kNoRangeTest = !R.rangeTest;
    const int m = b.m;
    const Word mask = static_cast<Word>(R.time32 ? b.timeMask32 : b.timeMask64);
    const int64_t window = b.sweepLength;
    const uint32_t refCode = b.refCode;
    const bool startsGoOn = b.startEvents || b.sTable;
    SlotView slot[kMaxInputs];
    std::memcpy(slot, b.slot, sizeof slot);
    uint32_t cycleOffset = b.cycleOffset;
    SlotCounters nroi = {}, ntot = {}, nges = {}, nofl = {};
    uint32_t nstarts = 0;
    int64_t highest = b.highest;
    // The counters into the block, before steps that read or add to them.
    auto handBack = [&] {
        for (int k = 0; k < kMaxInputs; ++k) {
            b.nroi[k] += nroi[k];
            b.ntot[k] += ntot[k];
            b.nges[k] += nges[k];
            b.nofl[k] += nofl[k];
            nroi[k] = ntot[k] = nges[k] = nofl[k] = 0;
        }
        b.nstarts += nstarts;
        nstarts = 0;
        b.highest = highest;
    };
    // A reference remembered: the slot views again when a flush moved the cycle block.
    auto remember = [&](int64_t ref, uint64_t t) {
        RememberSweepReference<R, N>(b, ref, t);
        if (b.cycleOffset != cycleOffset) {
            std::memcpy(slot, b.slot, sizeof slot);
            cycleOffset = b.cycleOffset;
        }
    };
    SweepDiffWord<R> in;
    for (uint32_t n = 0; n < count; ++n) {
        if (!Accepting(m)) break;
        if (!SweepDiffIntake<R>(b, LoadWord<Word>(words, n), mask, nofl, highest, in)) continue;
        const int k = in.k;
        const SlotView& v = slot[k];
        const uint64_t* ring = gEval.RefRing[m];
        if (v.diffCommon && !gEval.StartPresetOn[m].load(std::memory_order_relaxed) && !gEval.RefWaiting[m] && ring) {
            if (in.x.start && !startsGoOn) {
                ++nstarts;
                continue;
            }
            const int64_t newest = static_cast<int64_t>(ring[(gEval.RefRingIndex[m] - 1) & (kSlotCount - 1)]);
            const uint32_t edge = in.x.edge ^ v.invert;
            const bool reference = static_cast<uint32_t>(in.x.code) == refCode && edge == v.refEdge;
            int64_t binned = RoundShiftI64(in.ref - newest, v.shift);
            const bool beyond = binned >= window;
            if (!in.x.start && in.ref >= newest && (!beyond || reference)) {
                if (beyond) {
                    remember(in.ref, in.x.t);
                    binned = 0;
                }
                if (!kNoRangeTest && binned >= v.range) continue;
                if (binned > 0x7FFFFFFF) continue;
                const int32_t c = static_cast<int32_t>(binned);
                if (v.collect) {
                    const int refSlot = static_cast<int>((gEval.RefRingIndex[m] + gEval.RefRingBase[m]) & (kSlotCount - 1));
                    CollectEvent(b, static_cast<uint16_t>(c), v.spectrum, refSlot);
                }
                nroi[k] += InRoi(v, c);
                if constexpr (!kNoRangeTest) {
                    ++nges[k];
                    if constexpr (kLostCounted) nofl[k] += in.x.lost;
                }
                if (c < window) {
                    const int64_t i = c + static_cast<int64_t>(edge >> 4) * v.halfOffset;
                    if (static_cast<uint64_t>(i) < v.room) {
                        ++v.write[i];
                        ++ntot[k];
                    }
                } else if (reference) {
                    remember(in.ref, in.x.t);
                }
                continue;
            }
        }
        handBack();
        const bool goesOn = SweepDiffEvent<R, N>(b, in);
        highest = b.highest;
        if (b.cycleOffset != cycleOffset) {
            std::memcpy(slot, b.slot, sizeof slot);
            cycleOffset = b.cycleOffset;
        }
        if (!goesOn) break;
    }
    handBack();
}

} // namespace frame::detail
