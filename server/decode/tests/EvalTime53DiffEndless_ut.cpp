// The decoders of time differences in Endless mode (time_patch 0x1, sweepmode bits 0 and 6):
// where loops B and BC depart from the frame.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DecoderTest.h"
#include "Settings.h"

namespace {

constexpr uint32_t kDiffEndless = SweepMode::TimeDiff | SweepMode::Endless;
constexpr uint32_t kTags = SweepMode::TagBits;
constexpr uint32_t kL = 512;
constexpr uint32_t kCftEdges = 0x2C92C; // edge mode 3: pulse pairs, factor 1/2

class EvalTime53DiffEndlessTest : public DecoderTest {
protected:
    void Start(RunSetup s)
    {
        s.timePatch = 0x1;
        s.sweepmode |= kDiffEndless;
        StartRun(s);
    }
    // A reference ring as a run leaves it: the newest entry just below `index`.
    void Ring(uint32_t index, std::initializer_list<std::pair<uint32_t, uint64_t>> entries)
    {
        gEval.RefWaiting[0] = 0;
        gEval.RefRingIndex[0] = index;
        for (const auto& [at, time] : entries) gEval.RefRing[0][at] = time;
    }

    WordBuilder w_{0x1};
};

TEST_F(EvalTime53DiffEndlessTest, StartsPresetStopsInLoopB)
{
    Start({.prena = PresetEnable::Starts, .swpreset = 100});
    gStatus[0].starts = 99;
    Decode(EvalTime53DiffEndless, Words(w_, {{.code = 6}, {.code = 6}, {.code = 9, .falling = true, .time = 1000},
                                             {.code = 10, .time = 1005}}));
    EXPECT_EQ(gStatus[0].starts, 101.0);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});
    ExpectCounts({{0, 0}, {1, 5}}); // the block goes on
    // Loop BC keeps the frame's rule: no stop on starts.
    Start({.sweepmode = kTags, .prena = PresetEnable::Starts, .swpreset = 1});
    Decode(EvalTime53DiffEndless, Words(w_, {{.code = 6}, {.code = 6}, {.code = 6}}));
    EXPECT_EQ(gStatus[0].starts, 3.0);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(EvalTime53DiffEndlessTest, StartWordAsReference)
{
    // Models 4 and 5: a START that goes on is a start event (code 8), the reference input here.
    Start({.sweepmode = SweepMode::RefStart | SweepMode::StartSpectrum});
    Decode(EvalTime53DiffEndless, Words(w_, {{.code = 6, .falling = true}, {.code = 9, .time = 5}}));
    ExpectCounts({{7, 0}, {0, 5}});
    EXPECT_EQ(gEval.RefRingIndex[0], 1u);
    // VEROR: it stays code 6, no reference; the stop waits for one.
    Start({.model = 6});
    Decode(EvalTime53DiffEndlessA, Words(w_, {{.code = 6, .falling = true}, {.code = 9, .time = 5}}));
    ExpectCounts({});
    EXPECT_EQ(gEval.RefRingIndex[0], 0u);
    EXPECT_EQ(gEval.StopCount[0][0], 1u);
    EXPECT_EQ(gEval.StopCount[0][1], 1u);
}

TEST_F(EvalTime53DiffEndlessTest, NoWritePositionEndsTheWordFirst)
{
    Start({});
    gEval.WritePtr[0] = nullptr;
    Decode(EvalTime53DiffEndless, Words(w_, {{.code = 9, .falling = true, .time = 1000}}));
    EXPECT_EQ(gEval.RefRingIndex[0], 0u); // not taken as the reference
    EXPECT_EQ(gEval.RefWaiting[0], 1u);
}

TEST_F(EvalTime53DiffEndlessTest, BinnedSearch)
{
    // Shift 2: references at 1000 and 3400 (600 bins apart, a sweep of its own).
    struct Case {
        const char* name;
        uint32_t isumPairs;
        EventFields event;
        uint32_t atZero; // counts at channel 0 of the first spectrum, the two references included
        uint32_t buffered;
    };
    const Case cases[] = {
        {"one unit before the newest: noted, then beyond the older: dropped", 0, {.code = 10, .time = 3399}, 2, 0},
        {"two units before: the same", 0, {.code = 10, .time = 3398}, 2, 0},
        {"three units before: nothing noted, waits", 0, {.code = 10, .time = 3397}, 2, 1},
        {"pairs: two units before is matched to the newest", 1, {.code = 9, .time = 3398}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSetup setup{.bitshift = 2, .isumPairs = c.isumPairs};
        setup.minChannel[7] = 5; // IsumMaxDist4
        Start(setup);
        Decode(EvalTime53DiffEndless, Words(w_, {{.code = 9, .falling = true, .time = 1000},
                                                 {.code = 9, .falling = true, .time = 3400}, c.event}));
        ExpectCounts({{0, 0, c.atZero}});
        EXPECT_EQ(gEval.StopCount[0][1], c.buffered);
        EXPECT_EQ(gEval.RefPairIndex[0], 1u);
    }
}

TEST_F(EvalTime53DiffEndlessTest, VerorSearchEndsAtTheRingStart)
{
    // The ring has wrapped; entry 0 is the newest. The event belongs to entry 65534.
    struct Case {
        EventDecoder decoder;
        uint32_t model;
        std::vector<Hit> hits;
    };
    const Case cases[] = {{EvalTime53DiffEndless, 4, {{1, 10}}}, {EvalTime53DiffEndlessA, 6, {}}};
    for (const Case& c : cases) {
        Start({.model = c.model});
        Ring(1, {{0, 5000}, {65535, 4000}, {65534, 3000}});
        Decode(c.decoder, Words(w_, {{.code = 10, .time = 3010}}));
        ExpectCounts(c.hits);
    }
    // Above the ring's start VEROR searches as KORV does.
    Start({.model = 6});
    Ring(3, {{2, 5000}, {1, 4000}, {0, 3000}});
    Decode(EvalTime53DiffEndlessA, Words(w_, {{.code = 10, .time = 3010}}));
    ExpectCounts({{2, 10}});
}

TEST_F(EvalTime53DiffEndlessTest, LoopBCReferences)
{
    Start({.sweepmode = kTags, .cycles = 4, .tagbits = 2});
    // Awaited: the code alone makes the reference (rising edge), no count. A sweep later a
    // rising code 9 is no reference (B4 wants the edge): it waits, and is dropped before the
    // falling one, which opens its sweep at difference 0.
    Decode(EvalTime53DiffEndless, Words(w_, {{.code = 9, .time = 1000},
                                             {.code = 9, .time = 1600},
                                             {.code = 9, .falling = true, .time = 2200},
                                             {.code = 10, .time = 2205, .tag = 1},
                                             {.code = 10, .time = 2206, .tag = 3},
                                             {.code = 10, .time = 2207, .tag = 4}})); // row 0 of 2 bits
    ExpectCounts({{0, 0}, {1, kL + 5}, {1, 3 * kL + 6}, {1, 7}});
    EXPECT_EQ(gEval.RefRingIndex[0], 2u);
    // A tag row at or beyond the cycles drops the word.
    gTav[0].cycles = 2;
    Decode(EvalTime53DiffEndless, Words(w_, {{.code = 10, .time = 2208, .tag = 3}}));
    ExpectCounts({{0, 0}, {1, kL + 5}, {1, 3 * kL + 6}, {1, 7}});
}

TEST_F(EvalTime53DiffEndlessTest, LoopBCPairsEdgesAndCarriesItsOwnRoiSum)
{
    // Pulse pairs on input 2: the row comes from the tag of the word that closes the pulse.
    RunSetup pairs{.sweepmode = kTags, .cycles = 4, .tagbits = 2};
    pairs.threshold[1] = kCftEdges;
    Start(pairs);
    Decode(EvalTime53DiffEndless, Words(w_, {{.code = 9, .time = 1000},
                                             {.code = 10, .time = 1010},
                                             {.code = 10, .falling = true, .time = 1030, .tag = 2}}));
    ExpectCounts({{1, 2 * kL + 20}});

    // Sequential cycles: the preset of input 2 carries spectrum 1's ROI sum, not the first's.
    Start({.evpreset = 2, .sweepmode = kTags | SweepMode::SeqCycles, .prena = 1u << PresetEnable::RoiInputShift,
           .cycles = 2, .tagbits = 1});
    gStatus[0].roisum = 100;
    Decode(EvalTime53DiffEndless, Words(w_, {{.code = 9, .time = 1000}, {.code = 10, .time = 1001},
                                             {.code = 10, .time = 1002}, {.code = 10, .time = 1003}}));
    EXPECT_EQ(gRun.SequenceSum[0].load(), 2.0);
    EXPECT_EQ(gStatus[0].roisum, 100.0);
    EXPECT_EQ(gEval.CycleOffset[0].load(), kL);
}

TEST_F(EvalTime53DiffEndlessTest, WithoutTimeDifferencesNothingIsWalked)
{
    Start({});
    gEval.TimeDiffMode[0] = 0;
    MapValues();
    Decode(EvalTime53DiffEndless, Words(w_, {{.code = 6}, {.code = 9, .time = 5}}));
    ExpectCounts({});
    EXPECT_EQ(gStatus[0].starts, 0.0);
    EXPECT_EQ(Value(0, SpectrumValue::inputevents), 0.0);
}

} // namespace
