// Loops A (plain) and C (tags) of the decoder frame (DecoderFrame.h): the word intake, then
// the event from its time to its count, without branches on the word's values on the common
// path.
#pragma once

#include <cstdint>
#include <cstring>

#include "FrameBlock.h"
#include "FrameSweep.h"

namespace frame::detail {

// What became of the words of a plain loop, by slot: one count per word in the entry of its
// outcome, so that the per-word path makes one increment where the block counters would take
// four. Outcome bits: in the ROI, counted in the spectrum, data_lost counted, seen.
struct OutcomeTally {
    static constexpr uint32_t kRoi = 1;
    static constexpr uint32_t kTot = 2;
    static constexpr uint32_t kOfl = 4;
    static constexpr uint32_t kGes = 8;
    uint32_t n[kMaxInputs][16] = {};

    // Adds slot k's outcomes to the block counters and clears them.
    void FoldSlot(BlockState& b, int k)
    {
        for (uint32_t bits = 1; bits < 16; ++bits) {
            const uint32_t count = n[k][bits];
            if (!count) continue;
            if (bits & kRoi) b.nroi[k] += count;
            if (bits & kTot) b.ntot[k] += count;
            if (bits & kOfl) b.nofl[k] += count;
            if (bits & kGes) b.nges[k] += count;
            n[k][bits] = 0;
        }
    }
    void Fold(BlockState& b)
    {
        for (int k = 0; k < kMaxInputs; ++k) FoldSlot(b, k);
    }
};

// Values of the block that the plain loops keep in registers: as locals they cannot be
// changed by the counts written through a uint32_t pointer, so the compiler need not read
// them again after every count.
struct PlainConsts {
    uint64_t timeOffset64;
    uint32_t timeOffset32;
    bool startEvents;
    bool startsPreset;
    int32_t cycles;
    int64_t sweepLength;
    TagRule tags;
    TagPlace tagPlace;
    int64_t endlessMask;
    uint32_t* scratch;
};

// The cell that a count goes to: channel i of `write` when counted, else the scratch cell,
// chosen without a branch on the word's values (the compiler would make a condition one).
inline uint32_t* CountCell(uint32_t* write, uint32_t* scratch, uint32_t counted, int64_t i)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(write);
    const uintptr_t z = reinterpret_cast<uintptr_t>(scratch);
    const uintptr_t all = uintptr_t{0} - counted;
    return reinterpret_cast<uint32_t*>(z ^ ((a ^ z) & all)) + (i & -static_cast<int64_t>(counted));
}

// The event of a plain loop (A or C), from its time on; `t` is the masked time. The common
// steps (ROI, range, tag row, edge half, count) take no branch on the word's values. Edge
// pairing, folding, ROI presets, hand-offs and a missing write position branch on settings of
// the block; a slot with none of them (`Simple`, SlotView::special clear) is decoded by an
// instance of the same code without those steps.
// The result is the word's outcome bits (OutcomeTally), or -1 when the loop ends. `k` is the
// slot of the word's input, `slot` the slot it is walked through (the sink for a START that
// goes no further). `Endless`: the channel is the binned time AND the Endless mask, tested
// against the range of the word's spectrum (unless the module folds). `sweep`: the event's
// sweep number (formats with sweep counter).
template <DecoderTraits R, Numbering N, bool Tags, bool Simple, bool Endless>
inline int PlainEvent(BlockState& b, const PlainConsts& kc, OutcomeTally& tally, int k, int slot, uint64_t t,
                      uint32_t edge, uint32_t lost, uint32_t tag, uint64_t sweep)
{
    constexpr int kNothing = 0;
    constexpr int kEnd = -1;
    constexpr bool kSweep = R.sweeps.bits != 0;
    const SlotView& v = b.slot[slot];
    if constexpr (!Simple) {
        if (!v.write) return kNothing;
    }
    const int m = b.m;
    const int s = v.spectrum;
    edge ^= v.invert;
    int32_t width = 0;
    uint64_t value; // the binned time
    uint32_t placed = 1; // the time gave a channel (else the word ends before the ROI)
    if constexpr (R.time32) {
        const uint32_t t32 = static_cast<uint32_t>(t) - kc.timeOffset32; // modulo 2^32
        if constexpr (R.negativeTimeVeror && N == Numbering::Veror) {
            // Before the first channel: dropped.
            if constexpr (Simple) placed = static_cast<int32_t>(t32) >= 0;
            else if (static_cast<int32_t>(t32) < 0) return kNothing;
        }
        if (Simple || !v.pairOrRows) {
            value = RoundShiftU32(t32, v.shift);
        } else {
            if (!PairEdges(s, t32, edge, &width)) return kNothing;
            if (!PulseValue<false>(s, v.pair, width, v.shift, &value)) return kNothing;
        }
    } else {
        const uint64_t t64 = t - kc.timeOffset64;
        // The formats without sweep counter pair only pulses in this loop, those with sweep
        // counter also for the width rows.
        const bool pairs = R.plainSplits ? v.pairOrRows : v.pair;
        if (Simple || !pairs) {
            value = RoundShiftU64(t64, v.shift);
        } else {
            if (!PairEdges(s, static_cast<int64_t>(t64), edge, &width)) return kNothing;
            if (!PulseValue<false>(s, v.pair, width, v.shift, &value)) return kNothing;
        }
    }
    int32_t c;
    if constexpr (R.fold32) {
        c = static_cast<int32_t>(value);
        if (!Simple && b.fold) {
            if (c >= b.foldLimit32) return kNothing;
            c = FoldChannel32(m, c);
        }
        // No range test here: a channel beyond the range reaches the ROI and nges.
        if constexpr (kSweep) placed &= static_cast<uint32_t>(c >= 0);
    } else {
        if (Simple || !b.fold) {
            if constexpr (Endless) {
                c = static_cast<int32_t>(value & static_cast<uint64_t>(kc.endlessMask));
                placed = int64_t{c} < v.range;
            } else if constexpr (kSweep) {
                // Below the range, and a channel of 32 bits that is not negative.
                placed &= static_cast<uint32_t>(value < v.placeLimit);
                c = static_cast<int32_t>(value);
            } else {
                placed = static_cast<int64_t>(value) < v.range;
                c = static_cast<int32_t>(value);
            }
        } else {
            if (static_cast<int64_t>(value) >= b.foldLimit) return kNothing;
            c = FoldChannel64(m, static_cast<int64_t>(value));
            if constexpr (kSweep) placed &= static_cast<uint32_t>(c >= 0);
        }
    }

    // The sweep-slot hand-off: the channel of an event that passed the range.
    if constexpr (kSweep && !Simple) {
        if (v.collect && placed) CollectEvent(b, static_cast<uint16_t>(c), s, static_cast<int>(sweep & 0xFFFF));
    }

    // ROI and its preset, which needs the exact count of the block.
    const uint32_t inRoi = placed & InRoi(v, c);
    uint32_t roiBit = inRoi;
    if constexpr (kSweep) {
        // Read for every event: the fire disarms it. The event itself is still counted.
        if (!Simple && v.roiPreset && inRoi && gEval.RoiPresetOn[s].load(std::memory_order_relaxed)) {
            roiBit = 0; // counted here, exactly
            tally.FoldSlot(b, k);
            ++b.nroi[k];
            if (StatusGet(gStatus[s].roisum) + b.nroi[k] >= gEval.RoiPresetLimit[s]) RoiPresetFires(m, s, v.evpreset, sweep);
        }
    } else if (!Simple && v.roiPreset && inRoi) {
        roiBit = 0; // counted here, exactly
        tally.FoldSlot(b, k);
        if constexpr (R.roiPresetRestarts) {
            if (v.evpreset <= StatusGet(gStatus[s].roisum) + b.nroi[k]) {
                StatusAdd(gStatus[s].roisum, b.nroi[k]);
                b.nroi[k] = 0;
                PresetReached(m);
            }
            if (!Accepting(m)) return kEnd;
            ++b.nroi[k];
        } else {
            ++b.nroi[k];
            if (v.evpreset <= StatusGet(gStatus[s].roisum) + b.nroi[k]) PresetReached(m);
        }
    }

    // The count: the channel must lie in the spectrum's range, then in its section.
    uint32_t inRange = placed & (static_cast<uint64_t>(int64_t{c}) < static_cast<uint64_t>(v.range));
    uint32_t seen = placed;
    int64_t i = c;
    if constexpr (Tags) {
        const int32_t row = TagIndex(kc.tags, tag);
        const uint32_t rowOk = row < kc.cycles;
        seen &= rowOk | (inRange ^ 1); // a row beyond the cycles ends the word unseen
        inRange &= rowOk;
        i += int64_t{row} * v.range;
    }
    if constexpr (R.plainSplits) {
        i += v.halfOffset & -static_cast<int64_t>(edge >> 4);
        if (!Simple && v.rows) i += int64_t{width} * kc.sweepLength;
    }
    const uint32_t counted = inRange & (static_cast<uint64_t>(i) < v.room);
    ++*CountCell(v.write, kc.scratch, counted, i);
    using T = OutcomeTally;
    if constexpr (R.ngesAtDispatch) {
        return static_cast<int>(roiBit * T::kRoi | counted * T::kTot | (lost & counted) * T::kOfl);
    } else if constexpr (kSweep && R.lostAt == LostAt::Event) {
        return static_cast<int>(roiBit * T::kRoi | counted * T::kTot | seen * T::kGes);
    } else {
        return static_cast<int>(roiBit * T::kRoi | counted * T::kTot | (lost & seen) * T::kOfl | seen * T::kGes);
    }
}

// The start of a sweep-counter format's event, from its sweep number to the call of
// PlainEvent (or the end of the word): the SW_ hand-off, the start word with its starts preset
// and S value, the null spectrum and the starts preset for every event, in the member's order.
// The result is the slot the event is walked through, or -1 when the word ends here.
template <DecoderTraits R, bool Simple>
inline int SweepStart(const SlotView& v, int m, uint32_t* sTable, int k, uint32_t start, bool startEvents,
                      uint64_t sweep, uint32_t sValue, uint32_t& nstarts)
{
    if constexpr (!Simple) {
        if (v.sw) AddSwValue(v.inputBit, static_cast<uint32_t>(sweep));
    }
    // A START that goes no further is walked through the sink, which counts nothing; selected
    // by arithmetic, so that the common path takes no branch on where the START words fall.
    const int sink = static_cast<int>(start & static_cast<uint32_t>(!startEvents));
    const int slot = k ^ ((k ^ kSinkSlot) & -sink);
    // The starts preset, armed and its limit read for every word.
    const bool armed = gEval.StartPresetOn[m].load(std::memory_order_relaxed) != 0;
    if constexpr (R.startAfterPreset) {
        // The null spectrum and the starts preset come first: a start word counts only when
        // its spectrum is evaluated. The preset overwrites the module's starts.
        if (!v.write) return -1;
        if (armed && BeyondStartsLimit(m, sweep)) {
            StatusPut(gStatus[m].starts, gRun.StartsLimit[m].load(std::memory_order_relaxed));
            nstarts = 0; // the block's starts are in the limit already
            PresetReached(m);
            return -1;
        }
    } else {
        if ((armed || sTable) && start) {
            if (armed && BeyondStartsLimit(m, sweep)) {
                StatusAdd(gStatus[m].starts, static_cast<int32_t>(nstarts));
                nstarts = 0;
                PresetReached(m);
                return -1;
            }
            if (sTable) sTable[sweep & 0xFFFF] = sValue;
        }
        // A start word that goes no further ends here too: its null test and its starts preset
        // drop nothing more. The common instance has a write position in every slot.
        if (!Simple && !v.write) {
            nstarts += start;
            return -1;
        }
        if (armed && BeyondStartsLimit(m, sweep)) {
            nstarts += start;
            // The module's starts become the limit only while none are counted.
            if (StatusGet(gStatus[m].starts) == 0.0) {
                StatusPut(gStatus[m].starts, gRun.StartsLimit[m].load(std::memory_order_relaxed));
                nstarts = 0; // the block's starts are in the limit already
                PresetReached(m);
            }
            return -1;
        }
    }
    nstarts += start;
    return slot;
}

// Loops A (plain) and C (tags). `Simple`: no slot needs more than the common steps and no
// starts preset is armed, decided once for the block; `Endless`: the Endless channel.
template <DecoderTraits R, Numbering N, bool Tags, bool Simple, bool Endless>
void PlainLoop(BlockState& b, const void* words, uint32_t count)
{
    using Word = WordOf<R>;
    constexpr int kTopBit = R.wide ? 63 : 31;
    constexpr Word T = static_cast<Word>(R.timeField);
    constexpr bool kSweep = R.sweeps.bits != 0;
    // Seen at the dispatch, whatever becomes of the word.
    constexpr uint32_t kDispatched = R.ngesAtDispatch ? OutcomeTally::kGes : 0;
    const int m = b.m;
    const PlainConsts kc{b.timeOffset64, b.timeOffset32, b.startEvents, b.startsPreset, b.cycles, b.sweepLength,
                         b.tags,         TagPlaceOf(b.tagField), b.endlessMask, &b.scratch};
    // The time word: the low 32 bits with TimeMask, or the 64-bit word with TimeMask64.
    const Word mask = static_cast<Word>(R.time32 ? b.timeMask32 : b.timeMask64);
    int8_t slotOf[16];
    std::memcpy(slotOf, b.slotOf, sizeof slotOf);
    OutcomeTally tally;
    uint32_t nstarts = b.nstarts;
    int64_t highest = b.highest;
    uint32_t* const sTable = b.sTable;
    const uint32_t noStartEvents = kc.startEvents ? 0 : 1;
    for (uint32_t n = 0; n < count; ++n) {
        if constexpr (R.acceptTest) {
            if (!Accepting(m)) break;
        }
        const Word raw = LoadWord<Word>(words, n);
        if (EmptyWord<R>(raw)) continue;
        const int code = static_cast<int>(raw & 15);
        const uint32_t edge = static_cast<uint32_t>(raw) & kEdge;
        const uint32_t lost = static_cast<uint32_t>(raw >> kTopBit);
        // A time field of all ones reads as time 0.
        Word w;
        if constexpr (R.saturateRaw) {
            w = ((raw & T) == T ? 0 : raw) & mask;
        } else {
            w = raw & mask;
            w = (w & T) == T ? 0 : w;
        }
        const int k = slotOf[code];
        if (k < 0) {
            if (k == kCounterWord) CounterWord<R>(m, raw);
            continue;
        }
        const uint64_t t = w >> 5;
        const uint32_t start = static_cast<uint32_t>(code == kStartCode) & static_cast<uint32_t>(t == 0);
        const uint32_t tag = TagField<R>(raw, kc.tagPlace);
        int slot;
        uint64_t sweep = 0;
        uint32_t lostHere = 0; // data_lost counted with the word's outcome
        if constexpr (kSweep) {
            // The sweep steps: unwrap, data_lost, replay window, highest sweep; then the start.
            // (Every slot that takes words has a spectrum.)
            const SlotView& vk = b.slot[k];
            sweep = SweepNumber<R, !Simple>(vk.spectrum, raw, vk.pairOrRows);
            if constexpr (R.lostAt == LostAt::Event) lostHere = lost * OutcomeTally::kOfl;
            if (OutsideReplayWindow<false>(sweep)) {
                b.nofl[k] += lostHere ? 1 : 0;
                continue;
            }
            if (static_cast<int64_t>(sweep) > highest) highest = static_cast<int64_t>(sweep);
            uint32_t sValue = 0;
            if constexpr (R.sField.bits != 0) sValue = SValue<R>(raw);
            slot = SweepStart<R, Simple>(b.slot[k], m, sTable, k, start, kc.startEvents, sweep, sValue, nstarts);
            if (slot < 0) {
                b.nofl[k] += lostHere ? 1 : 0;
                continue;
            }
        } else {
            if (!Simple && kc.startsPreset && start) {
                b.nstarts = nstarts;
                const bool goesOn = StartsPreset<R>(b);
                nstarts = b.nstarts;
                if (!goesOn) {
                    ++tally.n[k][kDispatched];
                    break;
                }
            }
            nstarts += start;
            // A START that goes no further is walked through the sink, and only its dispatch
            // counts. Selected by arithmetic: a condition here would become a branch on where
            // the START words of the stream fall.
            const uint32_t off = start & noStartEvents;
            slot = k ^ ((k ^ kSinkSlot) & -static_cast<int>(off));
        }
        const uint32_t on = slot == kSinkSlot ? 0u : ~0u;
        int out;
        if (Simple || !b.slot[slot].special) {
            out = PlainEvent<R, N, Tags, true, Endless>(b, kc, tally, k, slot, t, edge, lost, tag, sweep);
        } else {
            out = PlainEvent<R, N, Tags, false, Endless>(b, kc, tally, k, slot, t, edge, lost, tag, sweep);
        }
        if (out < 0) {
            ++tally.n[k][kDispatched];
            break;
        }
        ++tally.n[k][(static_cast<uint32_t>(out) & on) | lostHere | kDispatched];
    }
    tally.Fold(b);
    b.nstarts = nstarts;
    b.highest = highest;
}

// Loops A and C word by word, with `Simple` decided once for the block.
template <DecoderTraits R, Numbering N, bool Tags, bool Endless>
void WordByWordLoop(BlockState& b, const void* words, uint32_t count)
{
    bool simple = !b.startsPreset;
    for (int k = 0; k < kMaxInputs; ++k) simple = simple && !b.slot[k].special;
    if (simple) PlainLoop<R, N, Tags, true, Endless>(b, words, count);
    else PlainLoop<R, N, Tags, false, Endless>(b, words, count);
}

} // namespace frame::detail
