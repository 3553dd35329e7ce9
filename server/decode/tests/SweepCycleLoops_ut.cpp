// Loops C (tags) and D (software sequential cycles) of the decoders with sweep counter.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SweepTest.h"

namespace {

constexpr uint16_t kTagFormats[] = {0x0D, 0x11, 0x15};

class SweepTagTest : public SweepTest {
protected:
    void Start(uint16_t code, RunSetup setup = {})
    {
        setup.timePatch = code;
        setup.sweepmode |= SweepMode::TagBits;
        StartRun(setup);
        MapValues();
    }
    EventFields E(uint64_t time, uint64_t tag, uint64_t sweep = 1) const
    {
        return {.code = 9, .time = time, .sweep = sweep, .tag = tag};
    }
    double Nges(int s) { return Value(s, SpectrumValue::inputevents); }
};

TEST_F(SweepTagTest, SubSpectraOfBinaryAndOneHotTags)
{
    for (uint16_t code : kTagFormats) {
        SCOPED_TRACE(MemberOf(code).name);
        // Binary, tagbits 3: 0x1a is masked to 2. Time differences on as well: the tags win.
        Start(code, {.range = 100, .sweepmode = SweepMode::TimeDiff, .cycles = 8, .tagbits = 3});
        DecodeFields({E(5, 0x1A), E(6, 7)});
        ExpectCounts({{0, 205}, {0, 706}});
        // One-hot, tagbits 8, cycles 10: none, bit 4 alone, two bits, bit 7 alone.
        Start(code, {.range = 100, .sweepmode = SweepMode::OneHotTags, .cycles = 10, .tagbits = 8});
        DecodeFields({E(1, 0), E(2, 0x10), E(3, 0x11), E(4, 0x80)});
        ExpectCounts({{0, 1}, {0, 502}, {0, 903}, {0, 804}});
        // A sub-spectrum beyond the cycles: in the ROI, neither in nges nor in the spectrum.
        Start(code, {.range = 100, .cycles = 2, .tagbits = 2});
        DecodeFields({E(5, 3), E(6, 1)});
        ExpectCounts({{0, 106}});
        EXPECT_EQ(gStatus[0].roisum, 2.0);
        EXPECT_EQ(Nges(0), 1.0);
    }
}

TEST_F(SweepTagTest, StartsLimitAtStartWordsAndForEveryEvent)
{
    for (uint16_t code : kTagFormats) {
        SCOPED_TRACE(MemberOf(code).name);
        const RunSetup preset{.prena = PresetEnable::Starts, .swpreset = 10, .cycles = 1};
        // A start word of the limit's own sweep stops the module: 0xd sets the starts to the
        // limit, 0x11 and 0x15 add the block's starts. Events of that sweep still count.
        Start(code, preset);
        gStatus[0].starts = 4;
        DecodeFields({{.code = 6, .sweep = 9}, {.code = 6, .sweep = 10}, E(5, 0, 10), E(6, 0, 11)});
        EXPECT_EQ(gStatus[0].starts, code == 0x0D ? 10.0 : 5.0);
        ExpectCounts({{0, 5}});
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});
        // An event beyond the limit while no starts are counted: the starts become the limit
        // (the block's starts not added on top), also for a spectrum without counts.
        Start(code, preset);
        gEval.WritePtr[0] = nullptr;
        DecodeFields({{.code = 6, .sweep = 3}, E(6, 0, 11), {.code = 6, .sweep = 12}});
        EXPECT_EQ(gStatus[0].starts, 10.0);
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});
    }
}

TEST_F(SweepTagTest, NoAcceptTestAndPulsesAcrossSweeps)
{
    for (uint16_t code : kTagFormats) {
        SCOPED_TRACE(MemberOf(code).name);
        RunSetup cft{.range = 1000, .cycles = 2, .tagbits = 1};
        cft.threshold[0] = kCftEdges;
        Start(code, cft);
        gEval.AcceptEvents[0] = 0;
        // The pair closes in the next sweep; the trailing edge's tag picks the sub-spectrum.
        DecodeFields({E(100, 0, 1), {.code = 9, .falling = true, .time = 110, .sweep = 2, .tag = 1}});
        ExpectCounts({{0, 1105}});
    }
}

TEST_F(SweepTagTest, RoiPresetAsInThePlainLoop)
{
    Start(0x11, {.range = 100, .roimax = 50, .evpreset = 2, .prena = PresetEnable::RoiFirstInput, .cycles = 2,
                 .tagbits = 1});
    DecodeFields({E(5, 1, 1), E(6, 0, 2), E(7, 0, 2), E(8, 0, 3)});
    ExpectCounts({{0, 105}, {0, 6}, {0, 7}});
    EXPECT_EQ(gEval.RoiPresetLimit[0], 4.0);
    EXPECT_EQ(gRun.StartsLimit[0].load(), 2.0);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});
}

TEST_F(SweepTagTest, HandOffsWithTheChannelWithinItsSubSpectrum)
{
    for (uint16_t code : kTagFormats) {
        SCOPED_TRACE(MemberOf(code).name);
        Start(code, {.range = 100, .cycles = 2, .tagbits = 2, .slotMask = 1, .swMask = 1});
        // A sub-spectrum beyond the cycles: handed on all the same, then dropped.
        DecodeFields({E(5, 3, 4)});
        std::vector<std::string> others;
        EXPECT_EQ(SwValues(1, &others), std::vector<uint64_t>{4});
        EXPECT_EQ(others, std::vector<std::string>{"EvaluateEvent 1 0"});
        EXPECT_EQ(EvalValue[0][0], 5);
        ExpectCounts({});
    }
}

class SweepCyclesTest : public SweepTest {
protected:
    void Start(uint16_t code, RunSetup setup = {})
    {
        setup.timePatch = code;
        setup.sweepmode |= SweepMode::SeqCycles;
        setup.presetScaled = true;
        StartRun(setup);
        MapValues();
    }
    EventFields E(uint64_t time, uint64_t sweep) const { return {.code = 9, .time = time, .sweep = sweep}; }
    double Nges(int s) { return Value(s, SpectrumValue::inputevents); }
};

TEST_F(SweepCyclesTest, BlockOfEachSweep)
{
    for (const SweepMember& member : kSweepMembers) {
        SCOPED_TRACE(member.name);
        // 100 sweeps per cycle, 4 cycles, 2 sequences; tags and time differences ignored.
        Start(member.code, {.range = 10, .sweepmode = SweepMode::TagBits | SweepMode::TimeDiff, .swpreset = 100,
                            .cycles = 4, .sequences = 2, .tagbits = 2, .swMask = 1});
        DecodeFields({E(1, 1), E(2, 100), E(3, 101), E(4, 400), E(5, 401), E(6, 800), {.code = 9, .time = 7, .sweep = 801, .lost = true},
                      {.code = 6, .sweep = 801}});
        ExpectCounts({{0, 1}, {0, 2}, {0, 13}, {0, 34}, {0, 5}, {0, 36}});
        EXPECT_EQ(Nges(0), 6.0);
        EXPECT_EQ(gStatus[0].starts, 1.0);
        // The dropped sequence still reaches the sweep history and the data_lost count
        // (not in 0x9, which counts it with nges).
        EXPECT_EQ(SwValues().size(), 7u);
        EXPECT_EQ(gStatus[0].fifofull, member.code == 0x09 ? 0.0 : 1.0);
        // A fractional swpreset: blocks of 3, 2, 3, 2 sweeps.
        Start(member.code, {.range = 10, .swpreset = 2.5, .cycles = 4});
        DecodeFields({E(1, 3), E(2, 4), E(3, 5), E(4, 6), E(5, 8), E(6, 9)});
        ExpectCounts({{0, 1}, {0, 12}, {0, 13}, {0, 24}, {0, 25}, {0, 36}});
    }
}

TEST_F(SweepCyclesTest, SettingsOfAnyValueCountInsideTheSection)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double swpreset;
        int32_t cycles;
        uint64_t sweep;
    };
    const Case cases[] = {
        {"sweep 0 after an erase", 1, 2, 0},     {"cycles 0", 1, 0, 5},       {"cycles negative", 1, -3, 5},
        {"swpreset 0", 0, 2, 5},                 {"swpreset negative", -2, 2, 5}, {"swpreset not a number", nan, 2, 5},
        {"quotient beyond 32 bits", 1e-9, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(0x11, {.range = 10, .swpreset = c.swpreset, .cycles = 2});
        DecodeFields({E(1, c.sweep)});
        for (int s = 0; s < kMaxSpectra; ++s) EXPECT_EQ(Total(s), 0u) << s;
        EXPECT_EQ(Nges(0), 0.0);
    }
    // Started with module-run cycles and continued in software: the write position stands at
    // the second block, and block 1 from there lies beyond the section.
    Start(0x11, {.range = 10, .swpreset = 1, .cycles = 2});
    gEval.WritePtr[0] += 10;
    DecodeFields({E(1, 1), E(2, 2)});
    ExpectCounts({{0, 11}});
}

TEST_F(SweepCyclesTest, PairsAcrossSweepsAndWidthInputsEdgeByEdge)
{
    for (uint16_t code : kSweepClasses) {
        SCOPED_TRACE(MemberOf(code).name);
        RunSetup cft{.range = 1000, .swpreset = 1, .cycles = 2};
        cft.threshold[0] = kCftEdges;
        Start(code, cft);
        // Leading edge in sweep 1, trailing edge in sweep 2: one event in block 1.
        DecodeFields({E(100, 1), {.code = 9, .falling = true, .time = 110, .sweep = 2}});
        ExpectCounts({{0, 1105}});
        // Pulse-width inputs (both edges): each edge an event of its own, no halves.
        RunSetup width{.range = 1000, .sweepmode = SweepMode::PulseWidth, .swpreset = 1, .cycles = 2};
        width.threshold[0] = kBothEdges;
        Start(code, width);
        DecodeFields({E(20, 1), {.code = 9, .falling = true, .time = 23, .sweep = 1}});
        ExpectCounts({{0, 20}, {0, 23}});
    }
}

TEST_F(SweepCyclesTest, MemberDifferencesAndNoPresets)
{
    // 0x1c: no range test (the event reaches the ROI and nges), and start words are counted
    // before the unwrap and the replay window.
    Start(0x1C, {.range = 10, .roimax = 100, .swpreset = 5, .cycles = 2});
    ReplayRange(1, 5, 6);
    DecodeFields({{.code = 6, .sweep = 1}, E(50, 5)});
    EXPECT_EQ(gStatus[0].starts, 1.0);
    EXPECT_EQ(gStatus[0].roisum, 1.0);
    EXPECT_EQ(Nges(0), 1.0);
    ExpectCounts({});
    gReplay.use = 0;
    // The other formats drop it before the ROI.
    Start(0x11, {.range = 10, .roimax = 100, .swpreset = 1, .cycles = 2});
    DecodeFields({E(50, 1)});
    EXPECT_EQ(gStatus[0].roisum, 0.0);
    EXPECT_EQ(Nges(0), 1.0);
    // Armed presets are not tested, the block is decoded whatever AcceptEvents says.
    Start(0x09, {.range = 10, .roimax = 5, .evpreset = 1, .prena = PresetEnable::Starts | PresetEnable::RoiFirstInput,
                 .swpreset = 1, .cycles = 4});
    gRun.StartsLimit[0] = 1;
    gEval.AcceptEvents[0] = 0;
    DecodeFields({E(1, 1), E(2, 2), E(3, 3)});
    ExpectCounts({{0, 1}, {0, 12}, {0, 23}});
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(SweepCyclesTest, HandOffs)
{
    // The channel within its cycle block to the sweep slot; the S value of a start word.
    Start(0x31, {.range = 100, .swpreset = 1, .cycles = 2, .slotMask = 1, .swMask = 1, .scaler = true});
    DecodeFields({{.code = 6, .sweep = 2, .s1 = 55}, E(7, 2)});
    std::vector<std::string> others;
    EXPECT_EQ(SwValues(1, &others), std::vector<uint64_t>{2});
    EXPECT_EQ(others, std::vector<std::string>{"EvaluateEvent 1 0"});
    EXPECT_EQ(EvalValue[0][0], 7);
    EXPECT_EQ(gEval.SlotS[0][2], 55u);
    ExpectCounts({{0, 107}});
}

} // namespace
