// The batched form of the plain loops A and C (FramePlain.h) of the formats without sweep
// counter, taken by a block whose slots need only the common steps and share their range, ROI,
// section room and shift: a vector pass over a chunk of words settles for each word its outcome
// (the word's input code and outcome bits as one key) and the index of its count; a scalar pass
// then adds the counts and tallies the keys. The block counters come from the tally after the
// block, the starts from the vector pass's sums. Counter words go to their decoding in the
// scalar pass, in the order of the stream. Any other block is walked word by word (PlainLoop):
// the two give the same counts, statistics and status. The formats with sweep counter have
// their own batched form (FrameSweepBatch.h), built on the block constants of this one.
//
// The vector pass is written once with the compiler's generic vectors (four 64-bit lanes, or
// eight 32-bit lanes for the 32-bit words) and compiled twice: for SSE2, which every x86-64
// has, and for AVX2 (function-level target), chosen at run time (DecodePath.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

#include "DecodePath.h"
#include "FrameBlock.h"
#include "FramePlain.h"

namespace frame::detail {

inline constexpr uint32_t kBatchChunk = 256; // words per vector pass; a multiple of 8
inline constexpr uint32_t kKeyEmpty = 0x100; // key bit of a word that carries nothing
inline constexpr uint32_t kKeys = 0x200;

// The values of a batched block, the same for every word.
struct BatchConsts {
    uint64_t mask;       // the word mask: TimeMask (32-bit words) or TimeMask64
    uint64_t offset;     // FirstChanOffset (32-bit arithmetic) or FirstChanOffset64
    int32_t shift;       // BinShift of every active slot
    int64_t range;
    int64_t roimin;
    uint64_t roiSpan;
    uint64_t placeLimit; // sweep-counter formats: a binned value below it is a channel
    uint64_t room;       // below 2^32: an index fits 32 bits
    int64_t halfOffset;  // EdgeHalves (32-bit format), else 0
    uint64_t invert;     // 0x10 when the edge is inverted (only with halfOffset)
    int64_t endlessMask;
    uint64_t tagLo;      // the tag field: lowest bit, value mask
    uint64_t tagMask;
    uint64_t tagRule;    // TagMask of the module (binary tags)
    int64_t cycles;
    uint64_t startsGoOn; // all ones when a START goes on as an event, else 0
    uint64_t slotCodes;  // bit c: input code c has a slot
    uint64_t counterCodes; // bit c: input code c is a counter word
    uint64_t unwrittenCodes; // bit c: input code c has a slot whose spectrum is not written
};

void CountBatchedBlock();

// What the vector pass leaves for the scalar pass.
struct BatchOut {
    uint16_t key[kBatchChunk];
    uint32_t index[kBatchChunk];
    uint32_t starts;
    bool counters; // a counter word is among the chunk's words
};

// The vector pass of a chunk of `n` words, four at a time in 64-bit lanes: per word its key
// (input code, outcome bits by the loop's rules as in OutcomeTally, the empty-word bit) and
// the index of its count (0 when it counts nothing); the chunk's START words and whether a
// counter word is among them.
template <DecoderTraits R, bool Tags, bool Endless>
__attribute__((always_inline)) inline void BatchVectorPass(const BatchConsts& kc, const void* words, uint32_t n,
                                                           BatchOut& out)
{
    typedef uint64_t U4 __attribute__((vector_size(32)));
    typedef int64_t I4 __attribute__((vector_size(32)));
    typedef uint32_t U32x4 __attribute__((vector_size(16)));
    typedef uint16_t U16x4 __attribute__((vector_size(8)));
    using Word = WordOf<R>;
    constexpr int kTopBit = R.wide ? 63 : 31;
    constexpr uint64_t T = R.timeField;
    constexpr uint64_t kLow32 = 0xFFFFFFFFu;
    static_assert(R.sweeps.bits == 0 && !R.time32);
    const U4 zero = {};
    const U4 mask = zero + kc.mask;
    const U4 offset = zero + kc.offset;
    const uint32_t sh1 = static_cast<uint32_t>(kc.shift - 1) & 63;
    const bool shifted = kc.shift > 0;
    const I4 range = (I4)zero + kc.range;
    const I4 roimin = (I4)zero + kc.roimin;
    const U4 roiSpan = zero + kc.roiSpan;
    const U4 room = zero + kc.room;
    const U4 startsGoOn = zero + kc.startsGoOn;
    const U4 slotCodes = zero + kc.slotCodes;
    const U4 counterCodes = zero + kc.counterCodes;
    const U4 unwrittenCodes = zero + kc.unwrittenCodes;
    U4 starts = zero;
    U4 counters = zero;
    // The last group of four, filled up with empty words.
    const uint32_t whole = n & ~3u;
    Word tail[4] = {};
    std::memcpy(tail, static_cast<const unsigned char*>(words) + size_t{whole} * sizeof(Word), (n - whole) * sizeof(Word));
    for (uint32_t j = 0; j < n; j += 4) {
        const void* group = j < whole ? static_cast<const unsigned char*>(words) + size_t{j} * sizeof(Word)
                                      : static_cast<const void*>(tail);
        U4 raw;
        if constexpr (R.wide) {
            std::memcpy(&raw, group, sizeof raw);
        } else {
            U32x4 r32;
            std::memcpy(&r32, group, sizeof r32);
            raw = __builtin_convertvector(r32, U4);
        }
        U4 empty;
        if constexpr (R.zero == ZeroWord::LowByte) empty = (U4)((raw & 0xFF) == 0);
        else if constexpr (R.zero == ZeroWord::Low32) empty = (U4)((raw & kLow32) == 0);
        else empty = (U4)(raw == 0);
        const U4 code = raw & 15;
        const U4 edge = raw & kEdge;
        const U4 lost = (raw >> kTopBit) & 1;
        // A time field of all ones reads as time 0.
        U4 w;
        if constexpr (R.saturateRaw) {
            w = raw & ~(U4)((raw & T) == T) & mask;
        } else {
            w = raw & mask;
            w &= ~(U4)((w & T) == T);
        }
        const U4 t = w >> 5;
        const U4 hasSlot = (U4)(((slotCodes >> code) & 1) != 0) & ~empty;
        counters |= (U4)(((counterCodes >> code) & 1) != 0) & ~empty;
        const U4 start = (U4)(code == 6) & (U4)(t == 0) & hasSlot;
        starts -= start;
        // A START that goes no further, and a word of a spectrum that is not written, count
        // only their dispatch.
        const U4 on = (~start | startsGoOn) & (U4)(((unwrittenCodes >> code) & 1) == 0);
        U4 placed;
        I4 c;
        U4 value = t - offset;
        if (shifted) value = ((value >> sh1) + 1) >> 1;
        if constexpr (Endless) {
            c = (I4)((((value & (U4)(zero + kc.endlessMask)) & kLow32) ^ 0x80000000u) - 0x80000000u);
            placed = (U4)(c < range);
        } else {
            placed = (U4)((I4)value < range);
            c = (I4)(((value & kLow32) ^ 0x80000000u) - 0x80000000u);
        }
        const U4 inRoi = placed & (U4)((U4)(c - roimin) < roiSpan);
        U4 inRange = placed & (U4)((U4)c < (U4)range);
        U4 seen = placed;
        I4 i = c;
        if constexpr (Tags) {
            // The tag field is below 2^31 (BatchConstsOf): the row is never negative, and the
            // product of two values below 2^32 is the widening multiply of their low halves.
            const U4 row = (raw >> kc.tagLo) & kc.tagMask & kc.tagRule;
            const U4 rowOk = (U4)((I4)row < kc.cycles);
            seen &= rowOk | ~inRange;
            inRange &= rowOk;
            i += (I4)((row & kLow32) * ((U4)range & kLow32));
        }
        if constexpr (R.plainSplits) i += (I4)((U4)((edge ^ kc.invert) != 0) & (U4)(zero + kc.halfOffset));
        const U4 counted = inRange & (U4)((U4)i < room) & hasSlot & on;
        U4 bits;
        using Tally = OutcomeTally;
        if constexpr (R.ngesAtDispatch) {
            bits = ((inRoi & Tally::kRoi) | (counted & Tally::kTot) | (lost & counted & 1) * Tally::kOfl) & on;
            bits |= Tally::kGes;
        } else {
            bits = ((inRoi & Tally::kRoi) | (counted & Tally::kTot) | (lost & seen & 1) * Tally::kOfl |
                    (seen & Tally::kGes)) &
                   on;
        }
        const U4 key = code | bits << 4 | (empty & kKeyEmpty);
        const U16x4 key16 = __builtin_convertvector(key, U16x4);
        const U32x4 index32 = __builtin_convertvector((U4)i & counted, U32x4);
        std::memcpy(out.key + j, &key16, sizeof key16);
        std::memcpy(out.index + j, &index32, sizeof index32);
    }
    out.starts = static_cast<uint32_t>(starts[0] + starts[1] + starts[2] + starts[3]);
    out.counters = (counters[0] | counters[1] | counters[2] | counters[3]) != 0;
}

// The vector pass of the 32-bit words with 32-bit time arithmetic, eight words at a time in
// 32-bit lanes: the 64-bit steps of the loop give the same values here, since the block's
// range, half offset and room keep every channel and index below 2^32 (BatchConstsOf).
template <DecoderTraits R>
__attribute__((always_inline)) inline void BatchVectorPass32(const BatchConsts& kc, const void* words, uint32_t n,
                                                             BatchOut& out)
{
    static_assert(!R.wide && R.time32 && R.saturateRaw && R.tags.bits == 0 && !R.endless && R.sweeps.bits == 0);
    typedef uint32_t U8 __attribute__((vector_size(32)));
    typedef int32_t I8 __attribute__((vector_size(32)));
    typedef uint16_t U16x8 __attribute__((vector_size(16)));
    constexpr uint32_t T = static_cast<uint32_t>(R.timeField);
    const U8 zero = {};
    const U8 mask = zero + static_cast<uint32_t>(kc.mask);
    const U8 offset = zero + static_cast<uint32_t>(kc.offset);
    const uint32_t sh1 = static_cast<uint32_t>(kc.shift - 1) & 31;
    const bool shifted = kc.shift > 0;
    const U8 range = zero + static_cast<uint32_t>(kc.range);
    // roimin <= c < roimax; an empty window takes nothing (roimax held at the lowest value).
    const I8 roiLo = (I8)zero + static_cast<int32_t>(kc.roimin);
    const I8 roiHi = (I8)zero + (kc.roiSpan != 0 ? static_cast<int32_t>(kc.roimin + static_cast<int64_t>(kc.roiSpan))
                                                  : INT32_MIN);
    const U8 room = zero + static_cast<uint32_t>(kc.room);
    const U8 half = zero + static_cast<uint32_t>(kc.halfOffset);
    const U8 invert = zero + static_cast<uint32_t>(kc.invert);
    const U8 startsGoOn = zero + static_cast<uint32_t>(kc.startsGoOn);
    // Bit c: code c has a slot; bit 16 + c: its spectrum is not written.
    const U8 classes = zero + static_cast<uint32_t>(kc.slotCodes | kc.unwrittenCodes << 16);
    const U8 counterCodes = zero + static_cast<uint32_t>(kc.counterCodes);
    U8 starts = zero;
    U8 counters = zero;
    const uint32_t whole = n & ~7u;
    uint32_t tail[8] = {};
    std::memcpy(tail, static_cast<const unsigned char*>(words) + size_t{whole} * 4, (n - whole) * 4);
    for (uint32_t j = 0; j < n; j += 8) {
        const void* group = j < whole ? static_cast<const unsigned char*>(words) + size_t{j} * 4
                                      : static_cast<const void*>(tail);
        U8 raw;
        std::memcpy(&raw, group, sizeof raw);
        const U8 empty = (U8)(raw == 0);
        const U8 code = raw & 15;
        const U8 lost = raw >> 31;
        const U8 t = (raw & ~(U8)((raw & T) == T) & mask) >> 5;
        const U8 cls = classes >> code;
        const U8 hasSlot = (U8)((cls & 1) != 0) & ~empty;
        counters |= (U8)(((counterCodes >> code) & 1) != 0) & ~empty;
        const U8 start = (U8)(code == 6) & (U8)(t == 0) & hasSlot;
        starts -= start;
        const U8 on = (~start | startsGoOn) & (U8)((cls & 0x10000) == 0);
        const U8 t32 = t - offset;
        const I8 c = (I8)(shifted ? ((t32 >> sh1) + 1) >> 1 : t32);
        // The ROI is tested on any channel, also a negative one.
        const U8 inRoi = (U8)(c >= roiLo) & (U8)(c < roiHi);
        const U8 inRange = (U8)(c >= 0) & (U8)((U8)c < range);
        const U8 i = (U8)c + (half & (U8)(((raw ^ invert) & kEdge) != 0));
        const U8 counted = inRange & (U8)(i < room) & hasSlot & on;
        using Tally = OutcomeTally;
        const U8 bits =
            (((inRoi & Tally::kRoi) | (counted & Tally::kTot) | (lost & counted & 1) * Tally::kOfl) & on) | Tally::kGes;
        const U8 key = code | bits << 4 | (empty & kKeyEmpty);
        const U16x8 key16 = __builtin_convertvector(key, U16x8);
        const U8 index = i & counted;
        std::memcpy(out.key + j, &key16, sizeof key16);
        std::memcpy(out.index + j, &index, sizeof index);
    }
    uint32_t sum = 0;
    uint32_t any = 0;
    for (int l = 0; l < 8; ++l) {
        sum += starts[l];
        any |= counters[l];
    }
    out.starts = sum;
    out.counters = any != 0;
}

// The 32-bit words in 32-bit lanes, the 64-bit words (also those with a 32-bit time word) in
// 64-bit lanes.
template <DecoderTraits R, bool Tags, bool Endless>
void BatchVectorPassSse2(const BatchConsts& kc, const void* words, uint32_t n, BatchOut& out)
{
    if constexpr (!R.wide) BatchVectorPass32<R>(kc, words, n, out);
    else BatchVectorPass<R, Tags, Endless>(kc, words, n, out);
}

template <DecoderTraits R, bool Tags, bool Endless>
__attribute__((target("avx2"))) void BatchVectorPassAvx2(const BatchConsts& kc, const void* words, uint32_t n,
                                                         BatchOut& out)
{
    if constexpr (!R.wide) BatchVectorPass32<R>(kc, words, n, out);
    else BatchVectorPass<R, Tags, Endless>(kc, words, n, out);
}

// A slot that takes words needs more than the common steps of the batched loops: no write
// position, edge pairing or width rows, an ROI preset, or the module folds. (The hand-offs of
// the sweep-counter formats are made by their batched form; the other formats make none in
// these loops.)
inline bool NeedsOwnSteps(const BlockState& b, const SlotView& v)
{
    return !v.write || v.pairOrRows || v.roiPreset || b.fold;
}

// The block's batch constants, or false when the block needs more than the common steps (the
// starts preset armed, a slot that takes words with more steps of its own), a slot that
// takes words departs from the others, a room is too large for 32-bit indices, or the tags
// are one-hot: then the block is walked word by word. Slots that take no words do not matter.
// `halves`: the loop places falling edges in the second half of a spectrum (EdgeHalves); the
// loops that do not take the half offset as 0.
template <DecoderTraits R, bool Tags>
bool BatchConstsOf(const BlockState& b, BatchConsts& kc, bool halves = true)
{
    kc = BatchConsts{};
    if (b.startsPreset) return false;
    const SlotView* first = nullptr;
    for (int code = 0; code < 16; ++code) {
        const int k = b.slotOf[code];
        if (k == kCounterWord) kc.counterCodes |= 1u << code;
        if (k < 0) continue;
        kc.slotCodes |= 1u << code;
        const SlotView& v = b.slot[k];
        if (!v.write) { // a spectrum that is not written: the word is only dispatched
            kc.unwrittenCodes |= 1u << code;
            continue;
        }
        if (NeedsOwnSteps(b, v) || v.room > 0xFFFFFFFFu) return false;
        if (!first) {
            first = &v;
            continue;
        }
        if (v.range != first->range || v.roimin != first->roimin || v.roiSpan != first->roiSpan ||
            v.room != first->room || v.shift != first->shift)
            return false;
        if (halves && (v.halfOffset != first->halfOffset || (v.halfOffset != 0 && v.invert != first->invert)))
            return false;
    }
    if constexpr (Tags) {
        if (b.tags.oneHot) return false;
    }
    // 32-bit lanes: every channel with its half offset and every index below 2^32.
    if (first) {
        kc.shift = first->shift;
        kc.range = first->range;
        kc.roimin = first->roimin;
        kc.roiSpan = first->roiSpan;
        kc.placeLimit = first->placeLimit; // from the range, alike with it
        kc.room = first->room;
        kc.halfOffset = halves ? first->halfOffset : 0;
        kc.invert = first->invert;
    }
    if constexpr (R.time32) {
        if (static_cast<uint64_t>(kc.range) + static_cast<uint64_t>(kc.halfOffset) > 0xFFFFFFFFu) return false;
    }
    kc.mask = R.time32 ? b.timeMask32 : b.timeMask64;
    kc.offset = R.time32 ? b.timeOffset32 : b.timeOffset64;
    kc.endlessMask = b.endlessMask;
    const TagPlace place = TagPlaceOf(b.tagField);
    kc.tagLo = R.speedTags ? place.lo : R.tags.lo;
    kc.tagMask = R.speedTags ? place.mask : R.tags.ValueMask();
    kc.tagRule = b.tags.mask;
    if (kc.tagMask > 0x7FFFFFFFu) return false;
    kc.cycles = b.cycles;
    kc.startsGoOn = b.startEvents ? ~uint64_t{0} : 0;
    return true;
}

// The counts of one chunk and its tally: four copies of the tally (of `Keys` keys), so that
// the words of one outcome in a row do not wait for each other's increment.
template <uint32_t Keys, typename Key>
inline void CountKeys(const Key* key, const uint32_t* index, uint32_t n, uint32_t* const* cell,
                      uint32_t (*tally)[Keys])
{
    uint32_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const uint32_t k0 = key[j], k1 = key[j + 1], k2 = key[j + 2], k3 = key[j + 3];
        ++cell[k0][index[j]];
        ++cell[k1][index[j + 1]];
        ++cell[k2][index[j + 2]];
        ++cell[k3][index[j + 3]];
        ++tally[0][k0];
        ++tally[1][k1];
        ++tally[2][k2];
        ++tally[3][k3];
    }
    for (; j < n; ++j) {
        ++cell[key[j]][index[j]];
        ++tally[0][key[j]];
    }
}

// The counts of one chunk and its tally, then its counter words in their order.
template <DecoderTraits R>
inline void BatchScalarPass(BlockState& b, const BatchOut& out, uint32_t* const* cell, uint32_t (*tally)[kKeys],
                            const void* words, uint32_t n)
{
    CountKeys<kKeys>(out.key, out.index, n, cell, tally);
    if (out.counters) {
        for (uint32_t j = 0; j < n; ++j) {
            const WordOf<R> raw = LoadWord<WordOf<R>>(words, j);
            if (!EmptyWord<R>(raw) && b.slotOf[raw & 15] == kCounterWord) CounterWord<R>(b.m, raw);
        }
    }
}

// Loops A and C of a block batched; false (nothing done) when the block does not qualify.
template <DecoderTraits R, Numbering N, bool Tags, bool Endless>
bool BatchedPlainLoop(BlockState& b, const void* words, uint32_t count)
{
    static_assert(R.sweeps.bits == 0, "the formats with sweep counter have their own batched form");
    const DecodePath path = ActiveDecodePath();
    if (path == DecodePath::Scalar) return false;
    BatchConsts kc;
    if (!BatchConstsOf<R, Tags>(b, kc)) return false;
    // Where the count of each key goes: the slot's section when the key has the count bit,
    // else the block's scratch cell (its index is then 0).
    uint32_t* cell[kKeys];
    for (uint32_t key = 0; key < kKeys; ++key) {
        const int k = b.slotOf[key & 15];
        const bool counts = !(key & kKeyEmpty) && k >= 0 && b.slot[k].write && (key >> 4 & OutcomeTally::kTot);
        cell[key] = counts ? b.slot[k].write : &b.scratch;
    }
    uint32_t tally[4][kKeys] = {};
    BatchOut out;
    const int m = b.m;
    uint32_t nstarts = b.nstarts;
    uint32_t chunks = 0;
    for (uint32_t at = 0; at < count; at += kBatchChunk, ++chunks) {
        if constexpr (R.acceptTest) {
            if (!Accepting(m)) break;
        }
        const uint32_t n = count - at < kBatchChunk ? count - at : kBatchChunk;
        const void* chunk = static_cast<const unsigned char*>(words) + size_t{at} * sizeof(WordOf<R>);
        if (path == DecodePath::Avx2) BatchVectorPassAvx2<R, Tags, Endless>(kc, chunk, n, out);
        else BatchVectorPassSse2<R, Tags, Endless>(kc, chunk, n, out);
        nstarts += out.starts;
        BatchScalarPass<R>(b, out, cell, tally, chunk, n);
    }
    b.nstarts = nstarts;
    CountBatchedBlock();
    CountFastBlock(FastPath::PlainBatch, chunks);
    // The tally into the block counters of the slots.
    OutcomeTally fold;
    for (uint32_t key = 0; key < kKeyEmpty; ++key) {
        const int k = b.slotOf[key & 15];
        if (k < 0) continue;
        fold.n[k][key >> 4] += tally[0][key] + tally[1][key] + tally[2][key] + tally[3][key];
    }
    fold.Fold(b);
    return true;
}

} // namespace frame::detail
