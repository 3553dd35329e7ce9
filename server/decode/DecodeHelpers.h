// Small functions that every event decoder applies to every event: the rounding shifts that
// bin a time, the tag index, the fold of a channel into the module's sweep, and where an input
// slot's counts go. Called per event on the decoding threads of several modules at once: no
// allocation, no lock, no floating point; they only read settings that do not change during
// a run. `module` is 0..3 (the decoders check it once per block).
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

#include "EvalState.h"
#include "ModuleRecord.h"
#include "RunControl.h"
#include "Settings.h"
#include "SpectrumMemory.h"

// Rounding right shift by n bits (binning by 2^n, halves upwards): the value itself for n <= 0,
// else ((value >> (n - 1)) + 1) >> 1 in the width of the value. The shift count is taken
// modulo the width and the + 1 wraps, so RoundShiftU32(0xFFFFFFFF, 1) is 0: stored list files
// were binned that way.
inline uint32_t RoundShiftU32(uint32_t value, int32_t n)
{
    if (n <= 0) return value;
    return ((value >> ((n - 1) & 31)) + 1u) >> 1;
}
inline uint64_t RoundShiftU64(uint64_t value, int32_t n)
{
    if (n <= 0) return value;
    return ((value >> ((n - 1) & 63)) + 1u) >> 1;
}
// The signed forms shift arithmetically: -3 shifted by 1 is -1.
inline int64_t RoundShiftI64(int64_t value, int32_t n)
{
    if (n <= 0) return value;
    const uint64_t shifted = static_cast<uint64_t>(value >> ((n - 1) & 63)) + 1u;
    return static_cast<int64_t>(shifted) >> 1;
}
inline int32_t RoundShiftI32(int32_t value, int32_t n)
{
    if (n <= 0) return value;
    const uint32_t shifted = static_cast<uint32_t>(value >> ((n - 1) & 31)) + 1u;
    return static_cast<int32_t>(shifted) >> 1;
}

// The sub-spectrum of an event's tag field. Binary tags give the masked tag itself. One-hot
// tags (sweepmode bit 13) give 0 for no bit, k + 1 for bit k alone, and tagbits + 1 for
// anything else (also for any tag above 2^(tagbits - 1)); the callers drop an index at or
// beyond `cycles`, so tagbits + 1 collects the invalid tags when `cycles` allows it.
// TagRule holds what the index depends on, so that a decoder reads it once per block.
struct TagRule {
    uint32_t mask;   // the module record's TagMask
    bool oneHot;     // sweepmode bit 13
    int32_t tagbits;
};
inline TagRule TagRuleOf(int module)
{
    return {gModuleRecord[module].TagMask, (gTav[module].sweepmode & SweepMode::OneHotTags) != 0,
            gTav[module].tagbits};
}
inline int32_t TagIndex(const TagRule& rule, uint32_t tag)
{
    tag &= rule.mask;
    if (!rule.oneHot) return static_cast<int32_t>(tag);
    const int32_t invalid = rule.tagbits + 1;
    // tagbits 0: the bound is 2^31, which as a signed value is below every tag.
    const int32_t bound = static_cast<int32_t>(1u << ((rule.tagbits - 1) & 31));
    if (static_cast<int32_t>(tag) > bound) return invalid;
    if (tag == 0) return 0;
    if (tag & (tag - 1)) return invalid;
    return std::countr_zero(tag) + 1;
}
inline int32_t TagToIndex(int module, uint32_t tag)
{
    return TagIndex(TagRuleOf(module), tag);
}

// Folded mode: a channel taken modulo the range R of the module's first spectrum (remainder
// with the sign of the dividend); interleaved, the first half of the sweep goes to the even
// channels (2r for r <= R/2) and the second half to the odd ones (2(r - R/2) - 1). With an
// even R the remainder R/2 maps to R, one past the last channel, which the caller drops: the
// last channel is never filled, as in stored spectra. A range of 0 has no fold: -1 (dropped).
inline int32_t FoldInterleaved(int module, int64_t r, int64_t range)
{
    if (!gEval.Interleaved[module]) return static_cast<int32_t>(r);
    const int64_t half = range >> 1;
    return static_cast<int32_t>(r <= half ? 2 * r : 2 * (r - half) - 1);
}
inline int32_t FoldChannel32(int module, int32_t channel)
{
    const int64_t range = static_cast<int32_t>(gSetting[module].range);
    if (range == 0) return -1;
    return FoldInterleaved(module, static_cast<int32_t>(channel % range), range);
}
inline int32_t FoldChannel64(int module, int64_t value)
{
    const int64_t range = static_cast<int32_t>(gSetting[module].range);
    if (range == 0) return -1;
    const int64_t r = range == -1 ? 0 : value % range;
    return FoldInterleaved(module, static_cast<int32_t>(r), range);
}

// |x|; the most negative value is returned unchanged.
inline int64_t Abs64(int64_t x)
{
    return x >= 0 ? x : static_cast<int64_t>(0 - static_cast<uint64_t>(x));
}

// The spectrum of input slot j of module m: m + j x modules for slots 0..6, the module's last
// input m + LastInputOffset for slot 7; -1 when that falls outside the input spectra.
inline int SlotSpectrum(int m, int j)
{
    const int64_t s = j == kMaxInputs - 1 ? int64_t{m} + gRun.LastInputOffset[m]
                                          : int64_t{m} + int64_t{j} * ModuleCount();
    return s >= 0 && s < kInputSpectra ? static_cast<int>(s) : -1;
}

// Channels of input spectrum s's mapped counts section from where its WritePtr stands (a
// later cycle block of sequential cycles) to the end of the section; 0 when the spectrum is
// not written or its WritePtr lies outside the section. Every count a decoder adds at
// WritePtr[s][c] needs 0 <= c < SectionRoom(s), the channel computed in 64 bits.
inline uint64_t SectionRoom(int s)
{
    const uint32_t* ptr = gEval.WritePtr[s];
    const uint32_t* base = SpecCounts(s);
    if (!ptr || !base) return 0;
    // Compared as addresses: a pointer below the section wraps to a huge offset.
    const uint64_t offset = (reinterpret_cast<uintptr_t>(ptr) - reinterpret_cast<uintptr_t>(base)) / sizeof(uint32_t);
    return offset < gSections.MappedChannels[s] ? gSections.MappedChannels[s] - offset : 0;
}
inline bool ChannelInSection(int s, int64_t c)
{
    return c >= 0 && static_cast<uint64_t>(c) < SectionRoom(s);
}

// A preset of module m was reached: records it once per run. True for the first report, when
// the module's stop becomes due; the decoder carries the stop out after its block
// (CarryOutPresetStop), so the per-event path never waits for the module.
inline bool RequestPresetStop(int m)
{
    uint32_t none = 0;
    return gEval.PresetStop[m].compare_exchange_strong(none, 1, std::memory_order_relaxed);
}

// The status sums of the spectra and the value words of their sections are read by the
// user-interface thread (and other programs) while the module's decoding thread adds to them:
// whole-word relaxed loads and stores, one writer.
inline double StatusGet(const double& v)
{
    return std::atomic_ref<double>(const_cast<double&>(v)).load(std::memory_order_relaxed);
}
inline void StatusPut(double& v, double x)
{
    std::atomic_ref<double>(v).store(x, std::memory_order_relaxed);
}
inline void StatusAdd(double& v, double x)
{
    StatusPut(v, StatusGet(v) + x);
}

