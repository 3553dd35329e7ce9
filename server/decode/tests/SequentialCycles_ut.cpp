// Sequential cycles stepped by ROI presets: cycle blocks, sequences and the end of the run.
#include <gtest/gtest.h>

#include "Decode.h"
#include "DecodeHelpers.h"
#include "Doubles.h"
#include "EvalFixture.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "ShellState.h"
#include "SpectrumMemory.h"

namespace {

constexpr uint32_t kRange = 100;

class SequentialCycleTest : public EvalFixture {
protected:
    void Start(int cycles, int sequences, uint32_t prena = 0, uint32_t moreSweepmode = 0)
    {
        RunSetup setup;
        setup.range = kRange;
        setup.cycles = cycles;
        setup.sequences = sequences;
        setup.prena = prena;
        setup.sweepmode = SweepMode::SeqCycles | moreSweepmode;
        StartRun(setup);
    }
    uint32_t Block(int s) const
    {
        return gEval.WritePtr[s] ? static_cast<uint32_t>(gEval.WritePtr[s] - counts_[s].data()) : ~0u;
    }
};

TEST_F(SequentialCycleTest, ThreeCyclesTwoSequences)
{
    Start(3, 2);
    const uint32_t expected[] = {100, 200, 0, 100, 200};
    for (uint32_t offset : expected) {
        NextSequentialCycle(0);
        EXPECT_EQ(gEval.CycleOffset[0].load(), offset);
        for (int s = 0; s < 7; ++s) EXPECT_EQ(Block(s), offset) << "spectrum " << s;
        EXPECT_EQ(Block(7), 0u); // start events are not histogrammed: not moved
        EXPECT_EQ(gRun.InSequence[0].load(), 1u);
    }
    EXPECT_EQ(gEval.SequenceCount[0].load(), 1);
    EXPECT_EQ(gEval.CycleCount[0].load(), 2);
    EXPECT_TRUE(TakeLog().empty());
    NextSequentialCycle(0); // the sixth preset ends the run
    // The halt is posted at once; the stop is due and left to the decoder after its block.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"PostMainCommand 137 0"});
    EXPECT_EQ(gEval.PresetStop[0].load(), 1u);
    CarryOutPresetStop(0);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"StopModule 0"});
    EXPECT_EQ(gEval.SequenceCount[0].load(), 2);
    EXPECT_EQ(gRun.InSequence[0].load(), 0u);
    EXPECT_EQ(Block(0), 200u); // the pointers stay where the last block was

    // Later presets of the finished run neither halt nor stop again.
    NextSequentialCycle(0);
    CarryOutPresetStop(0);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(Block(0), 200u);
}

TEST_F(SequentialCycleTest, OneSequenceStopsAfterTheLastBlock)
{
    Start(2, 1);
    NextSequentialCycle(0);
    EXPECT_EQ(Block(0), 100u);
    NextSequentialCycle(0);
    CarryOutPresetStop(0);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"PostMainCommand 137 0", "StopModule 0"}));
}

struct HaltCase {
    uint32_t active;
    const char* posted; // "" none
};

TEST_F(SequentialCycleTest, HaltOfTheModulesSystem)
{
    const HaltCase cases[] = {
        {0x102, "PostMainCommand 1115 0"}, // copied sweepmode bits do not matter
        {0x3, "PostMainCommand 1118 0"},
        {0x4, "PostMainCommand 1121 0"},
        {0x0, ""},                        // no system: stopped, not halted
        {0x5, ""},
    };
    for (const HaltCase& c : cases) {
        Start(1, 1);
        gSetting[0].active = c.active;
        NextSequentialCycle(0);
        CarryOutPresetStop(0);
        std::vector<std::string> expected;
        if (*c.posted) expected.push_back(c.posted);
        expected.push_back("StopModule 0");
        EXPECT_EQ(TakeLog(), expected) << "active " << c.active;
    }
}

TEST_F(SequentialCycleTest, CarryGoesBackIntoTheStatus)
{
    // ROI preset of the first input: the ROI sum of each cycle is carried, and written back
    // after the last sequence.
    Start(2, 1, PresetEnable::RoiFirstInput);
    gStatus[0].roisum = 7;
    NextSequentialCycle(0);
    EXPECT_EQ(gRun.SequenceSum[0].load(), 7.0);
    EXPECT_EQ(gStatus[0].roisum, 0.0);
    gStatus[0].roisum = 5; // the caller already carried the last cycle's sum
    gRun.SequenceSum[0] = 12;
    NextSequentialCycle(0);
    EXPECT_EQ(gStatus[0].roisum, 12.0);
    EXPECT_EQ(gRun.SequenceSum[0].load(), 0.0);

    // With the starts preset armed, the starts after the last sequence are the carry.
    Start(1, 1, PresetEnable::Starts);
    gStatus[0].starts = 3;
    gRun.SequenceSum[0] = 40;
    NextSequentialCycle(0);
    EXPECT_EQ(gStatus[0].starts, 40.0);
    EXPECT_EQ(gRun.SequenceSum[0].load(), 0.0);

    // Neither preset: the carry stays.
    Start(1, 1);
    gRun.SequenceSum[0] = 9;
    NextSequentialCycle(0);
    EXPECT_EQ(gRun.SequenceSum[0].load(), 9.0);
}

struct AutomationCase {
    uint32_t state;
    bool onStop;
    uint32_t goLine;
    uint32_t expected;
};

TEST_F(SequentialCycleTest, HaltFromTheRunKeepsTheAutomation)
{
    const AutomationCase cases[] = {
        {0, false, 0, 0}, // no automation: the flag is left alone
        {0, true, 0, 4},  // an "onstop" command is set
        {2, false, 0, 6}, // a command file runs
        {0, false, 1, 4}, // the GO-Line stopped the system
    };
    for (const AutomationCase& c : cases) {
        Start(1, 1);
        gShell.AutomationState = c.state;
        gShell.CommandHooks.onstop.on = c.onStop ? 1 : 0;
        GoLineStopped = c.goLine;
        NextSequentialCycle(0);
        EXPECT_EQ(gShell.AutomationState.load(), c.expected);
    }
}

TEST_F(SequentialCycleTest, OnlyEnabledInputsMove)
{
    // Input 3 switched off; input 5's section is gone; start events histogrammed.
    Start(3, 1, 0, (1u << (SweepMode::InputOffShift + 2)) | SweepMode::StartSpectrum);
    gSections.views[4].countsview = nullptr;
    NextSequentialCycle(0);
    EXPECT_EQ(Block(0), 100u);
    EXPECT_EQ(Block(2), 0u);
    EXPECT_EQ(gEval.WritePtr[4], nullptr);
    EXPECT_EQ(Block(7), 100u);
}

TEST_F(SequentialCycleTest, BlockBeyondASmallerSectionIsNotPointedAt)
{
    Start(3, 1);
    // Input 2's section holds one block only.
    counts_[1].resize(kRange);
    gSections.views[1].countsview = counts_[1].data();
    gSections.MappedChannels[1] = kRange;
    NextSequentialCycle(0);
    EXPECT_EQ(gEval.WritePtr[1], nullptr);
    EXPECT_EQ(Block(0), 100u);
}

TEST_F(SequentialCycleTest, EraseDuringTheRunRestartsTheBlocks)
{
    Start(3, 1);
    NextSequentialCycle(0);
    NextSequentialCycle(0);
    // The erase clears the block position while the write pointers still stand at block 2;
    // a channel check counts from where the pointer stands.
    gEval.CycleOffset[0] = 0;
    EXPECT_TRUE(ChannelInSection(0, 99));
    EXPECT_FALSE(ChannelInSection(0, 100));
    NextSequentialCycle(0);
    EXPECT_EQ(Block(0), 100u);
}

} // namespace
