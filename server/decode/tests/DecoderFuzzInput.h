// The random runs of the decoders' fuzz target, shared with the test that compares the
// batched plain loops with the word-by-word loop: settings of a run (every format, both
// numberings, every mode and preset, interleaved pairs, derived spectra fed by the
// sweep-counter formats, live settings changed after the sections were laid out, replay
// windows of any value, erases while the module runs) and random blocks, decoded through the
// decoder choice.
//
// The input drives every decision; once it is used up, a generator seeded from the input
// goes on, so that short inputs still give whole runs and blocks.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DecodeHelpers.h"
#include "DecodePath.h"
#include "EvalRun.h"
#include "EventDecoder.h"
#include "Evaluation.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "WordEncoder.h"
#include "WordFormats.h"

namespace fuzzrun {

class Source {
public:
    Source(const uint8_t* data, size_t size) : data_(data), size_(size)
    {
        uint64_t h = 1469598103934665603ull;
        for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
        rng_.seed(h);
    }
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : static_cast<uint8_t>(rng_()); }
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }
    uint64_t U64() { return uint64_t{U32()} << 32 | U32(); }
    uint32_t Below(uint32_t n) { return n ? U32() % n : 0; }
    bool Chance(uint32_t percent) { return Below(100) < percent; }
    template <typename T, size_t N>
    T Pick(const T (&items)[N]) { return items[Below(N)]; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    std::mt19937_64 rng_;
};

// The sweepmode bits that change what the decoders do.
constexpr uint32_t kModeBits = SweepMode::TimeDiff | 0x6 | SweepMode::RefInput2 | SweepMode::Endless |
                               SweepMode::TagBits | SweepMode::PulseWidth | SweepMode::OneHotTags |
                               SweepMode::RefStart | SweepMode::StartSpectrum | 0x00FF0000 | SweepMode::Folded |
                               SweepMode::Interleaved;

inline RunSetup RandomSetup(Source& in)
{
    RunSetup s;
    s.modules = 1 + static_cast<int>(in.Below(kMaxModules));
    s.model = in.Pick({4u, 5u, 6u});
    s.timePatch = in.Pick({uint16_t{0x18}, uint16_t{0x5}, uint16_t{0x25}, uint16_t{0x2D}, uint16_t{0x1}, uint16_t{0x1},
                           uint16_t{0x1C}, uint16_t{0x9}, uint16_t{0xD}, uint16_t{0x11}, uint16_t{0x15}, uint16_t{0x21},
                           uint16_t{0x29}, uint16_t{0x31}, uint16_t{0x35}});
    s.speed = in.Chance(90) ? 3 + static_cast<int>(in.Below(5)) : static_cast<int>(in.U32());
    s.tofnum = 1 + static_cast<int32_t>(in.Below(kMaxInputs));
    s.range = in.Chance(10) ? 0 : 1 + in.Below(1024);
    s.roimin = static_cast<int32_t>(in.Below(s.range + 2)) - 1;
    s.roimax = in.Chance(10) ? -1 : static_cast<int32_t>(in.Below(s.range + 64));
    s.evpreset = in.Chance(30) ? in.Below(8) : 0;
    s.bitshift = in.Below(4) | (in.Chance(10) ? in.Below(64) : 0) | (in.Chance(20) ? in.U32() << 16 : 0);
    s.cftfak = in.Chance(50) ? 0x02580100 : in.U32();
    s.sweepmode = in.U32() & kModeBits;
    if (in.Chance(75)) s.sweepmode &= ~0x00FF0000u; // most runs with every input on
    s.prena = in.U32() & 0xFFF;
    s.swpreset = in.Below(8);
    s.cycles = static_cast<int32_t>(in.Below(9));
    s.sequences = static_cast<int32_t>(in.Below(4));
    s.tagbits = static_cast<int32_t>(in.Below(18));
    s.periods = in.Below(4);
    s.folding = in.Chance(50);
    s.showstarts = in.Chance(50);
    s.fstchan = in.Chance(30) ? in.Below(4) : 0;
    for (uint32_t& t : s.threshold) t = in.Pick({0x2092Cu, 0x92Cu, 0x2492Cu, 0x2892Cu, 0x2C92Cu, 0xC92Cu});
    s.slotMask = in.Chance(20) ? static_cast<uint16_t>(in.U32()) : 0;
    if (s.timePatch == 0x1 && in.Chance(50)) s.sweepmode |= SweepMode::TimeDiff | SweepMode::Endless;
    if (in.Chance(40)) {
        s.isumPairs = in.Below(8);
        for (uint16_t& d : s.minChannel) d = static_cast<uint16_t>(in.Chance(50) ? in.Below(16) : in.U32());
    }
    s.stopBuffers = in.Chance(20);
    s.swMask = in.Chance(30) ? static_cast<uint16_t>(in.U32()) : 0;
    s.scaler = in.Chance(40);
    s.tof = in.Chance(30);
    s.tofShift = in.Below(80);
    s.presetScaled = in.Chance(15);
    s.roiPresetBase = in.Chance(20) ? in.Below(8) : 0;
    if (in.Chance(20)) s.evpreset = in.Pick({0.0, -1.0, std::nan(""), 1e300});
    // Derived spectra of inputs 1 and 2, whose sweep slots then exist.
    if (in.Chance(25)) {
        s.derivedRange = 1 + in.Below(2048);
        s.derivedXdim = 1 + static_cast<int32_t>(in.Below(80));
        s.derivedRoiLow = static_cast<int32_t>(in.Below(s.range + 8)) - 4;
        s.derivedRoiHigh = s.derivedRoiLow + static_cast<int32_t>(in.Below(600));
        s.derivedSw = in.Chance(50);
        s.slotMask |= static_cast<uint16_t>(1u | 1u << s.modules);
    }
    return s;
}

// Settings changed behind the decoders' back: ranges and cycles beyond the laid-out
// sections, a section smaller than its range, presets already reached, pair spectra grown
// past their sections or pointing anywhere, sweeps per cycle and sequences of any value, a
// write position moved on by a cycle block, tables of the time differences missing, sweep
// numbers beyond 2^31.
inline void Tamper(Source& in, int modules)
{
    for (int i = static_cast<int>(in.Below(4)); i > 0; --i) {
        const int s = static_cast<int>(in.Below(modules * kMaxInputs));
        switch (in.Below(13)) {
        case 8:
            gTav[s % modules].swpreset = in.Pick({0.0, -1.0, std::nan(""), 1e-9, 2.5, 1e12});
            gTav[s % modules].sequences = static_cast<int32_t>(in.Chance(50) ? in.U32() : in.Below(4));
            break;
        case 9: // begun with module-run cycles, continued in software: the write position moved on
            if (gEval.WritePtr[s] && uint64_t{gSetting[s].range} < gSections.MappedChannels[s]) gEval.WritePtr[s] += gSetting[s].range;
            break;
        case 10: // tables missing (a replay that changed the format, a failed allocation)
            gEval.RefRing[s % modules] = nullptr;
            break;
        case 12: // sweep numbers from 2^31 on
            gEval.SweepEpoch[s] = in.Chance(50) ? uint64_t{1} << 31 : in.U64();
            break;
        case 11:
            gEval.SlotTime[s % modules] = nullptr;
            gEval.StopBuffer[s % modules][in.Below(kMaxInputs)] = nullptr;
            break;
        case 6: gSetting[gDef.nbase + in.Below(3)].range = in.Chance(50) ? in.U32() : 4096; break;
        case 7: TestEvalPlan().IsumSpectrum1 = static_cast<int32_t>(in.Chance(50) ? in.Below(kMaxSpectra + 2) : in.U32()); break;
        case 0: gSetting[s].range = in.Chance(50) ? in.U32() : gSetting[s].range * 2 + 1; break;
        case 1: gTav[s % modules].cycles = static_cast<int32_t>(in.U32()); break;
        case 2: gSections.MappedChannels[s] /= 2; break;
        case 3: gStatus[s].roisum = in.Below(16); break;
        case 4: gStatus[s % modules].starts = in.Below(16); break;
        default: gEval.RefWaiting[s % modules] = 0; break;
        }
    }
}

// The replay setting: off, all sweeps, or a window of any value (reversed, not a number).
inline void RandomReplay(Source& in)
{
    gReplay = ReplaySetting{};
    if (!in.Chance(30)) return;
    gReplay.use = 1;
    gReplay.rangemode = in.Chance(70) ? 1 : 0;
    const double values[] = {0.0, 1.0, 5.0, 100.0, -3.0, std::nan(""), 1e19, static_cast<double>(in.Below(64))};
    gReplay.rangestart = in.Pick(values);
    gReplay.rangeend = in.Chance(70) ? gReplay.rangestart + in.Below(64) : in.Pick(values);
}

// An erase of the module's spectra while it runs: the sweep numbers start from the raw counter.
inline void EraseWhileRunning(int m, int modules)
{
    for (int k = 0; k < kMaxInputs; ++k) {
        const int s = m + k * modules;
        gEval.SweepEpoch[s] = 0;
        gEval.Sweep[s] = 0;
        gEval.LastRawSweep[s] = 0;
    }
}

// A word: raw bits, or an event built from fields with times around a running clock, so that
// references and stops meet within a sweep.
inline uint64_t RandomWord(Source& in, const WordEncoder& words, int m, uint64_t& clock, uint64_t& sweep)
{
    if (in.Chance(15)) return in.U64();
    clock += in.Below(64);
    EventFields f;
    f.code = static_cast<int>(in.Chance(60) ? 6 + in.Below(10) : in.Below(16));
    f.falling = in.Chance(50);
    if (in.Chance(15)) { // a reference of the time-difference mode, mostly with its edge
        f.code = static_cast<int>(gEval.RefCode[m] & 15);
        const int s = SlotSpectrum(m, 0);
        if (s >= 0 && in.Chance(80)) f.falling = gEval.RefEdge[s] != 0;
    }
    f.time = in.Chance(10) ? in.U64() : (in.Chance(50) ? clock - in.Below(32) : in.Below(2048));
    if (in.Chance(8)) { // a START word: input code 6 at time 0
        f.code = 6;
        f.time = 0;
    }
    // The sweep counter mostly rises, sometimes steps back or jumps.
    sweep += in.Chance(30) ? 1 : 0;
    if (in.Chance(3)) sweep -= in.Below(4);
    f.sweep = in.Chance(5) ? in.U64() : sweep;
    f.tag = in.Below(1u << 16);
    f.s1 = in.U32();
    f.s2 = in.U32();
    f.lost = in.Chance(10);
    return words.Encode(f);
}


// The sizes of the blocks of a run: `least` + a number below `below` words.
struct BlockSizes {
    uint32_t least = 0;
    uint32_t below = 400;
};

// The blocks of a run: 1 to 3 blocks (with a remainder of a word), each decoded by the decoder
// that the data-block handler chooses for module m.
inline void DecodeRandomBlocks(Source& in, const RunSetup& setup, int m, BlockSizes sizes = {})
{
    const WordEncoder words(setup.timePatch, setup.speed);
    const uint32_t width = EventWidthOf(setup.timePatch);
    uint64_t clock = in.Below(4096);
    uint64_t sweep = in.Below(2048);
    for (int blocks = 1 + static_cast<int>(in.Below(3)); blocks > 0; --blocks) {
        if (in.Chance(10)) EraseWhileRunning(m, setup.modules);
        const uint32_t count = sizes.least + in.Below(sizes.below);
        std::vector<unsigned char> block(size_t{count} * width + in.Below(width));
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t w = RandomWord(in, words, m, clock, sweep);
            std::memcpy(block.data() + size_t{i} * width, &w, width);
        }
        DecodeEventBlock(m, block.data(), static_cast<uint32_t>(block.size()));
    }
}

// What a run leaves behind: every count, the status of every spectrum, the value words of
// their sections, the module records (counter words), the preset stop and acceptance of
// each module, the calls of the test doubles, the sweep state of every input spectrum
// (unwrap, current sweep), the S values left in the sweeps' slots, the sweep slots of the
// derived spectra with the last slot handed on and its values, and the write channel of
// every sweep-history spectrum.
struct DecodeOutcome {
    std::vector<std::vector<uint32_t>> counts;
    std::vector<unsigned char> status;
    std::vector<double> values;
    std::vector<unsigned char> modules;
    std::vector<uint32_t> flags;
    std::vector<std::string> log;
    std::vector<uint64_t> sweeps;
    std::vector<std::vector<uint32_t>> slotS;
    std::vector<uint64_t> slots; // a digest of each table
    std::vector<int64_t> handedOn;
    bool operator==(const DecodeOutcome&) const = default;
};

// A digest of a table of the sweep slots: each entry that is not 0 with its index.
inline uint64_t TableDigest(const uint32_t* table)
{
    uint64_t h = 0;
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        if (table[i]) h = (h ^ (uint64_t{i} << 32 | table[i])) * 0x9E3779B97F4A7C15ull;
    }
    return h;
}

inline DecodeOutcome TakeOutcome(EvalRun& run)
{
    DecodeOutcome o;
    o.counts.assign(std::begin(run.counts), std::end(run.counts));
    const auto* status = reinterpret_cast<const unsigned char*>(gStatus);
    o.status.assign(status, status + sizeof gStatus);
    for (int s = 0; s < kMaxSpectra; ++s) {
        if (const double* values = SpecValues(s)) o.values.insert(o.values.end(), values, values + SpectrumValue::Count);
    }
    const auto* modules = reinterpret_cast<const unsigned char*>(gModuleRecord);
    o.modules.assign(modules, modules + sizeof gModuleRecord);
    for (int m = 0; m < kMaxModules; ++m) {
        o.flags.push_back(gEval.PresetStop[m].load(std::memory_order_relaxed));
        o.flags.push_back(gEval.AcceptEvents[m].load(std::memory_order_relaxed));
    }
    o.log = run.TakeLog();
    for (int s = 0; s < kInputSpectra; ++s) {
        o.sweeps.push_back(gEval.SweepEpoch[s].load(std::memory_order_relaxed));
        o.sweeps.push_back(gEval.LastRawSweep[s].load(std::memory_order_relaxed));
        o.sweeps.push_back(gEval.Sweep[s].load(std::memory_order_relaxed));
        o.sweeps.push_back(gEval.SweepHigh[s]);
    }
    for (int m = 0; m < kMaxModules; ++m) {
        if (const uint32_t* slots = gEval.SlotS[m]) o.slotS.emplace_back(slots, slots + kSlotCount);
    }
    for (const uint32_t* table : {gEval.SlotTag[0], gEval.SlotTag[1], gEval.SlotTag[2], gEval.SlotTag[3],
                                  gEval.SlotInputs[0], gEval.SlotInputs[1], gEval.SlotInputs[2], gEval.SlotInputs[3]})
        if (table) o.slots.push_back(TableDigest(table));
    for (const uint32_t* first : gEval.SlotFirst)
        if (first) o.slots.push_back(TableDigest(first));
    for (int m = 0; m < kMaxModules; ++m) {
        o.handedOn.push_back(gEval.LastSlot[m]);
        o.handedOn.insert(o.handedOn.end(), EvalValue[m], EvalValue[m] + kMaxSpectra);
        o.handedOn.insert(o.handedOn.end(), Evaluated[m], Evaluated[m] + kMaxSpectra);
        o.handedOn.push_back(SlotExtra[m].S);
        o.handedOn.push_back(SlotExtra[m].TofTime);
    }
    for (const SettingData& spec : gSetting) o.handedOn.push_back(spec.PlanSourceY);
    return o;
}

// One random run from `data` on the decode path given; `adjust` may change the settings
// drawn (the input goes on from where they were drawn) and says whether the settings are
// then tampered with (Tamper) or, once the run has started, have every input spectrum's range
// widened alike beyond 2^31 (its section unchanged). `live`, when given, is called once the
// run's settings and replay are made, just before its blocks, and `sizes` are the blocks'.
enum class Change { None, Tamper, WideRanges };
template <typename Adjust>
DecodeOutcome RunInput(EvalRun& run, const uint8_t* data, size_t size, DecodePath path, Adjust adjust,
                       void (*live)() = nullptr, BlockSizes sizes = {})
{
    SetDecodePath(path);
    Source in(data, size);
    RunSetup setup = RandomSetup(in);
    const Change change = adjust(setup, in);
    run.Start(setup);
    if (change == Change::Tamper) Tamper(in, setup.modules);
    if (change == Change::WideRanges) {
        const uint32_t range = in.Chance(50) ? 0xFFFFFFFFu : 0x80000000u + in.Below(0x80000000u);
        for (int s = 0; s < setup.modules * kMaxInputs; ++s) gSetting[s].range = range;
    }
    RandomReplay(in);
    if (live) live();
    const int m = static_cast<int>(in.Below(setup.modules));
    DecodeRandomBlocks(in, setup, m, sizes);
    DecodeOutcome outcome = TakeOutcome(run);
    SetDecodePath(DecodePath::Auto);
    return outcome;
}

} // namespace fuzzrun
