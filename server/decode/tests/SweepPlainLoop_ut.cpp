// The plain loop (loop A) of the decoders with sweep counter, on one member of each class of
// its member table: 0x1c (32-bit words), 0x9 (64-bit time word), 0x11 (64-bit words with a
// 32-bit time word) and 0x31 (S field), in both numberings.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModuleRecord.h"
#include "SweepTest.h"

namespace {

// STOP1 (slot 0, spectrum 0) in the numbering of `model`; STOP2 (slot 1).
int Stop1(uint32_t model) { return model == 6 ? 8 : 9; }
int Stop2(uint32_t model) { return Stop1(model) + 1; }

class SweepPlainTest : public SweepTest {
protected:
    void Start(uint16_t code, uint32_t model, RunSetup setup = {})
    {
        setup.timePatch = code;
        setup.model = model;
        StartRun(setup);
        MapValues();
    }
    double Nges(int s) { return Value(s, SpectrumValue::inputevents); }
};

TEST_F(SweepPlainTest, StartWordsAndTheirHistogramRule)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        const bool veror = model == 6;
        struct Case {
            const char* name;
            RunSetup setup;
            std::vector<Hit> hits; // of a start word, a START with time 3 and a code-8 event at 4
        };
        const std::vector<Case> cases =
            veror ? std::vector<Case>{{"showstarts off", {.showstarts = 0}, {{0, 3}, {0, 4}}},
                                      {"showstarts on", {}, {{0, 0}, {0, 3}, {0, 4}}},
                                      {"input 1 off", {.sweepmode = kInput1Off}, {{0, 3}}}}
                  : std::vector<Case>{{"start events off", {}, {{7, 3}}},
                                      {"start events on", {.sweepmode = kStartInput}, {{7, 0}, {7, 3}, {7, 4}}}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Start(code, model, c.setup);
            DecodeFields({{.code = 6, .sweep = 1}, {.code = 6, .time = 3, .sweep = 1}, {.code = 8, .time = 4, .sweep = 1}});
            ExpectCounts(c.hits);
            // The start counts whether or not it is histogrammed; spectrum 0 keeps the starts.
            EXPECT_EQ(gStatus[0].starts, 1.0);
            EXPECT_EQ(Value(0, SpectrumValue::starts), 1.0);
        }
        // 0x1c counts a start word only when its spectrum is evaluated.
        Start(code, model);
        gEval.WritePtr[veror ? 0 : 7] = nullptr;
        DecodeFields({{.code = 6, .sweep = 1}});
        EXPECT_EQ(gStatus[0].starts, code == 0x1C ? 0.0 : 1.0);
    });
}

TEST_F(SweepPlainTest, StartsPresetOnSweepNumbers)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        const RunSetup preset{.prena = PresetEnable::Starts, .swpreset = 10, .showstarts = 0};
        // A start word beyond the limit adds the block's starts, stops the module and is not
        // counted (in 0x1c the preset for every event drops it first and sets the limit); the
        // events of later sweeps are dropped.
        Start(code, model, preset);
        gStatus[0].starts = 4;
        DecodeFields({{.code = 6, .sweep = 10}, {.code = Stop1(model), .time = 5, .sweep = 10}, {.code = 6, .sweep = 11},
                      {.code = Stop1(model), .time = 6, .sweep = 11}});
        ExpectCounts({{0, 5}});
        EXPECT_EQ(gStatus[0].starts, code == 0x1C ? 10.0 : 5.0);
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});

        // An event beyond the limit while no starts are counted: the starts become the limit,
        // and the block's starts are not added on top.
        Start(code, model, preset);
        DecodeFields({{.code = 6, .sweep = 9}, {.code = Stop1(model), .time = 6, .sweep = 11}, {.code = 6, .sweep = 12}});
        EXPECT_EQ(gStatus[0].starts, 10.0);
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});
        // Later blocks: 0x1c overwrites the starts again; the others only while they are 0.
        gStatus[0].starts = 3;
        DecodeFields({{.code = Stop1(model), .time = 6, .sweep = 13}});
        EXPECT_EQ(gStatus[0].starts, code == 0x1C ? 10.0 : 3.0);
        ExpectCounts({});
        EXPECT_TRUE(TakeLog().empty()); // the stop is made once per run
    });
}

TEST_F(SweepPlainTest, RoiPresetRaisesItsLimitAndLowersTheStartsLimit)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        const RunSetup setup{.roimax = 100, .evpreset = 3, .prena = PresetEnable::RoiFirstInput};
        Start(code, model, setup);
        EXPECT_EQ(gEval.RoiPresetLimit[0], 3.0); // the start's base 0 plus one step
        // The third ROI event reaches the limit in sweep 2: it is still counted, and so are the
        // other events of sweep 2; sweep 3 is beyond the lowered starts limit.
        DecodeFields({{.code = Stop1(model), .time = 10, .sweep = 1},
                      {.code = Stop1(model), .time = 200, .sweep = 1},
                      {.code = Stop1(model), .time = 20, .sweep = 1},
                      {.code = Stop1(model), .time = 30, .sweep = 2},
                      {.code = Stop1(model), .time = 40, .sweep = 2},
                      {.code = Stop2(model), .time = 41, .sweep = 2},
                      {.code = Stop1(model), .time = 50, .sweep = 3}});
        ExpectCounts({{0, 10}, {0, 200}, {0, 20}, {0, 30}, {0, 40}, {1, 41}});
        EXPECT_EQ(gStatus[0].roisum, 4.0);
        EXPECT_EQ(gEval.RoiPresetOn[0].load(), 0u);
        EXPECT_EQ(gEval.RoiPresetLimit[0], 6.0);
        EXPECT_EQ(gEval.StartPresetOn[0].load(), 1u);
        EXPECT_EQ(gRun.StartsLimit[0].load(), 2.0);
        EXPECT_EQ(gStatus[0].starts, 2.0); // set by the first event beyond it
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});

        // A run continued without clear: the limit starts from the base of the run; an armed
        // starts preset is only lowered.
        RunSetup more = setup;
        more.roiPresetBase = 10;
        more.prena |= PresetEnable::Starts;
        more.swpreset = 100;
        Start(code, model, more);
        gStatus[0].roisum = 10;
        EXPECT_EQ(gEval.RoiPresetLimit[0], 13.0);
        DecodeFields({{.code = Stop1(model), .time = 10, .sweep = 40}, {.code = Stop1(model), .time = 11, .sweep = 41},
                      {.code = Stop1(model), .time = 12, .sweep = 41}});
        EXPECT_EQ(gRun.StartsLimit[0].load(), 41.0);
        DecodeFields({{.code = Stop1(model), .time = 10, .sweep = 90}});
        EXPECT_EQ(gRun.StartsLimit[0].load(), 41.0);
        ExpectCounts({{0, 10}, {0, 11}, {0, 12}});
    });
}

TEST_F(SweepPlainTest, PulsePairsAndCft)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        RunSetup cft{};
        for (uint32_t& t : cft.threshold) t = kCftEdges;
        const int s1 = Stop1(model);
        // Factor 0.5 (cftfak low half 256), widths up to 600.
        const WordCase cases[] = {
            {"width 10 and 11", nullptr, cft,
             {{.code = s1, .time = 100, .sweep = 1}, {.code = s1, .falling = true, .time = 110, .sweep = 1},
              {.code = s1, .time = 200, .sweep = 1}, {.code = s1, .falling = true, .time = 211, .sweep = 1}},
             {{0, 105}, {0, 206}}},
            {"a second leading edge replaces the first", nullptr, cft,
             {{.code = s1, .time = 300, .sweep = 1}, {.code = s1, .time = 310, .sweep = 1},
              {.code = s1, .falling = true, .time = 320, .sweep = 1}},
             {{0, 315}}},
            {"trailing edge alone, negative and too wide pulses", nullptr, cft,
             {{.code = s1, .falling = true, .time = 50, .sweep = 1}, {.code = s1, .time = 400, .sweep = 1},
              {.code = s1, .falling = true, .time = 390, .sweep = 1}, {.code = s1, .time = 1, .sweep = 1},
              {.code = s1, .falling = true, .time = 700, .sweep = 1}},
             {}},
            {"no pair across sweeps", nullptr, cft,
             {{.code = s1, .time = 100, .sweep = 1}, {.code = s1, .falling = true, .time = 110, .sweep = 2}}, {}},
        };
        for (const WordCase& c : cases) {
            SCOPED_TRACE(c.name);
            Start(code, model, c.setup);
            DecodeFields(c.words);
            ExpectCounts(c.hits);
        }
    });
}

TEST_F(SweepPlainTest, EdgeHalvesAndWidthRowsInsideTheSection)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        RunSetup width{.range = 1024, .sweepmode = SweepMode::PulseWidth};
        for (uint32_t& t : width.threshold) t = kBothEdges;
        const int s1 = Stop1(model);
        // Halves: a trailing edge one range higher, each edge an event of its own.
        RunSetup halves = width;
        halves.cycles = 2;
        Start(code, model, halves);
        DecodeFields({{.code = s1, .time = 20, .sweep = 1}, {.code = s1, .falling = true, .time = 20, .sweep = 1}});
        ExpectCounts({{0, 20}, {0, 1044}});
        // Rows: the width picks the row of the leading edge's time.
        RunSetup rows = width;
        rows.cycles = 4;
        Start(code, model, rows);
        DecodeFields({{.code = s1, .time = 20, .sweep = 1}, {.code = s1, .falling = true, .time = 23, .sweep = 1}});
        ExpectCounts({{0, 3092}});
        EXPECT_EQ(Nges(0), 1.0);
        // With three rows the width of 3 lies beyond the section: counted, not histogrammed.
        rows.cycles = 3;
        Start(code, model, rows);
        DecodeFields({{.code = s1, .time = 20, .sweep = 1}, {.code = s1, .falling = true, .time = 23, .sweep = 1}});
        ExpectCounts({});
        EXPECT_EQ(Nges(0), 1.0);
        EXPECT_EQ(gStatus[0].totalsum, 0.0);
    });
}

TEST_F(SweepPlainTest, FoldFirstChannelAndRange)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        const bool x1c = code == 0x1C;
        const bool veror = model == 6;
        const int s1 = Stop1(model);
        // Folded periods: three periods of the range, beyond them dropped.
        Start(code, model, {.range = 100, .sweepmode = SweepMode::Folded, .periods = 3, .folding = 1});
        DecodeFields({{.code = s1, .time = 250, .sweep = 1}, {.code = s1, .time = 300, .sweep = 1}});
        ExpectCounts({{0, 50}});
        // First channel: 64 time bins per channel at speed code 6; a start word lies before it.
        Start(code, model, {.sweepmode = kStartInput, .showstarts = 1, .fstchan = 1});
        DecodeFields({{.code = s1, .time = 70, .sweep = 1}, {.code = 6, .sweep = 1}});
        ExpectCounts({{0, 6}});
        // Beyond the range: 0x1c has no range test before the ROI and counts the event in nges
        // and the ROI, never in the spectrum; the others drop it.
        Start(code, model, {.roimax = 1000});
        DecodeFields({{.code = s1, .time = 600, .sweep = 1}});
        ExpectCounts({});
        EXPECT_EQ(Nges(0), x1c ? 1.0 : 0.0);
        EXPECT_EQ(gStatus[0].roisum, x1c ? 1.0 : 0.0);
        // A time below the first channel (binned by 2 to a positive channel): in 0x1c's KORV
        // twin it counts like any event beyond the range, its VEROR twin drops it.
        Start(code, model, {.roimax = -1, .bitshift = 1, .fstchan = 1});
        gSetting[0].roimax = 0x7FFFFFFF;
        DecodeFields({{.code = s1, .time = 10, .sweep = 1}});
        ExpectCounts({});
        EXPECT_EQ(Nges(0), x1c && !veror ? 1.0 : 0.0);
    });
}

TEST_F(SweepPlainTest, DataLostWhereEachMemberCountsIt)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        const int s1 = Stop1(model);
        // Beyond the range, of a disabled input, a START, and a counted event.
        Start(code, model, {.sweepmode = 1u << (SweepMode::InputOffShift + 1)});
        DecodeFields({{.code = s1, .time = 600, .sweep = 1, .lost = true},
                      {.code = Stop2(model), .time = 6, .sweep = 1, .lost = true},
                      {.code = 6, .sweep = 1, .lost = true},
                      {.code = s1, .time = 7, .sweep = 1, .lost = true}});
        // The start word is histogrammed in VEROR numbering only (STOP1, showstarts on).
        const bool veror = model == 6;
        ExpectCounts(veror ? std::vector<Hit>{{0, 0}, {0, 7}} : std::vector<Hit>{{0, 7}});
        // 0x9 counts it with nges only; the others for every event of an enabled input.
        if (veror) {
            EXPECT_EQ(gStatus[0].fifofull, code == 0x09 ? 2.0 : 3.0);
        } else {
            EXPECT_EQ(gStatus[0].fifofull, code == 0x09 ? 1.0 : 2.0);
            EXPECT_EQ(gStatus[7].fifofull, code == 0x09 ? 0.0 : 1.0);
        }
        EXPECT_EQ(gStatus[1].fifofull, 0.0);
        EXPECT_EQ(Value(0, SpectrumValue::fifofull), gStatus[0].fifofull);
    });
}

TEST_F(SweepPlainTest, AcceptEventsOffEndsTheBlockBut0x1cDecodesOn)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        Start(code, model);
        gEval.AcceptEvents[0] = 0;
        DecodeFields({{.code = 6, .sweep = 1}, {.code = Stop1(model), .time = 5, .sweep = 1}});
        // In VEROR numbering the start word is histogrammed as STOP1.
        const bool veror = model == 6;
        std::vector<Hit> hits;
        if (code == 0x1C) hits = veror ? std::vector<Hit>{{0, 0}, {0, 5}} : std::vector<Hit>{{0, 5}};
        ExpectCounts(hits);
        EXPECT_EQ(gStatus[0].starts, code == 0x1C ? 1.0 : 0.0);
        EXPECT_EQ(Nges(0), static_cast<double>(hits.size()));
    });
}

} // namespace

namespace {

class SweepLoopChoiceTest : public SweepTest {};

// One word, a rising edge of input 1 in sweep 2 with tag 2 where the format has tags: loop D
// counts it in cycle block 1, loop C in sub-spectrum 2, loop B keeps it waiting for a
// reference, loop A counts it at its time.
TEST_F(SweepLoopChoiceTest, SoftwareCyclesThenTagsThenTimeDifferences)
{
    for (const SweepMember& member : kSweepMembers) {
        SCOPED_TRACE(member.name);
        const bool tagFormat = FindWordFormat(member.code)->tags.bits != 0;
        const std::vector<Hit> plain{{0, 5}};
        const std::vector<Hit> tags{{0, 2 * 512 + 5}};
        struct Case {
            const char* name;
            uint32_t sweepmode;
            bool presetScaled;
            std::vector<Hit> hits;
        };
        const Case cases[] = {
            {"plain", 0, false, plain},
            {"software cycles", SweepMode::TagBits | SweepMode::TimeDiff, true, {{0, 512 + 5}}},
            {"tag bits, else time differences", SweepMode::TagBits | SweepMode::TimeDiff, false,
             tagFormat ? tags : std::vector<Hit>{}},
            {"tag bits alone", SweepMode::TagBits, false, tagFormat ? tags : plain},
            {"time differences", SweepMode::TimeDiff, false, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StartRun({.timePatch = member.code, .sweepmode = c.sweepmode, .swpreset = 1, .cycles = 4, .tagbits = 2,
                      .presetScaled = c.presetScaled});
            MapValues();
            gStatus[0].starts = 3;
            DecodeFields({{.code = 9, .time = 5, .sweep = 2, .tag = tagFormat ? 2u : 0u}});
            ExpectCounts(c.hits);
            EXPECT_EQ(Value(0, SpectrumValue::starts), 3.0); // the block end ran
        }
    }
}

} // namespace
