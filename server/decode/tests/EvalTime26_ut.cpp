// The decoders of 32-bit words with 26-bit time (time_patch 0x18), with word streams built
// from the format table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DecoderTest.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "SpectrumMemory.h"

namespace {

constexpr uint64_t kAllOnes = (1u << 26) - 1;
constexpr uint32_t kStartInput = SweepMode::StartSpectrum; // InputMask bit 7: start events
constexpr uint32_t kInput1Off = 1u << SweepMode::InputOffShift;
// Threshold words: bit 17 keeps the edge as delivered; bits 14..15 the edge mode.
constexpr uint32_t kBothEdges = 0x2892C; // edge mode 2: pulse width
constexpr uint32_t kCftEdges = 0x2C92C;  // edge mode 3: pulse pairs

class EvalTime26Test : public DecoderTest {
protected:
    WordBuilder w_{0x18};
};

TEST_F(EvalTime26Test, WordsToChannels)
{
    RunSetup fold{.range = 100, .sweepmode = SweepMode::Folded, .periods = 3, .folding = 1};
    RunSetup interleaved = fold;
    interleaved.sweepmode |= SweepMode::Interleaved;
    const WordCase cases[] = {
        {"stop inputs", EvalTime26, {}, {{.code = 9, .time = 5}, {.code = 15, .time = 7}}, {{0, 5}, {6, 7}}},
        {"START with a time is an event of the start input", EvalTime26, {}, {{.code = 6, .time = 3}}, {{7, 3}}},
        {"start events off", EvalTime26, {}, {{.code = 8, .time = 3}}, {}},
        {"start events on", EvalTime26, {.sweepmode = kStartInput}, {{.code = 8, .time = 3}}, {{7, 3}}},
        {"time field all ones is time 0", EvalTime26, {}, {{.code = 9, .time = kAllOnes}}, {{0, 0}}},
        {"beyond the range", EvalTime26, {}, {{.code = 9, .time = 512}, {.code = 9, .time = 511}}, {{0, 511}}},
        {"input switched off", EvalTime26, {.sweepmode = kInput1Off}, {{.code = 9, .time = 5}}, {}},
        {"codes without event", EvalTime26, {},
         {{.code = 0, .time = 5}, {.code = 3, .time = 5}, {.code = 4, .time = 5}, {.code = 5, .time = 5},
          {.code = 7, .time = 5}, {.code = 0, .lost = true}},
         {}},
        {"rounding shift", EvalTime26, {.bitshift = 2}, {{.code = 9, .time = 9}, {.code = 9, .time = 10}},
         {{0, 2}, {0, 3}}},
        {"first channel", EvalTime26, {.fstchan = 1}, {{.code = 9, .time = 70}, {.code = 9, .time = 10}}, {{0, 6}}},
        // Time 0 less an offset of 8 wraps to 2^32 - 8; shifted by 30 it is channel 4.
        {"wrapped time binned into range", EvalTime26, {.speed = 3, .bitshift = 30, .fstchan = 1},
         {{.code = 9, .time = 0}}, {{0, 4}}},
        {"VEROR numbering", EvalTime26A, {.model = 6},
         {{.code = 6, .time = 3}, {.code = 8, .time = 4}, {.code = 9, .time = 5}, {.code = 15, .time = 6}},
         {{0, 3}, {0, 4}, {1, 5}, {7, 6}}},
        {"folded", EvalTime26, fold, {{.code = 9, .time = 250}, {.code = 9, .time = 300}}, {{0, 50}}},
        {"folded interleaved", EvalTime26, interleaved, {{.code = 9, .time = 60}, {.code = 9, .time = 20}},
         {{0, 19}, {0, 40}}},
    };
    RunWordCases(w_, cases);
}

TEST_F(EvalTime26Test, EmptyWordsLeaveNoTrace)
{
    StartRun({});
    MapValues();
    Decode(EvalTime26, {0, 0, w_({.code = 0, .lost = true})});
    ExpectCounts({});
    for (int s = 0; s < 8; ++s) EXPECT_EQ(Value(s, SpectrumValue::inputevents), 0.0);
    EXPECT_EQ(gStatus[0].fifofull, 0.0);
}

TEST_F(EvalTime26Test, CounterWordsOfBothHalves)
{
    StartRun({});
    MapValues();
    const uint64_t value = 0x123456789AULL;
    Decode(EvalTime26, {MakeCounterWordLow32(CounterReg::Sweeps, value), MakeCounterWordHigh32(CounterReg::Sweeps, value)});
    EXPECT_EQ(gModuleRecord[0].CounterValues[CounterReg::Sweeps], value);
    ExpectCounts({});
    EXPECT_EQ(Value(0, SpectrumValue::inputevents), 0.0);
}

TEST_F(EvalTime26Test, StartsPresetEndsTheBlock)
{
    StartRun({.prena = PresetEnable::Starts, .swpreset = 100});
    gStatus[0].starts = 99;
    MapValues();
    // The 100th START; then the 101st finds 100 starts: the module is stopped, the block ends
    // at once and that START is not counted.
    Decode(EvalTime26, Words(w_, {{.code = 6}, {.code = 9, .time = 5}, {.code = 6}, {.code = 9, .time = 6}}));
    ExpectCounts({{0, 5}});
    EXPECT_EQ(gStatus[0].starts, 100.0);
    EXPECT_EQ(Value(0, SpectrumValue::starts), 100.0);
    EXPECT_EQ(gEval.AcceptEvents[0].load(), 0u);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});
    // Later blocks of the run are passed over.
    Decode(EvalTime26, Words(w_, {{.code = 9, .time = 7}, {.code = 6}}));
    ExpectCounts({{0, 5}});
    EXPECT_EQ(gStatus[0].starts, 100.0);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(EvalTime26Test, StartWordsOfTheVerorNumbering)
{
    struct Case {
        int32_t showstarts;
        uint32_t sweepmode;
        std::vector<Hit> hits;
    };
    const Case cases[] = {
        {0, 0, {}},
        {1, 0, {{0, 0}}},
        {1, kInput1Off, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "showstarts " << c.showstarts << " sweepmode " << c.sweepmode);
        StartRun({.model = 6, .sweepmode = c.sweepmode, .showstarts = c.showstarts});
        Decode(EvalTime26A, {w_.Event(6, 0)});
        ExpectCounts(c.hits);
        EXPECT_EQ(gStatus[0].starts, 1.0);
    }
}

TEST_F(EvalTime26Test, RoiPresetStartsTheNextCount)
{
    StartRun({.roimax = 100, .evpreset = 10, .prena = PresetEnable::RoiFirstInput});
    gStatus[0].roisum = 8;
    // The third event finds 10 ROI counts: the module is stopped once, the event opens the new
    // count and the block is still histogrammed to its end.
    Decode(EvalTime26, Words(w_, {{.code = 9, .time = 1}, {.code = 9, .time = 2}, {.code = 10, .time = 7},
                                  {.code = 9, .time = 3}, {.code = 9, .time = 4}, {.code = 9, .time = 200}}));
    ExpectCounts({{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 200}, {1, 7}});
    EXPECT_EQ(gStatus[0].roisum, 12.0);
    EXPECT_EQ(gStatus[1].roisum, 1.0); // input 2 has no preset
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});
    Decode(EvalTime26, Words(w_, {{.code = 9, .time = 5}}));
    EXPECT_EQ(gStatus[0].roisum, 13.0);
    EXPECT_TRUE(TakeLog().empty()); // the preset is recorded once: no second stop
}

TEST_F(EvalTime26Test, EdgeHalvesAfterTheRangeTest)
{
    RunSetup setup{.range = 1024, .sweepmode = SweepMode::PulseWidth, .cycles = 2};
    setup.threshold[0] = kBothEdges;
    StartRun(setup);
    Decode(EvalTime26, Words(w_, {{.code = 9, .falling = true, .time = 5}, {.code = 9, .time = 6},
                                  {.code = 9, .falling = true, .time = 1030}}));
    // The falling edge goes to the second half; one beyond the range is dropped before that.
    ExpectCounts({{0, 1029}, {0, 6}});

    // A section that does not hold the second half takes no falling edges.
    StartRun(setup);
    gSections.MappedChannels[0] = 1024;
    Decode(EvalTime26, Words(w_, {{.code = 9, .falling = true, .time = 5}}));
    ExpectCounts({});
}

TEST_F(EvalTime26Test, PulsePairs)
{
    RunSetup setup;
    setup.threshold[0] = kCftEdges; // factor 0.5, widest pulse 600
    StartRun(setup);
    // Two leading edges keep the later one; the event sits half-way into the pulse.
    Decode(EvalTime26, Words(w_, {{.code = 9, .time = 100}, {.code = 9, .time = 110},
                                  {.code = 9, .falling = true, .time = 130}, {.code = 9, .falling = true, .time = 140},
                                  {.code = 9, .time = 200}}));
    ExpectCounts({{0, 120}});
    // A pulse begun in the previous block; then one too wide.
    Decode(EvalTime26, Words(w_, {{.code = 9, .falling = true, .time = 240}, {.code = 9, .time = 300},
                                  {.code = 9, .falling = true, .time = 901}}));
    ExpectCounts({{0, 120}, {0, 220}});
}

TEST_F(EvalTime26Test, WidthRows)
{
    RunSetup setup{.range = 100, .sweepmode = SweepMode::PulseWidth, .cycles = 4};
    setup.threshold[0] = kBothEdges;
    StartRun(setup);
    // At the leading edge's channel, in the row of the width; a width beyond the rows of the
    // section is dropped.
    Decode(EvalTime26, Words(w_, {{.code = 9, .time = 10}, {.code = 9, .falling = true, .time = 12},
                                  {.code = 9, .time = 20}, {.code = 9, .falling = true, .time = 25}}));
    ExpectCounts({{0, 210}});
}

TEST_F(EvalTime26Test, WritesStayInsideTheSection)
{
    // A width of 2^19 rows of 4096 channels: 2^31 channels on, negative in 32 bits.
    RunSetup setup{.range = 4096, .sweepmode = SweepMode::PulseWidth, .cycles = 4};
    setup.threshold[0] = kBothEdges;
    StartRun(setup);
    Decode(EvalTime26, Words(w_, {{.code = 9, .time = 10}, {.code = 9, .falling = true, .time = 10 + (1u << 19)}}));
    ExpectCounts({});
    EXPECT_EQ(gStatus[0].totalsum, 0.0);

    // The range was raised after the section was laid out: the section still bounds the counts.
    StartRun({});
    gSetting[0].range = 100000;
    Decode(EvalTime26, Words(w_, {{.code = 9, .time = 511}, {.code = 9, .time = 512}, {.code = 9, .time = 99999}}));
    ExpectCounts({{0, 511}});
    EXPECT_EQ(gStatus[0].totalsum, 1.0);
}

TEST_F(EvalTime26Test, BlockStatistics)
{
    StartRun({.roimax = 10});
    MapValues();
    gStatus[0].totalsum = 10;
    Decode(EvalTime26, Words(w_, {{.code = 9, .time = 5, .lost = true},   // counted, lost
                                  {.code = 9, .time = 600, .lost = true}, // seen only
                                  {.code = 10, .time = 6},                // input 2, in its ROI
                                  {.code = 6}}));                         // a start
    EXPECT_EQ(gStatus[0].totalsum, 11.0);
    EXPECT_EQ(gStatus[0].roisum, 1.0);
    EXPECT_EQ(gStatus[0].fifofull, 1.0); // only the counted event
    EXPECT_EQ(gStatus[0].starts, 1.0);
    EXPECT_EQ(Value(0, SpectrumValue::totalsum), 11.0);
    EXPECT_EQ(Value(0, SpectrumValue::roisum), 1.0);
    EXPECT_EQ(Value(0, SpectrumValue::fifofull), 1.0);
    EXPECT_EQ(Value(0, SpectrumValue::starts), 1.0);
    EXPECT_EQ(Value(0, SpectrumValue::inputevents), 2.0); // every accepted word of the input
    EXPECT_EQ(gStatus[1].totalsum, 1.0);
    EXPECT_EQ(gStatus[1].roisum, 1.0);
    EXPECT_EQ(Value(1, SpectrumValue::inputevents), 1.0);
    EXPECT_EQ(Value(1, SpectrumValue::totalsum), 0.0); // only the first spectrum shows these
    EXPECT_EQ(Value(1, SpectrumValue::roisum), 0.0);
    EXPECT_EQ(Value(7, SpectrumValue::inputevents), 1.0); // the START of the start input

    // Four inputs: the start input is input 4's spectrum, which gets the sums of both slots.
    StartRun({.tofnum = 4, .roimax = 10});
    MapValues();
    Decode(EvalTime26, Words(w_, {{.code = 12, .time = 3}, {.code = 6, .time = 4}}));
    ExpectCounts({{3, 3}, {3, 4}});
    EXPECT_EQ(gStatus[3].totalsum, 2.0);
    EXPECT_EQ(gStatus[3].roisum, 2.0);
    EXPECT_EQ(Value(3, SpectrumValue::inputevents), 2.0);
}

} // namespace
