// The state of one block of the decoder frame (DecoderFrame.h) and the word intake that every
// loop shares. Everything that does not change within a block is read once into a BlockState:
// the input code to slot table with the module's enable mask folded in, and per slot its
// spectrum's write position, the room left in its mapped counts section, range, ROI window,
// shift and edge rules. Every count is written at WritePtr[s][c] only when the channel c,
// computed in 64 bits, lies in 0 <= c < the room of the section from WritePtr on (the write
// position includes the cycle offset of sequential cycles), whatever the settings say.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Decode.h"
#include "DecodeHelpers.h"
#include "DecoderTraits.h"
#include "EvalPlan.h"
#include "Evaluation.h"
#include "FrameSteps.h"
#include "WordFormats.h"

namespace frame::detail {

inline constexpr int kStartCode = 6;          // START: with time 0 the start of a sweep
inline constexpr int kStartEventCode = 8;     // a start event of the start channel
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
    uint64_t placeLimit; // sweep-counter formats: a binned value below it is a channel of
                         // the range (below the range and 2^31)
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
    bool sw;           // sweep numbers go to the sweep-history spectra (SwBit)
    bool diffCommon;   // the time-difference loops need only their common steps for the slot:
                       // written, no pairing or width rows, no ROI preset, no folding, no SW_
    int32_t roimax;
    uint32_t refEdge;  // edge value of a reference word of this input
    int32_t spectrum;  // -1: the slot has no spectrum
    int32_t module;    // the spectrum's module (spectrum modulo the number of modules)
    uint32_t inputBit; // the spectrum's bit in the evaluation plan (InputBit)
    double evpreset;
};

struct BlockState {
    int m;
    bool fast;              // the faster forms of the loops are in use (FasterForms)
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
    WordField tagField;     // the tag field of the module's words (by speed code for 0x1)
    // Endless mode of loops A and C (0x1): the binned time AND this mask (the range of the
    // module's first spectrum - 1, widened with its sign) is the channel.
    bool endless;
    int64_t endlessMask;
    bool pairs;             // interleaved pairs configured (IsumPairs)
    int64_t isumDist4;      // largest distance of the reference pair
    uint32_t* slotTime;     // reference time per slot for the TOF spectrum, or null
    uint32_t slotTimeShift;
    uint32_t cycleOffset;   // CycleOffset when the slot views were taken
    // Formats with sweep counter: the block's highest sweep number (for the replay status),
    // and the module's S table when start words leave their S value in it (the plan has
    // scaler spectra and the table exists), else null.
    bool sweeps;
    int64_t highest;
    uint32_t* sTable;
    // The sweep collection of the block in its faster form (`on` when a slot collects and the
    // faster forms are in use).
    SweepCollector collector;
};

// What the loops need to know of a decoder to set up a block.
struct BlockRules {
    const InputCodeRow* codes; // the numbering
    bool veror;
    bool counterHigh;
    uint16_t code;             // time_patch of the format
    WordField tags;            // the tag field, unless it follows the module's speed code:
    bool speedTags;            // then it is the format table's split for that code
    bool endless;              // loops A and C know the Endless channel
    bool sweeps;               // the format has a sweep counter
    bool sField;               // ... and an S field
};

// Reads the block's values and clears its counters.
void OpenBlock(BlockState& b, int m, const BlockRules& rules);
// Takes the slot views again (after NextSequentialCycle moved the write positions).
void ReadSlots(BlockState& b);
// Steps E1 to E3: the block counters into StatusData and SpectrumValues of the module's
// spectra, then the stop of the module when a preset was reached.
void CloseBlock(BlockState& b);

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

// Where the block takes the tag field from: its lowest bit and its mask (as a value).
struct TagPlace {
    uint32_t lo;
    uint64_t mask;
};
inline TagPlace TagPlaceOf(WordField f)
{
    return {f.lo, f.ValueMask()};
}

// The tag field of the raw word: the row's constant field, or the block's field where it
// follows the module's speed code.
template <DecoderTraits R, typename Word>
inline uint32_t TagField(Word raw, TagPlace place)
{
    if constexpr (R.tags.bits == 0) return 0;
    else if constexpr (R.speedTags) return static_cast<uint32_t>((static_cast<uint64_t>(raw) >> place.lo) & place.mask);
    else return static_cast<uint32_t>(R.tags.Get(raw));
}

template <Numbering N>
inline int BufferStop(int m, int code, uint64_t w)
{
    if constexpr (N == Numbering::Veror) return BufferStopEventA(m, code, w);
    else return BufferStopEvent(m, code, w);
}

// A word waits in a stop buffer of module m (a flush of them all has something to do).
inline bool AnyStopBuffered(int m)
{
    uint32_t any = 0;
    for (uint32_t n : gEval.StopCount[m]) any |= n;
    return any != 0;
}

template <Numbering N>
inline void FlushStops(BlockState& b, uint64_t ref)
{
    // A flush of empty buffers changes nothing: the faster forms leave it out (a reference
    // per sweep would walk every input's buffer for nothing).
    if (b.fast && !AnyStopBuffered(b.m)) return;
    if constexpr (N == Numbering::Veror) FlushStopBuffersA(b.m, ref, b.nroi, b.ntot);
    else FlushStopBuffers(b.m, ref, b.nroi, b.ntot);
}

// The first channel of spectrum s in sweep slot n to the sweep collection, which takes the
// epoch from the spectrum's current sweep.
inline void CollectEvent(const BlockState& b, uint16_t c, int s, int n)
{
    if (b.collector.on) CollectSweep(b.collector, c, s, n, gEval.Sweep[s].load(std::memory_order_relaxed));
    else CollectSweepEvent(c, s, n);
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

// Step W7: a START word with time 0 is a start of the module. With the starts preset armed
// it is tested first (plain loops; loop B of the decoder of time differences in Endless
// mode); false when that ends the block.
template <DecoderTraits R>
inline bool StartsPreset(BlockState& b)
{
    const int m = b.m;
    if (b.startsLimit > StatusGet(gStatus[m].starts) + b.nstarts) return true;
    StatusAdd(gStatus[m].starts, b.nstarts);
    b.nstarts = 0;
    PresetReached(m);
    if constexpr (R.startsPresetEnds) {
        gEval.AcceptEvents[m].store(0, std::memory_order_relaxed);
        return false; // the START that reached the preset is not counted
    }
    return true;
}

} // namespace frame::detail
