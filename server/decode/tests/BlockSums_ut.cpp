// The totals of a spectrum whose section holds several blocks of its range (sequential cycles,
// tags, pulse-width halves and rows, folded and interleaved sweeps with tags): the sums that
// the decoders keep while the run goes on and the sums recomputed from the counts when it has
// ended must both be those of every block. Each case decodes events into every block, with the
// largest count outside block 0, and then ends the run as the status publication sees it.
#include <algorithm>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "DecoderTest.h"
#include "Settings.h"
#include "StatusRecords.h"

namespace {

constexpr uint32_t kRange = 64;
constexpr int32_t kRoiMin = 10;
constexpr int32_t kRoiMax = 40;
// Threshold word of an input whose both edges are pulse-width events (edge mode 2).
constexpr uint32_t kBothEdges = 0x2892C;

struct BlockCase {
    const char* name;
    uint16_t code;
    EventDecoder decoder;
    RunSetup setup;
    // The blocks of events decoded one after the other; with `restarts` the module restarts
    // for the next cycle before every block but the first (the write position one block on).
    std::vector<std::vector<EventFields>> blocks;
    bool restarts;
};

EventFields Stop(uint64_t time, uint64_t sweep = 1, uint64_t tag = 0, bool falling = false)
{
    return {.code = 9, .falling = falling, .time = time, .sweep = sweep, .tag = tag};
}

// `n` events at each of a few times in and out of the ROI, `heavy` more at time 25.
std::vector<EventFields> Spread(int n, int heavy, uint64_t sweep, uint64_t tag = 0)
{
    std::vector<EventFields> out;
    for (int i = 0; i < n; ++i)
        for (uint64_t t : {3u, 10u, 25u, 39u, 40u, 63u}) out.push_back(Stop(t, sweep, tag));
    for (int i = 0; i < heavy; ++i) out.push_back(Stop(25, sweep, tag));
    return out;
}

std::vector<EventFields> Join(std::initializer_list<std::vector<EventFields>> parts)
{
    std::vector<EventFields> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Pulses of input 1 whose leading edges lie at `times` and whose widths are `width`.
std::vector<EventFields> Pulses(std::initializer_list<uint64_t> times, uint64_t width, int repeat)
{
    std::vector<EventFields> out;
    for (int i = 0; i < repeat; ++i)
        for (uint64_t t : times) {
            out.push_back(Stop(t, 0));
            out.push_back(Stop(t + width, 0, 0, true));
        }
    return out;
}

class BlockSumsTest : public DecoderTest {
protected:
    // The ROI of every block of spectrum 0, summed from the counts.
    uint64_t RoiOfEveryBlock() const
    {
        uint64_t sum = 0;
        for (uint64_t base = 0; base < counts_[0].size(); base += kRange)
            for (uint64_t c = kRoiMin; c < static_cast<uint64_t>(kRoiMax); ++c) sum += Count(0, base + c);
        return sum;
    }
};

} // namespace

TEST_F(BlockSumsTest, TotalsLargestCountAndRoiSumCoverEveryBlock)
{
    // clang-format off
    RunSetup seqSoftware{.range = kRange, .roimin = kRoiMin, .roimax = kRoiMax, .sweepmode = SweepMode::SeqCycles,
                         .swpreset = 2, .cycles = 3, .presetScaled = true};
    RunSetup seqModule{.range = kRange, .roimin = kRoiMin, .roimax = kRoiMax, .sweepmode = SweepMode::SeqCycles,
                       .cycles = 3};
    RunSetup tags{.range = kRange, .roimin = kRoiMin, .roimax = kRoiMax, .sweepmode = SweepMode::TagBits, .cycles = 4,
                  .tagbits = 2};
    RunSetup halves{.range = kRange, .roimin = kRoiMin, .roimax = kRoiMax, .sweepmode = SweepMode::PulseWidth,
                    .cycles = 2};
    // clang-format on
    halves.threshold[0] = kBothEdges;
    RunSetup rows = halves;
    rows.cycles = 4;
    RunSetup folded = tags;
    folded.sweepmode |= SweepMode::Folded | SweepMode::Interleaved;
    folded.periods = 3;
    folded.folding = 1;
    const std::vector<EventFields> pastOneRange = {Stop(64 + 7, 0, 1), Stop(128 + 40, 0, 2)};
    const std::vector<EventFields> falling = {Stop(35, 0, 0, true), Stop(35, 0, 0, true), Stop(35, 0, 0, true)};

    // clang-format off
    const BlockCase cases[] = {
        {"sequential cycles in software, 0x15", 0x15, EvalTime16Sweep26Tag16, seqSoftware,
         {Join({Spread(2, 0, 1), Spread(1, 0, 2), Spread(1, 3, 3), Spread(1, 0, 4), Spread(3, 5, 5),
                Spread(1, 0, 6)})}, false},
        {"sequential cycles in software, 0x9", 0x9, EvalTime38Sweep20, seqSoftware,
         {Join({Spread(1, 0, 1), Spread(2, 1, 3), Spread(1, 0, 4), Spread(2, 6, 6)})}, false},
        {"sequential cycles restarted per cycle, 0x18", 0x18, EvalTime26, seqModule,
         {Spread(2, 0, 0), Spread(1, 2, 0), Spread(3, 7, 0)}, true},
        {"tags, 0x5", 0x5, EvalTime42Tag16, tags,
         {Join({Spread(1, 0, 0, 0), Spread(2, 0, 0, 1), Spread(1, 0, 0, 2), Spread(2, 9, 0, 3)})}, false},
        {"tags, 0x11", 0x11, EvalTime22Sweep20Tag16, tags,
         {Join({Spread(1, 0, 1, 0), Spread(1, 4, 1, 1), Spread(3, 0, 2, 3)})}, false},
        {"pulse-width halves, 0x18", 0x18, EvalTime26, halves,
         {Join({Pulses({3, 12, 30}, 4, 2), falling})}, false},
        {"pulse-width rows, 0x18", 0x18, EvalTime26, rows,
         {Join({Pulses({5, 20}, 0, 1), Pulses({12, 38}, 1, 2), Pulses({15, 50}, 3, 4)})}, false},
        {"folded and interleaved sweeps with tags, 0x5", 0x5, EvalTime42Tag16, folded,
         {Join({Spread(1, 0, 0, 0), pastOneRange, Spread(2, 3, 0, 2), Spread(1, 0, 0, 3)})}, false},
    };
    // clang-format on
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunSetup setup = c.setup;
        setup.timePatch = c.code;
        StartRun(setup);
        MapValues();
        const WordBuilder builder(c.code, setup.speed);
        for (size_t b = 0; b < c.blocks.size(); ++b) {
            if (b > 0 && c.restarts) gEval.WritePtr[0] += kRange;
            std::vector<uint64_t> words;
            for (const EventFields& f : c.blocks[b]) words.push_back(builder(f));
            Decode(c.decoder, words);
        }
        const std::vector<uint32_t>& counts = counts_[0];
        ASSERT_EQ(counts.size(), uint64_t{kRange} * static_cast<uint64_t>(setup.cycles));
        const uint64_t total = Total(0);
        const uint64_t roi = RoiOfEveryBlock();
        const auto block0End = counts.begin() + kRange;
        const uint32_t largest = *std::max_element(counts.begin(), counts.end());
        // The case fills more than block 0, and its largest count lies beyond it.
        ASSERT_LT(std::accumulate(counts.begin(), block0End, uint64_t{0}), total);
        ASSERT_LT(*std::max_element(counts.begin(), block0End), largest);

        // While the run goes on: the decoders' sums.
        EXPECT_EQ(gStatus[0].totalsum, static_cast<double>(total));
        EXPECT_EQ(gStatus[0].roisum, static_cast<double>(roi));
        // The run has ended: the sums from the counts, in the record and the values section.
        gStatus[0].state = 0;
        UpdateSpectrumStatus(0);
        EXPECT_EQ(gStatus[0].totalsum, static_cast<double>(total));
        EXPECT_EQ(gStatus[0].maxval, largest);
        EXPECT_EQ(gStatus[0].roisum, static_cast<double>(roi));
        EXPECT_EQ(Value(0, SpectrumValue::totalsum), static_cast<double>(total));
        EXPECT_EQ(Value(0, SpectrumValue::roisum), static_cast<double>(roi));
    }
}
