// The batched form of the loops of the formats with sweep counter that walk a block without
// references: loop A (plain), loop C (tags) and loop D (software sequential cycles). A block
// whose slots need only the common steps (every slot that takes words written, no pulse
// pairing or width rows, no ROI preset, no folding) is walked chunk by chunk in three passes:
//   1. the sweep pass, word by word in the order of the stream: the unwrap of every word of a
//      slot, with the same reads and writes of its spectrum's sweep state as the word-by-word
//      loops, the block's highest sweep and, in loop D, the cycle block of the word's sweep;
//   2. the vector pass: per word its key (input code, outcome bits by the loop's rules as in
//      OutcomeTally, the empty-word and start bits), the index of its count and the channel it
//      hands to the sweep collection;
//   3. the count pass, word by word in the order of the stream: the counts, the tally of the
//      keys and the hand-offs (sweep-history values, the S value of a start word, the sweep
//      collection) and counter words, each in the order the word-by-word loop makes them.
// The sweep state that pass 1 runs ahead with is read by nothing in pass 3 but the sweep
// collection, which is handed each word's own sweep number.
//
// What a word's sweep number decides in these loops (the replay window, the starts preset)
// cannot happen while neither is on, and in such a block only another thread can switch them
// on: they are read before every chunk, and from the first chunk that finds one on, the rest of
// the block is walked word by word. Loop A also ends at a chunk that finds the module no longer
// accepting events, as its word-by-word form ends at the next word.
//
// The vector pass is written once with the compiler's generic vectors: eight 32-bit lanes for
// the formats whose time word is the low 32 bits of the word (0x1c and the 64-bit formats but
// 0x9 and 0xd: the upper halves give the data_lost bit and the tags), else four 64-bit lanes;
// compiled for SSE2 and for AVX2 as the plain loops' batched form is (FrameBatch.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "FrameBatch.h"
#include "FrameSweepLoops.h"

namespace frame::detail {

enum class SweepLoop : uint8_t { Plain, Tags, Cycles }; // loops A, C and D

// The key bit of a start word, in the formats whose start words leave their S value in the
// sweep's slot; the keys of a format.
inline constexpr uint32_t kKeyStart = 0x200;
template <DecoderTraits R>
inline constexpr bool kStartS = R.sField.bits != 0 && !R.startAfterPreset;
template <DecoderTraits R>
inline constexpr uint32_t kSweepKeys = kStartS<R> ? 2 * kKeyStart : kKeyStart;

template <bool Lanes32>
struct SweepLanes;
template <>
struct SweepLanes<true> {
    typedef uint32_t U __attribute__((vector_size(32)));
    typedef int32_t I __attribute__((vector_size(32)));
    typedef uint32_t Index __attribute__((vector_size(32)));
    typedef int32_t Chan __attribute__((vector_size(32)));
    using E = uint32_t;
    using SE = int32_t;
    static constexpr uint32_t kN = 8;
};
template <>
struct SweepLanes<false> {
    typedef uint64_t U __attribute__((vector_size(32)));
    typedef int64_t I __attribute__((vector_size(32)));
    typedef uint32_t Index __attribute__((vector_size(16)));
    typedef int32_t Chan __attribute__((vector_size(16)));
    using E = uint64_t;
    using SE = int64_t;
    static constexpr uint32_t kN = 4;
};

// What the passes of one chunk hand on.
struct SweepChunk {
    uint64_t sweep[kBatchChunk]; // pass 1: the sweep number of each word of a slot (else 0)
    int32_t row[kBatchChunk];    // pass 1, loop D: the cycle block of the word's sweep, or -1
    uint32_t key[kBatchChunk];   // 32 bits: narrower keys cost the vector pass more than they save
    uint32_t index[kBatchChunk];
    int32_t chan[kBatchChunk];   // the channel for the sweep collection, -1 for none
    uint32_t starts;
};

// The vector pass of a chunk of `n` words (pass 2). `VerorNeg`: a time before the first channel
// is dropped (0x1c in VEROR numbering).
template <DecoderTraits R, SweepLoop L, bool VerorNeg>
__attribute__((always_inline)) inline void SweepVectorPass(const BatchConsts& kc, const void* words, uint32_t n,
                                                           SweepChunk& out)
{
    constexpr bool k32 = R.time32;
    using Lanes = SweepLanes<k32>;
    using U = typename Lanes::U;
    using I = typename Lanes::I;
    using E = typename Lanes::E;
    using SE = typename Lanes::SE;
    constexpr uint32_t kN = Lanes::kN;
    typedef uint64_t U64x4 __attribute__((vector_size(32)));
    typedef uint32_t U32x8 __attribute__((vector_size(32)));
    typedef int32_t I32xN __attribute__((vector_size(kN * 4)));
    using Word = WordOf<R>;
    static_assert(R.sweeps.bits != 0 && R.saturateRaw && !R.ngesAtDispatch && R.plainSplits);
    static_assert(k32 || R.wide);
    static_assert(L != SweepLoop::Tags || (R.tags.bits != 0 && (!k32 || R.tags.lo >= 32)));
    constexpr E T = static_cast<E>(R.timeField);
    constexpr E kLow32 = 0xFFFFFFFFu;
    using Tally = OutcomeTally;
    const U zero = {};
    const U mask = zero + static_cast<E>(kc.mask);
    const U offset = zero + static_cast<E>(kc.offset);
    const uint32_t sh1 = static_cast<uint32_t>(kc.shift - 1) & (k32 ? 31 : 63);
    const bool shifted = kc.shift > 0;
    const U range = zero + static_cast<E>(kc.range);
    const U placeLimit = zero + static_cast<E>(kc.placeLimit);
    const U room = zero + static_cast<E>(kc.room);
    // roimin <= c < roimax: in 32-bit lanes as two signed compares (an empty window holds
    // roimax at the lowest value), in 64-bit lanes as one unsigned compare.
    const I roiLo = (I)zero + static_cast<SE>(kc.roimin);
    const I roiHi = (I)zero + (kc.roiSpan != 0 ? static_cast<SE>(kc.roimin + static_cast<int64_t>(kc.roiSpan))
                                                : static_cast<SE>(k32 ? INT32_MIN : INT64_MIN));
    const U roiSpan = zero + static_cast<E>(kc.roiSpan);
    const U half = zero + static_cast<E>(kc.halfOffset);
    const U invert = zero + static_cast<E>(kc.invert);
    const U startsGoOn = zero + static_cast<E>(kc.startsGoOn);
    const U slotCodes = zero + static_cast<E>(kc.slotCodes);
    const U tagMask = zero + static_cast<E>(kc.tagMask & kc.tagRule);
    const I cycles = (I)zero + static_cast<SE>(kc.cycles);
    U starts = zero;
    // The last group, filled up with empty words.
    const uint32_t whole = n & ~(kN - 1);
    Word tail[kN] = {};
    std::memcpy(tail, static_cast<const unsigned char*>(words) + size_t{whole} * sizeof(Word), (n - whole) * sizeof(Word));
    for (uint32_t j = 0; j < n; j += kN) {
        const unsigned char* group = j < whole ? static_cast<const unsigned char*>(words) + size_t{j} * sizeof(Word)
                                               : reinterpret_cast<const unsigned char*>(tail);
        // `word`: the bits from 0 up that hold code, edge and time; `high`: those of the tags.
        U word, high, lost;
        if constexpr (!R.wide) {
            std::memcpy(&word, group, sizeof word);
            high = word;
            lost = word >> 31;
        } else if constexpr (k32) {
            U64x4 a, b;
            std::memcpy(&a, group, sizeof a);
            std::memcpy(&b, group + sizeof a, sizeof b);
            word = __builtin_shufflevector((U32x8)a, (U32x8)b, 0, 2, 4, 6, 8, 10, 12, 14);
            high = __builtin_shufflevector((U32x8)a, (U32x8)b, 1, 3, 5, 7, 9, 11, 13, 15);
            lost = high >> 31;
        } else {
            std::memcpy(&word, group, sizeof word);
            high = word;
            lost = word >> 63;
        }
        const U empty = (U)((word & kLow32) == 0);
        const U code = word & 15;
        // A time field of all ones reads as time 0.
        const U t = (word & ~(U)((word & T) == T) & mask) >> 5;
        const U hasSlot = (U)(((slotCodes >> code) & 1) != 0) & ~empty;
        const U start = (U)(code == 6) & (U)(t == 0) & hasSlot;
        starts -= start;
        // A START that goes no further counts only its start (and its data_lost mark).
        const U on = ~start | startsGoOn;
        U placed;
        I c;
        if constexpr (k32) {
            const U t32 = t - offset;
            const U value = shifted ? ((t32 >> sh1) + 1) >> 1 : t32;
            c = (I)value;
            if constexpr (R.fold32) placed = (U)(c >= 0);
            else placed = (U)(value < placeLimit);
            if constexpr (VerorNeg) placed &= (U)((I)t32 >= 0);
        } else {
            U value = t - offset;
            if (shifted) value = ((value >> sh1) + 1) >> 1;
            placed = (U)(value < placeLimit);
            c = (I)(((value & kLow32) ^ 0x80000000u) - 0x80000000u);
        }
        U inRoi;
        if constexpr (k32) inRoi = placed & (U)(c >= roiLo) & (U)(c < roiHi);
        else inRoi = placed & (U)((U)(c - roiLo) < roiSpan);
        U inRange = placed & (U)(c >= 0) & (U)((U)c < range);
        U seen = placed;
        U i = (U)c; // wraps like the channel arithmetic of the word-by-word loops
        if constexpr (L == SweepLoop::Plain) {
            i += half & (U)(((word ^ invert) & kEdge) != 0);
        } else if constexpr (L == SweepLoop::Tags) {
            // The sub-spectrum of the tag; a row beyond the cycles ends the word unseen.
            const U row = (high >> (k32 ? R.tags.lo - 32 : R.tags.lo)) & tagMask;
            const U rowOk = (U)((I)row < cycles);
            seen &= rowOk | ~inRange;
            inRange &= rowOk;
            i += (row & kLow32) * (range & kLow32);
        } else {
            // The cycle block of the sweep (pass 1); without one the word ends unseen.
            I32xN row32;
            std::memcpy(&row32, out.row + j, sizeof row32);
            const I row = __builtin_convertvector(row32, I);
            const U rowOk = (U)(row >= 0);
            seen = rowOk;
            placed &= rowOk;
            inRoi &= rowOk;
            inRange &= rowOk;
            i += ((U)row & kLow32) * (range & kLow32);
        }
        const U counted = inRange & (U)(i < room) & hasSlot & on;
        // data_lost: every word of a slot, or with the event's nges count (0x9).
        const U lostBits = R.lostAt == LostAt::Event ? lost & hasSlot & 1 : lost & seen & on & 1;
        const U bits = (((inRoi & Tally::kRoi) | (counted & Tally::kTot) | (seen & Tally::kGes)) & on) |
                       lostBits * Tally::kOfl;
        const U key = code | bits << 4 | (empty & kKeyEmpty) | (start & (kStartS<R> ? kKeyStart : 0));
        const U handed = placed & on & hasSlot;
        const typename Lanes::Index key32 = __builtin_convertvector(key, typename Lanes::Index);
        const typename Lanes::Index index32 = __builtin_convertvector(i & counted, typename Lanes::Index);
        const typename Lanes::Chan chan32 = __builtin_convertvector((I)(((U)c & handed) | ~handed), typename Lanes::Chan);
        std::memcpy(out.key + j, &key32, sizeof key32);
        std::memcpy(out.index + j, &index32, sizeof index32);
        std::memcpy(out.chan + j, &chan32, sizeof chan32);
    }
    E sum = 0;
    for (uint32_t l = 0; l < kN; ++l) sum += starts[l];
    out.starts = static_cast<uint32_t>(sum);
}

template <DecoderTraits R, SweepLoop L, bool VerorNeg>
void SweepVectorPassSse2(const BatchConsts& kc, const void* words, uint32_t n, SweepChunk& out)
{
    SweepVectorPass<R, L, VerorNeg>(kc, words, n, out);
}

template <DecoderTraits R, SweepLoop L, bool VerorNeg>
__attribute__((target("avx2"))) void SweepVectorPassAvx2(const BatchConsts& kc, const void* words, uint32_t n,
                                                         SweepChunk& out)
{
    SweepVectorPass<R, L, VerorNeg>(kc, words, n, out);
}

// What the sweep steps do for a word of an input code beside its count.
enum HandOffAct : uint8_t { kActCounter = 1, kActSw = 2, kActCollect = 4 };

// Loop D's first pass: the unwrap of every word of a slot, in the order of the stream, and the
// cycle block of its sweep. True when a word of the chunk needs the sweep steps after its count
// (a counter word or a hand-off).
template <DecoderTraits R>
inline bool SweepUnwrapPass(const BlockState& b, const uint8_t* act, const void* words, uint32_t n,
                            const CycleRule& rule, CycleCache& cycle, SweepChunk& out, int64_t& highest)
{
    using Word = WordOf<R>;
    uint32_t steps = 0;
    for (uint32_t j = 0; j < n; ++j) {
        out.sweep[j] = 0;
        out.row[j] = -1;
        const Word raw = LoadWord<Word>(words, j);
        if (EmptyWord<R>(raw)) continue;
        steps |= act[raw & 15];
        const int k = b.slotOf[raw & 15];
        if (k < 0) continue;
        const uint64_t sweep = SweepNumber<R, false>(b.slot[k].spectrum, raw, false);
        out.sweep[j] = sweep;
        if (static_cast<int64_t>(sweep) > highest) highest = static_cast<int64_t>(sweep);
        out.row[j] = cycle.Block(rule, sweep);
    }
    return steps != 0;
}

// The steps of a word after its count, as the word-by-word loops make them: a counter word
// decoded; for a word of a slot the S value of a start word into its sweep's slot, the
// sweep-history value and the sweep collection (`act`, by input code).
template <DecoderTraits R>
inline void SweepSteps(const BlockState& b, const SweepChunk& out, uint32_t j, const uint8_t* act, const void* words)
{
    const uint32_t key = out.key[j];
    const int code = static_cast<int>(key & 15);
    const uint32_t a = act[code];
    if (a & kActCounter) return CounterWord<R>(b.m, LoadWord<WordOf<R>>(words, j));
    const uint64_t sweep = out.sweep[j];
    if constexpr (kStartS<R>) {
        if ((key & kKeyStart) && b.sTable) b.sTable[sweep & 0xFFFF] = SValue<R>(LoadWord<WordOf<R>>(words, j));
    }
    if (!a) return;
    const SlotView& v = b.slot[b.slotOf[code]];
    if (a & kActSw) AddSwValue(v.inputBit, static_cast<uint32_t>(sweep));
    if ((a & kActCollect) && out.chan[j] >= 0)
        CollectSweep(b.collector, static_cast<uint16_t>(out.chan[j]), v.spectrum, static_cast<int>(sweep & 0xFFFF), sweep);
}

// Loops A and C after the vector pass, word by word in the order of the stream: the count and
// the tally of the key, and the unwrap of every word of a slot with the block's highest sweep;
// then the steps (SweepSteps) of the words that need them, in their order. The counts go to
// the input spectra, which none of the steps reads.
template <DecoderTraits R>
inline void SweepCountPass(BlockState& b, SweepChunk& out, uint32_t* const* cell, uint32_t (*tally)[kSweepKeys<R>],
                           const uint8_t* act, const void* words, uint32_t n, int64_t& highest)
{
    // A word needs its steps for its input code, or as a start word whose S value is kept.
    const uint32_t startSteps = kStartS<R> && b.sTable ? kKeyStart : 0;
    uint16_t steps[kBatchChunk];
    uint32_t nsteps = 0;
    for (uint32_t j = 0; j < n; ++j) {
        const uint32_t key = out.key[j];
        ++cell[key][out.index[j]];
        ++tally[j & 3][key];
        if (key & kKeyEmpty) continue;
        steps[nsteps] = static_cast<uint16_t>(j);
        nsteps += (act[key & 15] | (key & startSteps)) != 0;
        const int k = b.slotOf[key & 15];
        if (k < 0) continue;
        const uint64_t sweep = SweepNumber<R, false>(b.slot[k].spectrum, LoadWord<WordOf<R>>(words, j), false);
        out.sweep[j] = sweep;
        if (static_cast<int64_t>(sweep) > highest) highest = static_cast<int64_t>(sweep);
    }
    for (uint32_t i = 0; i < nsteps; ++i) SweepSteps<R>(b, out, steps[i], act, words);
}

// The batch constants of a block of loop L, or false when the block is walked word by word:
// it needs more than the common steps, its slots depart from each other, or (32-bit lanes) an
// index of a row could reach 2^32. Loops C and D place no event in an edge half.
template <DecoderTraits R, SweepLoop L>
bool SweepBatchConstsOf(const BlockState& b, const CycleRule& rule, BatchConsts& kc)
{
    if constexpr (L == SweepLoop::Cycles && R.startAfterPreset) return false; // start before unwrap
    if (!BatchConstsOf<R, L == SweepLoop::Tags>(b, kc, L == SweepLoop::Plain)) return false;
    if (kc.unwrittenCodes != 0) return false;
    if constexpr (R.time32 && L != SweepLoop::Plain) {
        const int32_t cycles = L == SweepLoop::Tags ? b.cycles : rule.cycles;
        if (cycles > 1 && uint64_t(cycles) * static_cast<uint64_t>(kc.range) > 0xFFFFFFFFu) return false;
    }
    return true;
}

// Loops A, C and D of a block batched; false (nothing done) when the block does not qualify.
template <DecoderTraits R, Numbering N, SweepLoop L>
bool BatchedSweepLoop(BlockState& b, const void* words, uint32_t count)
{
    const DecodePath path = ActiveDecodePath();
    if (path == DecodePath::Scalar) return false;
    const int m = b.m;
    const CycleRule rule = CycleRuleOf(m);
    BatchConsts kc;
    if (!SweepBatchConstsOf<R, L>(b, rule, kc)) return false;
    constexpr bool kVerorNeg = R.negativeTimeVeror && N == Numbering::Veror;
    // Where the count of each key goes: the slot's section with the count bit, else the
    // block's scratch cell at index 0.
    uint32_t* cell[kSweepKeys<R>];
    for (uint32_t key = 0; key < kSweepKeys<R>; ++key) {
        const int k = b.slotOf[key & 15];
        const bool counts = !(key & kKeyEmpty) && k >= 0 && (key >> 4 & OutcomeTally::kTot);
        cell[key] = counts ? b.slot[k].write : &b.scratch;
    }
    // What the sweep steps do for each input code beside the count.
    uint8_t act[16];
    for (int code = 0; code < 16; ++code) {
        const int k = b.slotOf[code];
        act[code] = k == kCounterWord ? kActCounter
                    : k >= 0 ? (b.slot[k].sw ? kActSw : 0) | (b.slot[k].collect ? kActCollect : 0)
                             : 0;
    }
    uint32_t tally[4][kSweepKeys<R>] = {};
    SweepChunk chunk;
    CycleCache cycle;
    uint32_t nstarts = b.nstarts;
    int64_t highest = b.highest;
    constexpr FastPath kForm = L == SweepLoop::Plain  ? FastPath::SweepPlain
                               : L == SweepLoop::Tags ? FastPath::SweepTags
                                                      : FastPath::SweepCycles;
    uint32_t at = 0;
    uint32_t chunks = 0;
    for (; at < count; at += kBatchChunk, ++chunks) {
        if (at != 0) {
            if (const BatchChunkHook hook = gBatchChunkHook.load(std::memory_order_relaxed)) hook(kForm, m, at);
        }
        if constexpr (L == SweepLoop::Plain && R.acceptTest) {
            if (!Accepting(m)) break;
        }
        // The starts preset armed or a replay window from another thread: the rest of the
        // block word by word.
        if (gEval.StartPresetOn[m].load(std::memory_order_relaxed) != 0) break;
        if (ReplayOn() && std::atomic_ref<int32_t>(gReplay.rangemode).load(std::memory_order_relaxed) != 0) break;
        const uint32_t n = count - at < kBatchChunk ? count - at : kBatchChunk;
        const void* part = static_cast<const unsigned char*>(words) + size_t{at} * sizeof(WordOf<R>);
        bool steps = true;
        if constexpr (L == SweepLoop::Cycles) steps = SweepUnwrapPass<R>(b, act, part, n, rule, cycle, chunk, highest);
        if (path == DecodePath::Avx2) SweepVectorPassAvx2<R, L, kVerorNeg>(kc, part, n, chunk);
        else SweepVectorPassSse2<R, L, kVerorNeg>(kc, part, n, chunk);
        nstarts += chunk.starts;
        if constexpr (L != SweepLoop::Cycles) {
            SweepCountPass<R>(b, chunk, cell, tally, act, part, n, highest);
        } else {
            CountKeys<kSweepKeys<R>>(chunk.key, chunk.index, n, cell, tally);
            if (steps || (b.sTable && chunk.starts)) {
                for (uint32_t j = 0; j < n; ++j)
                    if (!(chunk.key[j] & kKeyEmpty)) SweepSteps<R>(b, chunk, j, act, part);
            }
        }
    }
    b.nstarts = nstarts;
    b.highest = highest;
    CountBatchedBlock();
    CountFastBlock(kForm, chunks);
    // The tally into the block counters of the slots.
    OutcomeTally fold;
    for (uint32_t key = 0; key < kSweepKeys<R>; ++key) {
        const int k = b.slotOf[key & 15];
        if (k < 0 || (key & kKeyEmpty)) continue;
        fold.n[k][key >> 4 & 15] += tally[0][key] + tally[1][key] + tally[2][key] + tally[3][key];
    }
    fold.Fold(b);
    if (at < count) { // the rest word by word
        const void* rest = static_cast<const unsigned char*>(words) + size_t{at} * sizeof(WordOf<R>);
        if constexpr (L == SweepLoop::Plain) WordByWordLoop<R, N, false, false>(b, rest, count - at);
        else if constexpr (L == SweepLoop::Tags) SweepCycleLoop<R, N, CycleLoop::Tags>(b, rest, count - at);
        else SweepCycleLoop<R, N, CycleLoop::Software>(b, rest, count - at);
    }
    return true;
}

} // namespace frame::detail
