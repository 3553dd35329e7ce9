// The decoders of 64-bit words with 42-bit time and 16 tag bits (time_patch 0x5): loops A,
// B, C and BC of the decoder frame, with word streams built from the format table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Decode.h"
#include "DecodeHelpers.h"
#include "DecoderTest.h"
#include "ModuleRecord.h"
#include "Settings.h"

namespace {

constexpr uint64_t kAllOnes = (1ull << 42) - 1;
constexpr uint32_t kL = 512; // sweep length: range of the module's first spectrum
constexpr uint32_t kStartInput = SweepMode::StartSpectrum;
constexpr uint32_t kTags = SweepMode::TagBits;
constexpr uint32_t kDiff = SweepMode::TimeDiff;
constexpr uint32_t kBothEdges = 0x2892C; // edge mode 2: pulse width
constexpr uint32_t kCftEdges = 0x2C92C;  // edge mode 3: pulse pairs
constexpr uint32_t kRoiInput2 = 1u << PresetEnable::RoiInputShift;

class EvalTime42Tag16Test : public DecoderTest {
protected:
    static RunSetup Setup(RunSetup s)
    {
        s.timePatch = 0x5;
        return s;
    }
    void Start(RunSetup s) { StartRun(Setup(s)); }

    WordBuilder w_{0x5};
};

TEST_F(EvalTime42Tag16Test, WordsToChannels)
{
    const RunSetup fold{.range = 100, .sweepmode = SweepMode::Folded, .periods = 3, .folding = 1};
    const RunSetup tags3{.range = 100, .sweepmode = kTags, .cycles = 8, .tagbits = 3};
    RunSetup tags3Cycles4 = tags3;
    tags3Cycles4.cycles = 4;
    RunSetup oneHot = tags3Cycles4;
    oneHot.sweepmode |= SweepMode::OneHotTags;
    RunSetup oneHot5 = oneHot;
    oneHot5.cycles = 5;
    const WordCase cases[] = {
        {"the time alone, whatever the tags and data_lost", EvalTime42Tag16, {},
         {{.code = 9, .time = 5, .tag = 0xFFFF, .lost = true}}, {{0, 5}}},
        {"all ones is time 0, loop A", EvalTime42Tag16, {}, {{.code = 9, .time = kAllOnes, .tag = 3}}, {{0, 0}}},
        {"all ones is time 0, loop A, VEROR", EvalTime42Tag16A, {.model = 6}, {{.code = 9, .time = kAllOnes}}, {{1, 0}}},
        {"all ones is time 0, loop C", EvalTime42Tag16, {.sweepmode = kTags}, {{.code = 9, .time = kAllOnes}}, {{0, 0}}},
        {"all ones is time 0, loop C, VEROR", EvalTime42Tag16A, {.model = 6, .sweepmode = kTags},
         {{.code = 9, .time = kAllOnes}}, {{1, 0}}},
        {"empty low byte", EvalTime42Tag16, {}, {{.code = 0, .time = 8, .tag = 1, .lost = true}}, {}},
        {"beyond the range", EvalTime42Tag16, {}, {{.code = 9, .time = 512}, {.code = 10, .time = 511}}, {{1, 511}}},
        {"first channel", EvalTime42Tag16, {.fstchan = 1}, {{.code = 9, .time = 70}, {.code = 9, .time = 10}}, {{0, 6}}},
        {"KORV START histogrammed with the start input", EvalTime42Tag16, {.sweepmode = kStartInput},
         {{.code = 6}, {.code = 8, .time = 4}}, {{7, 0}, {7, 4}}},
        {"KORV START without the start input", EvalTime42Tag16, {}, {{.code = 6}, {.code = 8, .time = 4}}, {}},
        {"VEROR START without showstarts", EvalTime42Tag16A, {.model = 6, .showstarts = 0}, {{.code = 6}}, {}},
        {"VEROR START with showstarts", EvalTime42Tag16A, {.model = 6}, {{.code = 6}, {.code = 15, .time = 2}},
         {{0, 0}, {7, 2}}},
        {"code 2 is no counter word", EvalTime42Tag16, {}, {{.code = 2, .time = 5}}, {}},
        {"three tag bits, tag 0xFFFF: row 7", EvalTime42Tag16, tags3, {{.code = 9, .time = 5, .tag = 0xFFFF}},
         {{0, 705}}},
        {"row 7 beyond 4 cycles", EvalTime42Tag16, tags3Cycles4, {{.code = 9, .time = 5, .tag = 0xFFFF}}, {}},
        {"one-hot tags", EvalTime42Tag16, oneHot,
         {{.code = 9, .time = 5, .tag = 4}, {.code = 9, .time = 6, .tag = 3}, {.code = 9, .time = 7}}, {{0, 305}, {0, 7}}},
        {"two one-hot bits collected beyond tagbits", EvalTime42Tag16, oneHot5, {{.code = 9, .time = 6, .tag = 3}},
         {{0, 406}}},
        {"tags off: the time alone", EvalTime42Tag16, {.range = 100, .cycles = 8, .tagbits = 3},
         {{.code = 9, .time = 5, .tag = 7}}, {{0, 5}}},
        {"folded", EvalTime42Tag16, fold, {{.code = 9, .time = 250}, {.code = 9, .time = 300}}, {{0, 50}}},
    };
    RunWordCases(w_, cases);
}

TEST_F(EvalTime42Tag16Test, CounterWords)
{
    Start({});
    Decode(EvalTime42Tag16, {MakeCounterWord64(CounterReg::LiveTime, 0x123456789ABCDULL)});
    EXPECT_EQ(gModuleRecord[0].CounterValues[CounterReg::LiveTime], 0x123456789ABCDULL);
    ExpectCounts({});
}

TEST_F(EvalTime42Tag16Test, StartsPresetStopsOnceAndTheBlockGoesOn)
{
    Start({.prena = PresetEnable::Starts, .swpreset = 100});
    gStatus[0].starts = 99;
    MapValues();
    // The 101st START finds 100 starts: the module is stopped and that START counts too.
    Decode(EvalTime42Tag16, Words(w_, {{.code = 6}, {.code = 9, .time = 5}, {.code = 6}, {.code = 9, .time = 6}}));
    ExpectCounts({{0, 5}, {0, 6}});
    EXPECT_EQ(gStatus[0].starts, 101.0);
    EXPECT_EQ(Value(0, SpectrumValue::starts), 101.0);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});
    // Every later START is past the preset; the stop is not repeated.
    Decode(EvalTime42Tag16, Words(w_, {{.code = 6}, {.code = 9, .time = 7}}));
    ExpectCounts({{0, 5}, {0, 6}, {0, 7}});
    EXPECT_EQ(gStatus[0].starts, 102.0);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(EvalTime42Tag16Test, TimeDifferencesNeverStopOnStarts)
{
    for (uint32_t mode : {kDiff, kDiff | kTags}) {
        Start({.sweepmode = mode, .prena = PresetEnable::Starts, .swpreset = 1});
        Decode(EvalTime42Tag16, Words(w_, {{.code = 6}, {.code = 6}, {.code = 6}}));
        EXPECT_EQ(gStatus[0].starts, 3.0);
        EXPECT_TRUE(TakeLog().empty()) << mode;
    }
}

TEST_F(EvalTime42Tag16Test, RoiPresetInThePlainLoop)
{
    Start({.roimax = 100, .evpreset = 10, .prena = PresetEnable::RoiFirstInput});
    gStatus[0].roisum = 8;
    // The second event makes the ROI count reach 10 and stops the module; counting goes on.
    // Input 2 has no preset: its words take the common steps in the same block.
    Decode(EvalTime42Tag16, Words(w_, {{.code = 9, .time = 1}, {.code = 10, .time = 4}, {.code = 9, .time = 2},
                                       {.code = 9, .time = 3}}));
    ExpectCounts({{0, 1}, {0, 2}, {0, 3}, {1, 4}});
    EXPECT_EQ(gStatus[1].roisum, 1.0);
    EXPECT_EQ(gStatus[0].roisum, 11.0);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});
}

TEST_F(EvalTime42Tag16Test, PulsePairsInThePlainLoop)
{
    RunSetup setup{.sweepmode = SweepMode::PulseWidth, .cycles = 4};
    setup.threshold[0] = kCftEdges; // factor 0.5, widest pulse 600
    setup.threshold[1] = kBothEdges;
    Start(setup);
    Decode(EvalTime42Tag16, Words(w_, {{.code = 9, .time = 100}, {.code = 9, .falling = true, .time = 130},
                                       {.code = 9, .time = 200},
                                       // the plain loop of this format has no width rows
                                       {.code = 10, .time = 5}, {.code = 10, .falling = true, .time = 8}}));
    Decode(EvalTime42Tag16, Words(w_, {{.code = 9, .falling = true, .time = 240}}));
    ExpectCounts({{0, 115}, {0, 220}, {1, 5}, {1, 8}});
}

struct DiffCase {
    const char* name;
    uint32_t sweepmode;
    std::vector<Hit> hits;
};

TEST_F(EvalTime42Tag16Test, ReferencesAndStops)
{
    // STOP1 (code 9) is the reference input; with these thresholds its falling edge.
    const DiffCase cases[] = {
        // A stop before the first reference waits for it; each reference that opens a sweep
        // counts at channel 0; one less than a sweep after the last is an ordinary stop.
        {"loop B", kDiff, {{1, 5}, {0, 0, 2}, {1, 20}, {0, 100}, {1, 10}}},
        // With tags a reference opens its sweep without a count.
        {"loop BC", kDiff | kTags, {{1, 5}, {1, 20}, {0, 100}, {1, 10}}},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.name);
        Start({.sweepmode = c.sweepmode});
        MapValues();
        Decode(EvalTime42Tag16, Words(w_, {{.code = 10, .time = 1005},
                                           {.code = 9, .falling = true, .time = 1000},
                                           {.code = 10, .time = 1020},
                                           {.code = 9, .falling = true, .time = 1100},
                                           {.code = 9, .falling = true, .time = 1600},
                                           {.code = 10, .time = 1610, .lost = true}}));
        ExpectCounts(c.hits);
        EXPECT_EQ(gEval.RefRingIndex[0], 2u);
        EXPECT_EQ(gEval.RefRing[0][1], 1600u);
        // Every accepted word is seen, data_lost counted when it is accepted.
        EXPECT_EQ(Value(0, SpectrumValue::inputevents), 3.0);
        EXPECT_EQ(Value(1, SpectrumValue::inputevents), 3.0);
        EXPECT_EQ(gStatus[1].fifofull, 1.0);
    }
}

TEST_F(EvalTime42Tag16Test, EventsOlderThanTheLatestReference)
{
    Start({.sweepmode = kDiff});
    Decode(EvalTime42Tag16, Words(w_, {{.code = 9, .falling = true, .time = 1000},
                                       {.code = 9, .falling = true, .time = 1600},
                                       {.code = 10, .time = 1300},   // 300 after the older one
                                       {.code = 10, .time = 700}})); // before both: dropped
    ExpectCounts({{0, 0, 2}, {1, 300}});
    EXPECT_EQ(gEval.StopCount[0][1], 0u);
}

TEST_F(EvalTime42Tag16Test, RoiPresetEndsTheSweep)
{
    Start({.evpreset = 2, .sweepmode = kDiff, .prena = kRoiInput2});
    // The third ROI event finds the count at 2: the module is stopped, the event opens the new
    // count, and the next words wait for a reference.
    Decode(EvalTime42Tag16, Words(w_, {{.code = 9, .falling = true, .time = 1000}, {.code = 10, .time = 1001},
                                       {.code = 10, .time = 1002}, {.code = 10, .time = 1003},
                                       {.code = 10, .time = 1004}}));
    ExpectCounts({{0, 0}, {1, 1}, {1, 2}, {1, 3}});
    EXPECT_EQ(gStatus[1].roisum, 3.0);
    EXPECT_EQ(gEval.RefWaiting[0], 1u);
    EXPECT_EQ(gEval.StopCount[0][1], 1u);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});
}

TEST_F(EvalTime42Tag16Test, RoiPresetMovesToTheNextCycle)
{
    Start({.evpreset = 2, .sweepmode = kDiff | SweepMode::SeqCycles, .prena = kRoiInput2, .cycles = 2});
    Decode(EvalTime42Tag16, Words(w_, {{.code = 9, .falling = true, .time = 1000}, {.code = 10, .time = 1001},
                                       {.code = 10, .time = 1002}, {.code = 10, .time = 1003},
                                       {.code = 10, .time = 1004}, // waits, then lies before the reference
                                       {.code = 9, .falling = true, .time = 2000}, {.code = 10, .time = 2001}}));
    // From the preset on, the counts go to the second cycle block of each input.
    ExpectCounts({{0, 0}, {1, 1}, {1, 2}, {1, kL + 3}, {0, kL}, {1, kL + 1}});
    EXPECT_EQ(gEval.CycleOffset[0].load(), kL);
    EXPECT_EQ(gRun.SequenceSum[0].load(), 2.0);
    EXPECT_EQ(gStatus[1].roisum, 2.0);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(EvalTime42Tag16Test, WritesStayInsideTheSection)
{
    // Edge halves in the last cycle block: channel + L lies past the section's end.
    RunSetup setup{.sweepmode = kDiff | SweepMode::SeqCycles | SweepMode::PulseWidth, .cycles = 2};
    setup.threshold[1] = kBothEdges;
    Start(setup);
    NextSequentialCycle(0);
    Decode(EvalTime42Tag16, Words(w_, {{.code = 9, .falling = true, .time = 1000},
                                       {.code = 10, .falling = true, .time = 1005},
                                       {.code = 10, .time = 1006}}));
    ExpectCounts({{0, kL}, {1, kL + 6}});

    // The cycles were raised after the sections were laid out: the tag rows beyond the
    // section are dropped, in loops C and BC.
    const DiffCase tagCases[] = {
        {"loop C", kTags, {{0, 10}, {1, 115}}},
        {"loop BC", kTags | kDiff, {{1, 105}}},
    };
    for (const DiffCase& c : tagCases) {
        SCOPED_TRACE(c.name);
        Start({.range = 100, .sweepmode = c.sweepmode, .cycles = 2, .tagbits = 3});
        gTav[0].cycles = 8;
        Decode(EvalTime42Tag16, Words(w_, {{.code = 9, .falling = true, .time = 10},
                                           {.code = 10, .time = 15, .tag = 1},
                                           {.code = 10, .time = 16, .tag = 5}}));
        ExpectCounts(c.hits);
    }
}

TEST_F(EvalTime42Tag16Test, PlainLoopSeesWhatItPlaces)
{
    Start({.roimax = 10});
    MapValues();
    Decode(EvalTime42Tag16, Words(w_, {{.code = 9, .time = 5, .lost = true},     // counted
                                       {.code = 9, .time = 600, .lost = true},   // beyond the range
                                       {.code = 10, .time = 50, .lost = true},   // beyond the ROI
                                       {.code = 6}}));
    EXPECT_EQ(Value(0, SpectrumValue::inputevents), 1.0);
    EXPECT_EQ(gStatus[0].fifofull, 1.0);
    EXPECT_EQ(gStatus[0].totalsum, 1.0);
    EXPECT_EQ(gStatus[0].roisum, 1.0);
    EXPECT_EQ(Value(1, SpectrumValue::inputevents), 1.0);
    EXPECT_EQ(gStatus[1].fifofull, 1.0);
    EXPECT_EQ(Value(1, SpectrumValue::fifofull), 1.0);
    EXPECT_EQ(gStatus[1].roisum, 0.0);
    EXPECT_EQ(Value(0, SpectrumValue::starts), 1.0);
    EXPECT_EQ(Value(7, SpectrumValue::inputevents), 0.0); // the START went no further
}

} // namespace
