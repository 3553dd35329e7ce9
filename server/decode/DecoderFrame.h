// The frame of the event decoders. A block of a module's event words is walked by one of four
// loops, chosen once per block: A plain, C tags, B time differences, BC time differences with
// tags. Every loop takes a word in the same way (skip empty words, take code, edge and
// data_lost from the word as read, mask the time, dispatch the input code to an input slot,
// count START words); what it then does with the event is its own. Statistics are counted in
// block counters and added to the status records once, after the loop (CloseBlock).
//
// Everything that does not change within a block is read once into a BlockState: the input
// code to slot table with the module's enable mask folded in, and per slot its spectrum's
// write position, the room left in its mapped counts section, range, ROI window, shift and
// edge rules. Every count is written at WritePtr[s][c] only when the channel c, computed in
// 64 bits, lies in 0 <= c < the room of the section from WritePtr on (the write position
// includes the cycle offset of sequential cycles), whatever the settings say.
//
// The loops are templates over a row of DecoderTraits and the input numbering; the named
// decoders are their instantiations (EvalTime26.cpp, EvalTime42Tag16.cpp).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Decode.h"
#include "DecodeHelpers.h"
#include "DecoderTraits.h"
#include "EvalPlan.h"
#include "Evaluation.h"
#include "WordFormats.h"

namespace frame {

inline constexpr uint32_t kEdge = 0x10;       // bit 4 of every word: 0 rising, 0x10 falling
inline constexpr int kStartCode = 6;          // START: with time 0 the start of a sweep
inline constexpr int8_t kNoSlot = -1;         // the code carries no event (or its input is off)
inline constexpr int8_t kCounterWord = -2;    // the word carries a counter register
// A START word that goes no further is walked through this slot, which counts nothing, so
// that the per-word path need not branch on where the START words of a stream fall.
inline constexpr int kSinkSlot = kMaxInputs;

// One input slot as the block sees it. The fields of the common per-word path come first and
// share one cache line.
struct alignas(64) SlotView {
    uint32_t* write;   // WritePtr of the slot's spectrum; null: the spectrum is not written
    uint64_t room;     // channels from `write` to the end of the mapped section (0: none)
    int64_t range;     // `range` of the spectrum
    int64_t roimin;
    uint64_t roiSpan;  // roimax - roimin, 0 when the window is empty: in the ROI when
                       // (c - roimin) as unsigned is below it
    int64_t halfOffset; // EdgeHalves: range of the module's first spectrum, else 0
    int32_t shift;     // BinShift
    uint32_t invert;   // 0x10 when the edge bit of the input is inverted, else 0
    bool special;      // the plain loops need more than the common steps for this slot:
                       // no write position, pairing, width rows, an ROI preset or folding
    bool pair;         // leading and trailing edges paired into one event (PairMode)
    bool pairOrRows;   // the 32-bit plain loop pairs edges (pulse pairs or width rows)
    bool halves;       // falling edges to the second half (EdgeHalves)
    bool rows;         // the pulse width picks the row (WidthRows)
    bool roiPreset;    // the spectrum's ROI preset is armed
    bool collect;      // first channels go to the per-sweep collection (SlotBit)
    int32_t roimax;
    uint32_t refEdge;  // edge value of a reference word of this input
    int32_t spectrum;  // -1: the slot has no spectrum
    double evpreset;
};

struct BlockState {
    int m;
    int8_t slotOf[16];      // input code -> slot 0..7, kNoSlot or kCounterWord
    bool startEvents;       // a START word goes on as an event of its slot
    // Block counters per slot (the stop-buffer flush adds to nroi and ntot as well).
    SlotCounters nroi;
    SlotCounters ntot;
    SlotCounters nges;
    SlotCounters nofl;
    uint32_t nstarts;
    uint32_t scratch;       // where a count goes that is not written into a spectrum
    SlotView slot[kMaxInputs + 1];
    // Module values of the block.
    uint64_t timeMask64;
    uint32_t timeMask32;
    uint64_t timeOffset64;
    uint32_t timeOffset32;
    bool fold;
    int64_t foldLimit;
    int32_t foldLimit32;
    bool startsPreset;
    double startsLimit;
    int64_t sweepLength;    // L: `range` of the module's first spectrum
    int32_t cycles;
    uint32_t refCode;
    bool seqCycles;
    TagRule tags;
    uint32_t* slotTime;     // reference time per slot for the TOF spectrum, or null
    uint32_t slotTimeShift;
    uint32_t cycleOffset;   // CycleOffset when the slot views were taken
};

// What the loops need to know of a decoder to set up a block.
struct BlockRules {
    const InputCodeRow* codes; // the numbering
    bool veror;
    bool counterHigh;
};

// Reads the block's values and clears its counters.
void OpenBlock(BlockState& b, int m, const BlockRules& rules);
// Takes the slot views again (after NextSequentialCycle moved the write positions).
void ReadSlots(BlockState& b);
// Steps E1 to E3: the block counters into StatusData and SpectrumValues of the module's
// spectra, then the stop of the module when a preset was reached.
void CloseBlock(BlockState& b);

inline bool Accepting(int m)
{
    return gEval.AcceptEvents[m].load(std::memory_order_relaxed) != 0;
}

// A preset was reached: the stop is recorded and carried out after the block.
inline void PresetReached(int m)
{
    RequestPresetStop(m);
}

template <DecoderTraits R>
using WordOf = std::conditional_t<R.wide, uint64_t, uint32_t>;

template <typename Word>
inline Word LoadWord(const void* words, uint32_t i)
{
    Word w;
    std::memcpy(&w, static_cast<const unsigned char*>(words) + static_cast<size_t>(i) * sizeof(Word), sizeof(Word));
    return w;
}

template <DecoderTraits R, typename Word>
inline bool EmptyWord(Word raw)
{
    if constexpr (R.zero == ZeroWord::LowByte) return (raw & 0xFF) == 0;
    else if constexpr (R.zero == ZeroWord::Low32) return static_cast<uint32_t>(raw) == 0;
    else return raw == 0;
}

template <DecoderTraits R, typename Word>
inline void CounterWord(int m, Word raw)
{
    if constexpr (R.wide) DecodeCounterWord64(m, raw);
    else DecodeCounterWord32(m, raw);
}

template <DecoderTraits R, typename Word>
inline uint32_t TagField(Word raw)
{
    if constexpr (R.tags.bits == 0) return 0;
    else return static_cast<uint32_t>(R.tags.Get(raw));
}

template <Numbering N>
inline int BufferStop(int m, int code, uint64_t w)
{
    if constexpr (N == Numbering::Veror) return BufferStopEventA(m, code, w);
    else return BufferStopEvent(m, code, w);
}

template <Numbering N>
inline void FlushStops(BlockState& b, uint64_t ref)
{
    if constexpr (N == Numbering::Veror) FlushStopBuffersA(b.m, ref, b.nroi, b.ntot);
    else FlushStopBuffers(b.m, ref, b.nroi, b.ntot);
}

// Adds one count at channel `c` of the slot's spectrum, inside its section only.
inline bool AddCount(BlockState& b, int k, int64_t c)
{
    SlotView& v = b.slot[k];
    if (static_cast<uint64_t>(c) >= v.room) return false; // also every negative channel
    ++v.write[c];
    ++b.ntot[k];
    return true;
}

// roimin <= c < roimax, as 0 or 1.
inline uint32_t InRoi(const SlotView& v, int32_t c)
{
    return static_cast<uint64_t>(int64_t{c} - v.roimin) < v.roiSpan;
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
// truncated to a signed 32-bit value (held inside that range).
inline int32_t PulseOffset(int s, int32_t width)
{
    const double p = gEval.PairFactor[s] * static_cast<double>(width) + 0.5;
    if (!(p > -2147483648.0)) return p != p ? 0 : INT32_MIN;
    if (p >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(p);
}

// Step W7 of the plain loops: a START word with time 0 is a start of the module. With the
// starts preset armed it is tested first; false when that ends the block.
template <DecoderTraits R>
inline bool StartsPreset(BlockState& b)
{
    const int m = b.m;
    if (b.startsLimit > gStatus[m].starts + b.nstarts) return true;
    gStatus[m].starts += b.nstarts;
    b.nstarts = 0;
    PresetReached(m);
    if constexpr (R.startsPresetEnds) {
        gEval.AcceptEvents[m].store(0, std::memory_order_relaxed);
        return false; // the START that reached the preset is not counted
    }
    return true;
}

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
// pairing, folding, ROI presets and a missing write position branch on settings of the
// block; a slot with none of them (`Simple`, SlotView::special clear) is decoded by an
// instance of the same code without those steps.
// The result is the word's outcome bits (OutcomeTally), or -1 when the loop ends. `k` is the
// slot of the word's input, `slot` the slot it is walked through (the sink for a START that
// goes no further).
template <DecoderTraits R, bool Tags, bool Simple>
inline int PlainEvent(BlockState& b, const PlainConsts& kc, OutcomeTally& tally, int k, int slot, uint64_t t,
                      uint32_t edge, uint32_t lost, uint32_t tag)
{
    constexpr int kNothing = 0;
    constexpr int kEnd = -1;
    const SlotView& v = b.slot[slot];
    if constexpr (!Simple) {
        if (!v.write) return kNothing;
    }
    const int m = b.m;
    const int s = v.spectrum;
    edge ^= v.invert;
    int32_t width = 0;
    int32_t c;
    uint32_t placed = 1; // the time gave a channel (else the word ends before the ROI)
    if constexpr (R.time32) {
        const uint32_t t32 = static_cast<uint32_t>(t) - kc.timeOffset32; // modulo 2^32
        if (Simple || !v.pairOrRows) {
            c = static_cast<int32_t>(RoundShiftU32(t32, v.shift));
        } else {
            if (!PairEdges(s, t32, edge, &width)) return kNothing;
            const int64_t lead = gEval.LeadTime[s];
            if (v.pair) {
                if (width > gEval.PairMaxWidth[s]) return kNothing;
                c = static_cast<int32_t>(RoundShiftU64(static_cast<uint64_t>(lead + PulseOffset(s, width)), v.shift));
            } else {
                c = static_cast<int32_t>(RoundShiftU64(static_cast<uint64_t>(lead), v.shift));
            }
        }
        if (!Simple && b.fold) {
            if (c >= b.foldLimit32) return kNothing;
            c = FoldChannel32(m, c);
        }
    } else {
        const uint64_t t64 = t - kc.timeOffset64;
        uint64_t value;
        if (Simple || !v.pair) {
            value = RoundShiftU64(t64, v.shift);
        } else {
            if (!PairEdges(s, static_cast<int64_t>(t64), edge, &width)) return kNothing;
            if (width > gEval.PairMaxWidth[s]) return kNothing;
            value = RoundShiftU64(static_cast<uint64_t>(gEval.LeadTime[s] + PulseOffset(s, width)), v.shift);
        }
        if (Simple || !b.fold) {
            placed = static_cast<int64_t>(value) < v.range;
            c = static_cast<int32_t>(value);
        } else {
            if (static_cast<int64_t>(value) >= b.foldLimit) return kNothing;
            c = FoldChannel64(m, static_cast<int64_t>(value));
        }
    }

    // ROI and its preset, which needs the exact count of the block.
    const uint32_t inRoi = placed & InRoi(v, c);
    uint32_t roiBit = inRoi;
    if (!Simple && v.roiPreset && inRoi) {
        roiBit = 0; // counted here, exactly
        tally.FoldSlot(b, k);
        if constexpr (R.roiPresetRestarts) {
            if (v.evpreset <= gStatus[s].roisum + b.nroi[k]) {
                gStatus[s].roisum += b.nroi[k];
                b.nroi[k] = 0;
                PresetReached(m);
            }
            if (!Accepting(m)) return kEnd;
            ++b.nroi[k];
        } else {
            ++b.nroi[k];
            if (v.evpreset <= gStatus[s].roisum + b.nroi[k]) PresetReached(m);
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
    } else {
        return static_cast<int>(roiBit * T::kRoi | counted * T::kTot | (lost & seen) * T::kOfl | seen * T::kGes);
    }
}

// Loops A (plain) and C (tags). `Simple`: no slot needs more than the common steps and no
// starts preset is armed, decided once for the block.
template <DecoderTraits R, Numbering N, bool Tags, bool Simple>
void PlainLoop(BlockState& b, const void* words, uint32_t count)
{
    using Word = WordOf<R>;
    constexpr int kTopBit = R.wide ? 63 : 31;
    constexpr Word T = static_cast<Word>(R.timeField);
    // Seen at the dispatch, whatever becomes of the word.
    constexpr uint32_t kDispatched = R.ngesAtDispatch ? OutcomeTally::kGes : 0;
    const int m = b.m;
    const PlainConsts kc{b.timeOffset64, b.timeOffset32, b.startEvents, b.startsPreset, b.cycles,
                         b.sweepLength,  b.tags,         &b.scratch};
    const Word mask = static_cast<Word>(R.wide ? b.timeMask64 : b.timeMask32);
    int8_t slotOf[16];
    std::memcpy(slotOf, b.slotOf, sizeof slotOf);
    OutcomeTally tally;
    uint32_t nstarts = b.nstarts;
    const uint32_t noStartEvents = kc.startEvents ? 0 : 1;
    for (uint32_t n = 0; n < count; ++n) {
        if (!Accepting(m)) break;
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
        // A START that goes no further is walked through the sink, and only its dispatch counts.
        // Selected by arithmetic: a condition here would become a branch on where the START
        // words of the stream fall.
        const uint32_t off = start & noStartEvents;
        const int slot = k ^ ((k ^ kSinkSlot) & -static_cast<int>(off));
        const uint32_t on = off - 1;
        const uint32_t tag = TagField<R>(raw);
        int out;
        if (Simple || !b.slot[slot].special) out = PlainEvent<R, Tags, true>(b, kc, tally, k, slot, t, edge, lost, tag);
        else out = PlainEvent<R, Tags, false>(b, kc, tally, k, slot, t, edge, lost, tag);
        if (out < 0) {
            ++tally.n[k][kDispatched];
            break;
        }
        ++tally.n[k][(static_cast<uint32_t>(out) & on) | kDispatched];
    }
    tally.Fold(b);
    b.nstarts = nstarts;
}

// Step R: records a reference at time t and histograms the buffered stop events against it.
template <Numbering N>
void RecordReference(BlockState& b, uint64_t t)
{
    const int m = b.m;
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
    // A preset reached in the flush may have moved the module to its next cycle block.
    if (gEval.CycleOffset[m].load(std::memory_order_relaxed) != b.cycleOffset) ReadSlots(b);
}

template <Numbering N>
void BufferWord(BlockState& b, int code, uint64_t w, uint64_t t)
{
    if (BufferStop<N>(b.m, code, w)) {
        FlushStops<N>(b, t);
        if (gEval.CycleOffset[b.m].load(std::memory_order_relaxed) != b.cycleOffset) ReadSlots(b);
    }
}

// Step B3: the latest reference at or before the event.
enum class Search { Found, Beyond, Empty, None };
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

// Loops B (time differences) and BC (time differences with tags).
template <DecoderTraits R, Numbering N, bool Tags>
void TimeDiffLoop(BlockState& b, const void* words, uint32_t count)
{
    using Word = WordOf<R>;
    constexpr int kTopBit = R.wide ? 63 : 31;
    const int m = b.m;
    for (uint32_t n = 0; n < count; ++n) {
        if (!Accepting(m)) break;
        const Word raw = LoadWord<Word>(words, n);
        if (EmptyWord<R>(raw)) continue;
        const int code = static_cast<int>(raw & 15);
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
            ++b.nstarts; // no starts preset in time-difference mode
            if (!b.startEvents) continue;
        }
        const SlotView& v = b.slot[k];
        const int s = v.spectrum;

        // B1, B2: the reference, and the stop events that wait for the first one.
        if constexpr (!Tags) edge ^= v.invert;
        const bool reference = static_cast<uint32_t>(code) == b.refCode && (Tags || edge == v.refEdge);
        if (gEval.RefWaiting[m]) {
            if (!reference) {
                BufferWord<N>(b, code, w, t);
                continue;
            }
            gEval.RefWaiting[m] = 0;
            RecordReference<N>(b, t);
            if constexpr (Tags) continue;
        }

        // B3, B4.
        const SearchResult found = FindReference<Tags>(b, t, v.shift);
        int64_t d = found.d;
        int64_t binned = found.binned;
        if (found.kind == Search::None) continue;
        if (found.kind == Search::Empty) {
            BufferWord<N>(b, code, w, t);
            if (reference) RecordReference<N>(b, t);
            continue;
        }
        if (found.kind == Search::Beyond) {
            if (found.passedLater) {
                if (reference) RecordReference<N>(b, t);
                continue;
            }
            if (!reference) {
                BufferWord<N>(b, code, w, t);
                continue;
            }
            RecordReference<N>(b, t);
            if constexpr (Tags) continue;
            d = 0; // the reference opens its own sweep at difference 0
            binned = 0;
        }

        // B5: edge pairing on the raw difference.
        int32_t width = 0;
        if constexpr (!Tags) {
            if (v.pair || v.rows) {
                if (!PairEdges(s, d, edge, &width)) continue;
                const int64_t lead = gEval.LeadTime[s];
                if (v.pair) {
                    if (width > gEval.PairMaxWidth[s]) continue;
                    binned = RoundShiftI64(lead + PulseOffset(s, width), v.shift);
                } else {
                    binned = RoundShiftI64(lead, v.shift);
                }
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
            CollectSweepEvent(static_cast<uint16_t>(c), s, slot);
        }

        // B8: ROI and its preset, which ends the sweep (and may end the cycle).
        if (InRoi(v, c)) {
            if (v.roiPreset && v.evpreset <= gStatus[s].roisum + b.nroi[k]) {
                gStatus[s].roisum += b.nroi[k];
                b.nroi[k] = 0;
                gEval.RefWaiting[m] = 1;
                if (b.seqCycles) {
                    const int carried = Tags ? m : s;
                    std::atomic<double>& carry = gRun.SequenceSum[m];
                    carry.store(carry.load(std::memory_order_relaxed) + gStatus[carried].roisum, std::memory_order_relaxed);
                    gStatus[carried].roisum = 0;
                    NextSequentialCycle(m);
                    ReadSlots(b);
                } else {
                    PresetReached(m);
                }
                if (!Accepting(m)) break;
            }
            ++b.nroi[k];
        }

        // B9: the count, or a late reference recorded.
        if (c < b.sweepLength) {
            int64_t i = c;
            if constexpr (Tags) {
                const int32_t row = TagIndex(b.tags, TagField<R>(raw));
                if (row >= b.cycles) continue;
                i += int64_t{row} * b.slot[k].range;
            } else {
                i += static_cast<int64_t>(edge >> 4) * v.halfOffset;
                if (v.rows) i += int64_t{width} * b.sweepLength;
            }
            AddCount(b, k, i);
        } else if (reference) {
            RecordReference<N>(b, t);
        }
    }
}

// One block: the loop chosen from the module's mode, then the end of the block.
template <DecoderTraits R, Numbering N>
void DecodeBlock(int m, const void* words, uint32_t count)
{
    if (m < 0 || m >= kMaxModules) return;
    if (!words) count = 0;
    BlockState b;
    OpenBlock(b, m, {N == Numbering::Veror ? kVerorInputCodes : kKorvInputCodes, N == Numbering::Veror, R.counterHigh});
    const uint32_t sweepmode = gTav[m].sweepmode;
    bool tags = false;
    bool diff = false;
    if constexpr (R.tags.bits != 0) tags = (sweepmode & SweepMode::TagBits) != 0;
    if constexpr (R.timeDiff) diff = gEval.TimeDiffMode[m] != 0;
    if (!diff) {
        bool simple = !b.startsPreset;
        for (int k = 0; k < kMaxInputs; ++k) simple = simple && !b.slot[k].special;
        if constexpr (R.tags.bits != 0) {
            if (tags) {
                if (simple) PlainLoop<R, N, true, true>(b, words, count);
                else PlainLoop<R, N, true, false>(b, words, count);
            } else {
                if (simple) PlainLoop<R, N, false, true>(b, words, count);
                else PlainLoop<R, N, false, false>(b, words, count);
            }
        } else {
            if (simple) PlainLoop<R, N, false, true>(b, words, count);
            else PlainLoop<R, N, false, false>(b, words, count);
        }
    } else {
        if constexpr (R.timeDiff) {
            if (tags) TimeDiffLoop<R, N, true>(b, words, count);
            else TimeDiffLoop<R, N, false>(b, words, count);
        }
    }
    CloseBlock(b);
}

} // namespace frame
