// The hand-offs of the plain loop to the derived spectra, seen through the recording doubles:
// the sweep number to the sweep-history spectra (AddSwValue), the S value of a start word to
// its sweep slot (SlotS), and the channel to the sweep slots (CollectSweepEvent, which hands a
// complete slot to EvaluateEvent). Each at its place: a word dropped before it gets none.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EvalPlan.h"
#include "SweepTest.h"

namespace {

using Log = std::vector<std::string>;

// Input 1 (spectrum 0) feeds a sweep-history spectrum and is the only input of the sweep
// slots, so that every slot it enters is complete at once: "EvaluateEvent 1 0" (bits 1, module
// 0) follows the event's AddSwValue.
const Log kSlot = {"EvaluateEvent 1 0"};
Log Sw(uint64_t sweep) { return {"AddSwValue 1 " + std::to_string(sweep)}; }
Log operator+(Log a, const Log& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SweepHandOffTest : public SweepTest {
protected:
    void Start(uint16_t code, RunSetup setup = {})
    {
        setup.timePatch = code;
        setup.swMask = 1;
        setup.slotMask = 1;
        StartRun(setup);
    }
    Log Calls(const std::vector<EventFields>& fields)
    {
        TakeLog();
        DecodeFields(fields);
        return TakeLog();
    }
};

TEST_F(SweepHandOffTest, EachHandOffAtItsPlace)
{
    for (uint16_t code : kSweepClasses) {
        SCOPED_TRACE(MemberOf(code).name);
        const bool x1c = code == 0x1C;
        Start(code);
        EXPECT_EQ(Calls({{.code = 9, .time = 5, .sweep = 1}}), Sw(1) + kSlot);
        EXPECT_EQ(EvalValue[0][0], 5);
        // Beyond the range: the sweep slot only in 0x1c, which has no range test.
        EXPECT_EQ(Calls({{.code = 9, .time = 600, .sweep = 2}}), x1c ? Sw(2) + kSlot : Sw(2));
        // Words without an input, outside the replay window: nothing.
        EXPECT_EQ(Calls({{.code = 3, .time = 5, .sweep = 3}, {.code = 1, .time = 5}}), Log{});
        ReplayRange(1, 100, 200);
        EXPECT_EQ(Calls({{.code = 9, .time = 5, .sweep = 99}}), Log{});
        gReplay.use = 0;
        // A spectrum without counts: the sweep-history spectra only.
        Start(code);
        gEval.WritePtr[0] = nullptr;
        EXPECT_EQ(Calls({{.code = 9, .time = 5, .sweep = 3}}), Sw(3));
        // An input switched off: nothing.
        Start(code, {.sweepmode = kInput1Off});
        EXPECT_EQ(Calls({{.code = 9, .time = 5, .sweep = 3}}), Log{});
        // Beyond the starts preset: the sweep-history spectra only (then the module's stop).
        Start(code, {.prena = PresetEnable::Starts, .swpreset = 2});
        EXPECT_EQ(Calls({{.code = 9, .time = 5, .sweep = 3}}), Sw(3) + Log{"StopModule 0"});
        // A pulse pair: the first edge only to the sweep history, the pair's channel to the slot.
        RunSetup cft{};
        cft.threshold[0] = kCftEdges;
        Start(code, cft);
        EXPECT_EQ(Calls({{.code = 9, .time = 100, .sweep = 4}, {.code = 9, .falling = true, .time = 110, .sweep = 4}}),
                  Sw(4) + Sw(4) + kSlot);
        EXPECT_EQ(EvalValue[0][0], 105);
        // A width row beyond the section: not counted, yet handed on.
        RunSetup rows{.range = 1024, .sweepmode = SweepMode::PulseWidth, .cycles = 3};
        rows.threshold[0] = kBothEdges;
        Start(code, rows);
        EXPECT_EQ(Calls({{.code = 9, .time = 20, .sweep = 5}, {.code = 9, .falling = true, .time = 23, .sweep = 5}}),
                  Sw(5) + Sw(5) + kSlot);
        ExpectCounts({});
    }
}

TEST_F(SweepHandOffTest, SweepHistoryGetsTheLow32BitsOfTheSweepNumber)
{
    Start(0x09);
    gEval.SweepEpoch[0] = (uint64_t{1} << 32) + 65536;
    EXPECT_EQ(Calls({{.code = 9, .time = 5, .sweep = 0}})[0], "AddSwValue 1 65536");
    // Only inputs with their SwBit: input 2 has none.
    EXPECT_EQ(Calls({{.code = 10, .time = 5, .sweep = 9}}), Log{});
}

class SweepSValueTest : public SweepTest {
protected:
    void Start(uint16_t code, RunSetup setup = {})
    {
        setup.timePatch = code;
        setup.scaler = true;
        StartRun(setup);
    }
    uint32_t S(uint32_t slot) const { return gEval.SlotS[0][slot]; }
};

TEST_F(SweepSValueTest, StartWordsLeaveTheirSValueInTheSweepSlot)
{
    struct Case {
        uint16_t code;
        uint64_t s1, s2;
        uint32_t value;
    };
    const Case cases[] = {
        {0x31, 0x5A5, 0x3C3, 0x5A5 | 0x3C3u << 11},
        {0x35, 0x2A5A5A, 0, 0x2A5A5A},
        {0x21, 0xA5A, 0x3C3, 0xA5A | 0x3C3u << 12},
        {0x29, 0xA5A5A5, 0, 0xA5A5A5},
    };
    for (const Case& c : cases) {
        for (uint32_t model : {4u, 6u}) {
            SCOPED_TRACE(testing::Message() << MemberOf(c.code).name << " model " << model);
            // Start words not histogrammed (no start events, or showstarts off) still count.
            Start(c.code, {.model = model, .showstarts = 0});
            MapValues();
            DecodeFields({{.code = 6, .sweep = 5, .s1 = c.s1, .s2 = c.s2, .lost = true}});
            EXPECT_EQ(S(5), c.value);
            EXPECT_EQ(gStatus[0].starts, 1.0);
            EXPECT_EQ(gStatus[model == 6 ? 0 : 7].fifofull, 1.0);
            // A code-6 word with a time is no start word; one with all ones in its time is.
            const uint64_t ones = FindWordFormat(c.code)->time.ValueMask();
            DecodeFields({{.code = 6, .time = 3, .sweep = 6, .s1 = 1}, {.code = 6, .time = ones, .sweep = 7, .s1 = 2}});
            EXPECT_EQ(S(6), 0u);
            EXPECT_EQ(S(7), 2u);
            // Two start words in one sweep: the second stays.
            DecodeFields({{.code = 6, .sweep = 8, .s1 = 3}, {.code = 6, .sweep = 8, .s1 = 4}});
            EXPECT_EQ(S(8), 4u);
        }
    }
}

TEST_F(SweepSValueTest, SlotOfTheCaptureAndWhenThereIsNone)
{
    // 0x31's period is a multiple of 65536: the slot is the raw value's low 16 bits; 0x21's
    // slot counts the spectrum's wraps.
    Start(0x31);
    gEval.SweepEpoch[7] = 3 * PeriodOf(0x31);
    DecodeFields({{.code = 6, .sweep = 5, .s1 = 9}});
    EXPECT_EQ(S(5), 9u);
    Start(0x21);
    gEval.SweepEpoch[7] = 3 * 1024;
    DecodeFields({{.code = 6, .sweep = 5, .s1 = 9}});
    EXPECT_EQ(S(3077), 9u);
    // A start word beyond the starts preset stops the module and leaves nothing.
    Start(0x31, {.prena = PresetEnable::Starts, .swpreset = 10});
    DecodeFields({{.code = 6, .sweep = 11, .s1 = 9}});
    EXPECT_EQ(S(11), 0u);
    // A plan without scaler spectra, or a table that was never made, gets nothing.
    Start(0x31);
    TestEvalPlan().ScaList.count = 0;
    DecodeFields({{.code = 6, .sweep = 12, .s1 = 9}});
    EXPECT_EQ(S(12), 0u);
    Start(0x31);
    gEval.SlotS[0] = nullptr;
    DecodeFields({{.code = 6, .sweep = 12, .s1 = 9}});
    EXPECT_EQ(gStatus[0].starts, 1.0);
    TakeLog();
}

TEST_F(SweepSValueTest, SValueIsInTheSlotBeforeTheSlotIsHandedOn)
{
    // The start channel takes part in the sweep slots: its start word completes slot 6, whose
    // evaluation finds the S value of that start word.
    Start(0x31, {.sweepmode = kStartInput, .slotMask = 0x80});
    DecodeFields({{.code = 6, .sweep = 6, .s1 = 0x123}});
    EXPECT_EQ(TakeLog(), Log{"EvaluateEvent 128 0"});
    EXPECT_EQ(SlotExtra[0].S, 0x123u);
}

} // namespace
