// Loop B (time differences) of the decoders with sweep counter, on one member of each class of
// its member table (0x1c, 0x11 with a 32-bit time word, 0x9 with a 64-bit one, 0x31 with the S
// field) in both numberings.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SweepTest.h"

namespace {

class SweepTimeDiffTest : public SweepTest {
protected:
    // Time differences, references on input 1 with their falling edge, a window of 1000.
    void Start(uint16_t code, uint32_t model, RunSetup setup = {})
    {
        setup.timePatch = code;
        setup.model = model;
        setup.sweepmode |= SweepMode::TimeDiff;
        if (setup.range == 512) setup.range = 1000;
        StartRun(setup);
        MapValues();
        ref_ = model == 6 ? 8 : 9;
        stop_ = ref_ + 1;
    }
    EventFields R(uint64_t time, uint64_t sweep = 1) const
    {
        return {.code = ref_, .falling = true, .time = time, .sweep = sweep};
    }
    EventFields S(uint64_t time, uint64_t sweep = 1) const { return {.code = stop_, .time = time, .sweep = sweep}; }
    double Nges(int s) { return Value(s, SpectrumValue::inputevents); }

    int ref_ = 9;
    int stop_ = 10;
};

TEST_F(SweepTimeDiffTest, WorkedExample)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        Start(code, model);
        DecodeFields({R(0), S(300), S(10300), R(10000), S(10400), R(10600)});
        ExpectCounts({{0, 0, 2}, {0, 600}, {1, 300, 2}, {1, 400}});
        // The stop that waited was flushed: it reached the spectrum, not nges.
        EXPECT_EQ(Nges(1), code == 0x1C ? 0.0 : 2.0);
        EXPECT_EQ(gEval.RefRingIndex[0], 2u);
    });
}

TEST_F(SweepTimeDiffTest, WindowEdgesWaitingStopsAndOlderReferences)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        Start(code, model);
        // W - 1 is counted; W and more wait for the next reference, which takes them from one
        // bin before it on; a stop earlier than the newest reference is measured against the
        // newest one not later than it, or dropped when that lies W or more before it.
        DecodeFields({R(0), S(999), S(1600), S(2099), S(1599)});
        ExpectCounts({{0, 0}, {1, 999}});
        // Across blocks: the buffered stops wait, the ring keeps its references.
        DecodeFields({R(1601), S(700), S(1500), S(1700)});
        ExpectCounts({{0, 0, 2}, {1, 999}, {1, 0}, {1, 498}, {1, 700}, {1, 99}});
        EXPECT_EQ(gEval.StopCount[0][1], 0u);
        // A reference inside the window is counted at its distance and not remembered.
        DecodeFields({R(1700), S(1800)});
        ExpectCounts({{0, 0, 2}, {0, 99}, {1, 999}, {1, 0}, {1, 498}, {1, 700}, {1, 99}, {1, 199}});
        EXPECT_EQ(gEval.RefRingIndex[0], 2u);
    });
}

TEST_F(SweepTimeDiffTest, SweepNumbersOrderTheReferences)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        Start(code, model);
        // A stop of the next sweep lies far beyond the window of the last reference: it waits
        // for the reference of its sweep.
        DecodeFields({R(10, 1), S(20, 1), S(30, 2), R(5, 2), S(40, 2)});
        ExpectCounts({{0, 0, 2}, {1, 10}, {1, 25}, {1, 35}});
    });
}

TEST_F(SweepTimeDiffTest, FullBufferIsFlushedAgainstItsLastEvent)
{
    Start(0x09, 4);
    // No reference yet: every stop waits; the 65536th flushes all enabled buffers against its
    // own time, and every word of one time bin or less before it counts.
    std::vector<EventFields> words(kSlotCount, S(100));
    words.insert(words.begin(), {.code = 11, .time = 99, .sweep = 1});
    DecodeFields(words);
    ExpectCounts({{1, 0, kSlotCount}, {2, 0}});
    EXPECT_EQ(gEval.StopCount[0][1], 0u);
    EXPECT_EQ(gEval.StopCount[0][2], 0u);
}

TEST_F(SweepTimeDiffTest, RingWrapsWithItsReferenceSlots)
{
    // Every reference opens its own sweep; the per-sweep value (the reference's time shifted by
    // the TOF spectrum's shift) goes to the slot it opens, before the flush.
    Start(0x1C, 4, {.tof = true, .tofShift = 2});
    std::vector<EventFields> words;
    for (uint64_t n = 0; n <= kSlotCount; ++n) words.push_back(R(40 + (n & 7), (n + 1) & 1023));
    DecodeFields(words);
    EXPECT_EQ(gEval.RefRingIndex[0], 1u);
    EXPECT_EQ(gEval.RefRingBase[0], uint64_t{kSlotCount});
    EXPECT_EQ(gEval.SlotTime[0][1], (40u + (kSlotCount & 7)) >> 2);
    EXPECT_EQ(gEval.SlotTime[0][2], 41u >> 2);
    EXPECT_EQ(Count(0, 0), kSlotCount + 1u);
}

TEST_F(SweepTimeDiffTest, ReplayWindowLeavesOutItsFirstSweep)
{
    Start(0x11, 4);
    ReplayRange(1, 100, 150);
    DecodeFields({R(0, 100), R(0, 101), S(10, 101), S(10, 151)});
    ExpectCounts({{0, 0}, {1, 10}});
}

TEST_F(SweepTimeDiffTest, RoiPresetAwaitsTheNextReference)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        // Input 2's ROI preset of 2 events: reached at the second, which is not counted in the
        // ROI; the module stops and the stops that follow wait for a reference.
        Start(code, model, {.roimax = 500, .evpreset = 2, .prena = 1u << PresetEnable::RoiInputShift});
        DecodeFields({R(0), S(10), S(20), S(30), S(100), R(2000), S(2040)});
        ExpectCounts({{0, 0, 2}, {1, 10}, {1, 20}, {1, 30}, {1, 40}});
        EXPECT_EQ(gStatus[1].roisum, 4.0);
        EXPECT_EQ(gEval.RoiPresetOn[1].load(), 1u); // never disarmed in this loop
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});
    });
}

TEST_F(SweepTimeDiffTest, RoiPresetMovesSequentialCyclesOn)
{
    // Module-run sequential cycles: the preset moves every input to its next cycle block.
    Start(0x31, 4, {.roimax = 500, .evpreset = 1, .sweepmode = SweepMode::SeqCycles, .prena = PresetEnable::RoiFirstInput,
                    .cycles = 2});
    DecodeFields({R(0), S(10), R(2000), S(2010)});
    EXPECT_EQ(gEval.CycleOffset[0].load(), 1000u);
    // R 2000 reached the preset and counts in block 1; the stop after it waits for the next
    // reference.
    ExpectCounts({{0, 0}, {0, 1000}, {1, 10}});
    EXPECT_EQ(gEval.StopCount[0][1], 1u);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(SweepTimeDiffTest, EraseDuringTheRunRecoversAtTheNextReference)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        Start(code, model);
        DecodeFields({R(0, 500), S(10, 500), R(0, 501), S(10, 501)});
        // The ring full of earlier references; then an erase while the module runs: the sweep
        // numbers start again from the raw counter, below every reference in the ring.
        for (uint32_t i = 2; i < kSlotCount; ++i) gEval.RefRing[0][i] = uint64_t{400} << 27;
        for (int s = 0; s < kInputSpectra; ++s) {
            gEval.SweepEpoch[s] = 0;
            gEval.Sweep[s] = 0;
            gEval.LastRawSweep[s] = 0;
        }
        DecodeFields({S(20, 3), R(5, 3), S(30, 3), S(40, 4), R(7, 4), S(50, 4)});
        ExpectCounts({{0, 0, 4}, {1, 10, 2}, {1, 15}, {1, 25}, {1, 33}, {1, 43}});
    });
}

TEST_F(SweepTimeDiffTest, MissingTablesDropTheEvents)
{
    Start(0x11, 4, {.tof = true});
    gEval.RefRing[0] = nullptr;
    DecodeFields({R(0), S(10), {.code = 6, .sweep = 1}});
    ExpectCounts({});
    EXPECT_EQ(gStatus[0].starts, 1.0);
    // No per-sweep value table: the reference is remembered all the same.
    Start(0x11, 4, {.tof = true});
    gEval.SlotTime[0] = nullptr;
    DecodeFields({R(0), S(10)});
    ExpectCounts({{0, 0}, {1, 10}});
    // An input without a stop buffer keeps nothing while it waits.
    Start(0x11, 4);
    gEval.StopBuffer[0][1] = nullptr;
    DecodeFields({S(10), R(0), S(20)});
    ExpectCounts({{0, 0}, {1, 20}});
}

TEST_F(SweepTimeDiffTest, HandOffs)
{
    ForEachClass([&](uint16_t code, uint32_t model) {
        // Input 2 feeds the sweep history and the sweep slots alone.
        Start(code, model, {.slotMask = 2, .swMask = 2});
        // Every event of input 2 reaches the sweep history; the buffered one no sweep slot;
        // the others the slot of their reference (1, then 2).
        DecodeFields({S(5, 7), R(0, 7), S(10, 7)});
        std::vector<std::string> others;
        EXPECT_EQ(SwValues(2, &others), (std::vector<uint64_t>{7, 7}));
        EXPECT_EQ(others, (std::vector<std::string>{"EvaluateEvent 2 0"}));
        EXPECT_EQ(gEval.LastSlot[0], 1);
        DecodeFields({R(2000, 7), S(2030, 7)});
        others.clear();
        EXPECT_EQ(SwValues(2, &others), (std::vector<uint64_t>{7}));
        EXPECT_EQ(others, (std::vector<std::string>{"EvaluateEvent 2 0"}));
        EXPECT_EQ(gEval.LastSlot[0], 2);
        ExpectCounts({{0, 0, 2}, {1, 5}, {1, 10}, {1, 30}});
    });
    // The S value of a start word goes to its sweep's slot, not to the reference slot.
    Start(0x31, 4, {.scaler = true});
    DecodeFields({R(0, 5), {.code = 6, .sweep = 9, .s1 = 77}});
    EXPECT_EQ(gEval.SlotS[0][9], 77u);
    EXPECT_EQ(gEval.SlotS[0][1], 0u);
}

} // namespace
