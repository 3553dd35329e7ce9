// The faster forms of the loops against the word-by-word loops: random runs of the fuzz
// target's generator, for every decoder and both numberings, decoded both ways (the faster
// forms with SSE2 and, where the processor has it, AVX2) must leave the same counts,
// statistics and status, the formats with sweep counter the same sweep state, S values, sweep
// slots and hand-offs. Half of the runs keep to the settings the faster forms take (no presets,
// pairing or folding, nothing changed behind the decoders' back but, now and then, ranges
// beyond 2^31), so that each of them is walked often; the rest are the fuzz target's own.
// A quarter of the runs have blocks of more than two chunks of the batched loops, in which the
// formats with sweep counter meet, at the start of their second or third chunk, what another
// thread may do at any time: a starts preset armed or a replay window set. From there the block
// goes on word by word; the word-by-word run has them from its start (neither drops an event
// of these runs, so both must count alike).
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DecoderFuzzInput.h"
#include "FrameBatch.h"
#include "RunControl.h"

namespace {

using namespace fuzzrun;

// What another thread switches on in the middle of a block, and where.
enum class Switch { None, StartsPreset, ReplayWindow };
struct MidBlock {
    Switch kind = Switch::None;
    uint32_t word = 0;      // the first word of the chunk before which it is switched on
    bool fromStart = false; // on before the first block (the word-by-word run)
    bool made = false;
    std::array<unsigned long long, static_cast<size_t>(FastPath::Count)> switches{};
};
MidBlock gMid;

void SwitchOn(int m)
{
    if (gMid.kind == Switch::StartsPreset) gEval.StartPresetOn[m].store(1, std::memory_order_relaxed);
    if (gMid.kind == Switch::ReplayWindow) std::atomic_ref<int32_t>(gReplay.rangemode).store(1, std::memory_order_relaxed);
}

// Before the blocks: a starts preset that no sweep reaches, or a replay of every sweep from 0 on
// (its range start 0 leaves the module's sweeps as they are), not yet switched on.
void PrepareSwitch()
{
    gMid.made = false;
    if (gMid.kind == Switch::None) return;
    gReplay = ReplaySetting{};
    if (gMid.kind == Switch::ReplayWindow) {
        gReplay.use = 1;
        gReplay.rangestart = 0.0;
        gReplay.rangeend = 1e300;
    }
    for (int m = 0; m < kMaxModules; ++m) {
        gRun.StartsLimit[m].store(1e300, std::memory_order_relaxed);
        if (gMid.fromStart) SwitchOn(m);
    }
}

void SwitchAtChunk(FastPath form, int m, uint32_t word)
{
    if (gMid.kind == Switch::None || gMid.made || word != gMid.word) return;
    gMid.made = true;
    ++gMid.switches[static_cast<size_t>(form)];
    SwitchOn(m);
}

constexpr uint16_t kCodes[] = {0x18, 0x5, 0x25, 0x2D, 0x1, 0x1C, 0x9, 0xD, 0x11, 0x15, 0x21, 0x29, 0x31, 0x35};

struct Pick {
    uint16_t code;
    uint32_t model;
    bool calm;
    Change operator()(RunSetup& s, Source& in) const
    {
        s.timePatch = code;
        s.model = model;
        if (!calm) return Change::Tamper;
        const Change change = Calm(s, in);
        // The replay window of the time-difference loop leaves out its range start: none there.
        if (gMid.kind == Switch::ReplayWindow) s.sweepmode &= ~SweepMode::TimeDiff;
        return change;
    }
    static Change Calm(RunSetup& s, Source& in)
    {
        s.sweepmode &= SweepMode::TagBits | SweepMode::Endless | 0x00FF0000u | (in.Chance(10) ? SweepMode::OneHotTags : 0) |
                       (in.Chance(30) ? SweepMode::TimeDiff | SweepMode::RefInput2 | SweepMode::RefStart : 0);
        s.evpreset = 0;
        s.prena = 0;
        s.swpreset = 0;
        s.folding = 0;
        s.presetScaled = false;
        s.isumPairs = 0;
        // Software sequential cycles of the sweep-counter formats, with sections of `cycles`
        // blocks.
        if (in.Chance(30)) {
            s.presetScaled = true;
            s.sweepmode |= 4;
            s.swpreset = in.Chance(80) ? 1 + in.Below(8) : 0.5 + in.Below(4);
            s.sequences = 1 + static_cast<int32_t>(in.Below(4));
        }
        // Hand-offs to the derived spectra: sweep-history sources, sweep slots, S values; mostly
        // every input has its spectrum and none pairs edges.
        s.swMask = in.Chance(40) ? static_cast<uint16_t>(in.U32()) : 0;
        s.slotMask = in.Chance(50) ? static_cast<uint16_t>(in.U32()) : 0;
        if (s.derivedRange) s.slotMask |= static_cast<uint16_t>(1u | 1u << s.modules);
        if (in.Chance(70)) s.tofnum = kMaxInputs;
        if (in.Chance(70))
            for (uint32_t& t : s.threshold) t = in.Chance(50) ? 0x2092Cu : 0x92Cu;
        if (in.Chance(70)) s.cycles = 1 + static_cast<int32_t>(in.Below(8));
        // Times before the first channel, binned with a shift.
        if (in.Chance(25)) {
            s.fstchan = 1 + in.Below(3);
            s.bitshift = 1 + in.Below(3);
        }
        if (!in.Chance(25)) return Change::None;
        // Ranges beyond 2^31 with times before the first channel: channels that are negative
        // as 32-bit values.
        if (in.Chance(50)) s.fstchan = 1 + in.Below(3);
        if (in.Chance(50)) s.bitshift = 0;
        return Change::WideRanges;
    }
};

// The faster forms that the runs of a code must walk: the batched plain loops, or in the
// formats with sweep counter the batched loops A, C (the tag formats) and D (not 0x1c, which
// takes its start word before the unwrap there) and loop B.
std::vector<FastPath> FastPathsOf(uint16_t code)
{
    const WordFormat& f = *FindWordFormat(code);
    if (f.sweeps.bits == 0) return {FastPath::PlainBatch};
    std::vector<FastPath> paths = {FastPath::SweepPlain, FastPath::SweepDiff};
    if (f.bytes == 8) paths.push_back(FastPath::SweepCycles);
    if (f.tags.bits != 0) paths.push_back(FastPath::SweepTags);
    return paths;
}

// What a form has walked: chunks of words for the batched forms (a block left before its first
// chunk walked nothing there), calls for loop B.
unsigned long long Walked(FastPath f)
{
    return f == FastPath::SweepDiff ? FastBlocks(f) : FastChunks(f);
}

// One code: 150 runs in each numbering, each decoded word by word and by the faster forms.
class DecoderBatch : public testing::TestWithParam<uint16_t> {};

TEST_P(DecoderBatch, FasterFormsCountAsTheWordByWordLoops)
{
    static EvalRun run;
    const uint16_t code = GetParam();
    std::mt19937_64 seeds(20261215u + code);
    const DecodePath paths[] = {DecodePath::Sse2, DecodePath::Avx2};
    const std::vector<FastPath> fast = FastPathsOf(code);
    std::vector<unsigned long long> fastBefore;
    for (FastPath f : fast) fastBefore.push_back(Walked(f));
    gMid = MidBlock{};
    SetBatchChunkHook(SwitchAtChunk);
    for (uint32_t model : {4u, 6u}) {
        for (int n = 0; n < 150; ++n) {
            SCOPED_TRACE(testing::Message() << "model " << model << " run " << n);
            std::vector<uint8_t> data(16 + seeds() % 64);
            for (uint8_t& byte : data) byte = static_cast<uint8_t>(seeds());
            const Pick pick{code, model, n % 2 == 0};
            // Every fourth run: blocks of 600 to 1199 words, a switch before the second or the
            // third chunk.
            const bool mid = n % 4 == 0;
            gMid.kind = !mid ? Switch::None : (n / 4) % 2 ? Switch::ReplayWindow : Switch::StartsPreset;
            gMid.word = (1 + (n / 8) % 2) * frame::detail::kBatchChunk;
            const BlockSizes sizes = mid ? BlockSizes{600, 600} : BlockSizes{};
            gMid.fromStart = true;
            const DecodeOutcome expected =
                RunInput(run, data.data(), data.size(), DecodePath::Scalar, pick, PrepareSwitch, sizes);
            gMid.fromStart = false;
            for (DecodePath path : paths) {
                const DecodeOutcome got = RunInput(run, data.data(), data.size(), path, pick, PrepareSwitch, sizes);
                ASSERT_TRUE(got.counts == expected.counts);
                ASSERT_EQ(got.status, expected.status);
                ASSERT_EQ(got.values, expected.values);
                ASSERT_EQ(got.modules, expected.modules);
                ASSERT_EQ(got.flags, expected.flags);
                ASSERT_EQ(got.log, expected.log);
                ASSERT_EQ(got.sweeps, expected.sweeps);
                ASSERT_TRUE(got.slotS == expected.slotS);
                ASSERT_EQ(got.slots, expected.slots);
                ASSERT_EQ(got.handedOn, expected.handedOn);
            }
        }
    }
    SetBatchChunkHook(nullptr);
    const auto switches = gMid.switches;
    gMid = MidBlock{};
    // The comparison means something only when each faster form was walked, and the batched
    // forms of the formats with sweep counter were left in the middle of a block.
    for (size_t i = 0; i < fast.size(); ++i) {
        const FastPath f = fast[i];
        const unsigned long long walked = Walked(f) - fastBefore[i];
        EXPECT_GT(walked, 20u) << "form " << static_cast<int>(f);
        std::printf("code 0x%X form %d: %llu %s", code, static_cast<int>(f), walked,
                    f == FastPath::SweepDiff ? "calls\n" : "chunks");
        if (f == FastPath::SweepPlain || f == FastPath::SweepTags || f == FastPath::SweepCycles) {
            const unsigned long long left = switches[static_cast<size_t>(f)];
            EXPECT_GT(left, 5u) << "form " << static_cast<int>(f) << " left in the middle of a block";
            std::printf(", left %llu times in the middle of a block", left);
        }
        if (f != FastPath::SweepDiff) std::printf("\n");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, DecoderBatch, testing::ValuesIn(kCodes),
                         [](const testing::TestParamInfo<uint16_t>& info) {
                             char name[8];
                             std::snprintf(name, sizeof name, "x%X", info.param);
                             return std::string(name);
                         });

} // namespace
