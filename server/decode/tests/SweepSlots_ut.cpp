// Multi-input sweep matching: two inputs A (spectrum 0) and B (spectrum 1) of one module take
// part; the evaluation double records which slots are handed on.
#include <vector>

#include <gtest/gtest.h>

#include "Decode.h"
#include "EvalFixture.h"
#include "ModuleRecord.h"

namespace {

constexpr int kA = 0;
constexpr int kB = 1;
constexpr uint32_t kBitA = 1u << kA;
constexpr uint32_t kBitB = 1u << kB;

std::string Evaluated(uint32_t bits, int module)
{
    return "EvaluateEvent " + std::to_string(bits) + " " + std::to_string(module);
}

class SweepSlotTest : public EvalFixture {
protected:
    void SetUp() override
    {
        EvalFixture::SetUp();
        RunSetup setup;
        setup.slotMask = kBitA | kBitB;
        StartRun(setup);
    }
};

TEST_F(SweepSlotTest, SlotCompleteWhenBothInputsPassed)
{
    CollectSweepEvent(100, kA, 5);
    CollectSweepEvent(300, kA, 5); // a later event of A in the same sweep changes nothing
    EXPECT_TRUE(TakeLog().empty());
    CollectSweepEvent(40, kB, 5);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{Evaluated(kBitA | kBitB, 0)});
    EXPECT_EQ(EvalValue[0][kA], 100);
    EXPECT_EQ(EvalValue[0][kB], 40);
    EXPECT_EQ(gEval.LastSlot[0], 5);
    EXPECT_EQ(gEval.SlotInputs[0][5], 0u);
    EXPECT_EQ(gEval.SlotTag[0][5], 0u);
    // A late event of the sweep handed on is left out.
    CollectSweepEvent(60, kB, 5);
    EXPECT_EQ(gEval.SlotInputs[0][5], 0u);
}

TEST_F(SweepSlotTest, IncompleteSlotHandedOnWhenTooOld)
{
    for (int sweep = 5; sweep <= 15; ++sweep) CollectSweepEvent(static_cast<uint16_t>(sweep), kA, sweep);
    EXPECT_TRUE(TakeLog().empty());
    CollectSweepEvent(16, kA, 16); // 5 < 16 - 10
    EXPECT_EQ(TakeLog(), std::vector<std::string>{Evaluated(kBitA, 0)});
    EXPECT_EQ(EvalValue[0][kA], 5);
    EXPECT_EQ(EvalValue[0][kB], 0);
    EXPECT_EQ(gEval.LastSlot[0], 5);
}

TEST_F(SweepSlotTest, SlotZeroOfANewRunCountsAsHandedOn)
{
    CollectSweepEvent(7, kA, 0);
    EXPECT_EQ(gEval.SlotInputs[0][0], 0u);
    EXPECT_EQ(gEval.SlotTag[0][0], 0u);
}

TEST_F(SweepSlotTest, SlotNumbersWrap)
{
    gEval.LastSlot[0] = 65535;
    CollectSweepEvent(7, kA, 0);
    EXPECT_EQ(gEval.LastSlot[0], -1);
    CollectSweepEvent(9, kB, 0);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{Evaluated(kBitA | kBitB, 0)});
    EXPECT_EQ(EvalValue[0][kA], 7);
    EXPECT_EQ(EvalValue[0][kB], 9);
    EXPECT_EQ(gEval.LastSlot[0], 0);
}

TEST_F(SweepSlotTest, WrapFinishesTheLastPassFirst)
{
    // Slot 65534 holds only A when the numbers wrap; B's event of sweep 1 passes it and hands
    // on the end of the last pass and the slots below its own.
    gEval.LastSlot[0] = 65533;
    CollectSweepEvent(11, kA, 65534);
    CollectSweepEvent(12, kA, 1);
    EXPECT_TRUE(TakeLog().empty());
    CollectSweepEvent(13, kB, 1);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{Evaluated(kBitA, 0)});
    EXPECT_EQ(EvalValue[0][kA], 11);
    EXPECT_EQ(EvalValue[0][kB], 0);
    EXPECT_EQ(gEval.LastSlot[0], 0);
    // Slot 1 itself goes with the next event that passes it.
    CollectSweepEvent(14, kA, 2);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{Evaluated(kBitA | kBitB, 0)});
    EXPECT_EQ(EvalValue[0][kA], 12);
    EXPECT_EQ(EvalValue[0][kB], 13);
    // Far from the wrap, a lower slot number enters its event and hands on nothing.
    gEval.LastSlot[0] = 30000;
    CollectSweepEvent(15, kA, 5);
    EXPECT_EQ(gEval.LastSlot[0], 30000);
    EXPECT_EQ(gEval.SlotInputs[0][5], kBitA);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(SweepSlotTest, ChannelBelowTheMinimumTakesNoPart)
{
    gEval.SlotMinChannel[kA] = 50;
    CollectSweepEvent(49, kA, 5);
    EXPECT_EQ(gEval.SlotTag[0][5], 0u);
    CollectSweepEvent(50, kA, 5);
    EXPECT_EQ(gEval.SlotInputs[0][5], kBitA);
    EXPECT_EQ(gEval.SlotFirst[kA][5], 50u);
}

TEST_F(SweepSlotTest, StaleSlotOfAnotherEpochIsCleared)
{
    gEval.SlotTag[0][5] = kBitB; // left from the sweep 5 of epoch 0
    gEval.SlotInputs[0][5] = kBitB;
    gEval.Sweep[kA] = 0x10005;
    CollectSweepEvent(33, kA, 5);
    EXPECT_EQ(gEval.SlotTag[0][5], 0x10000u | kBitA);
    EXPECT_EQ(gEval.SlotInputs[0][5], kBitA);
}

TEST_F(SweepSlotTest, OnlySpectraBelow16TakePart)
{
    RunSetup setup;
    setup.modules = 4;
    setup.slotMask = 0xFFFF;
    StartRun(setup);
    // Spectrum 16 (module 0, input 5) would put its bit into the epoch half of the slot.
    gEval.SlotBit[16] = 1u << 16;
    EXPECT_DEBUG_DEATH(CollectSweepEvent(5, 16, 3), "");
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(gEval.SlotTag[0][j], 0u);
        EXPECT_EQ(gEval.SlotInputs[0][j], 0u);
    }
    // A negative index is refused the same way (a debug build stops at its report).
    EXPECT_DEBUG_DEATH(CollectSweepEvent(5, -1, 3), "");
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(SweepSlotTest, FlushCarriesStampAndReferenceTime)
{
    std::vector<uint32_t> s(kSlotCount), time(kSlotCount);
    gModuleRecord[0].time_patch = 0x31;
    TestEvalPlan().ScaList.count = 1;
    TestEvalPlan().TofList.count = 1;
    gEval.SlotInputs[0][9] = kBitA;
    gEval.SlotFirst[kA][9] = 17;
    // The tables were not allocated for this module: nothing is read from them.
    FlushSweepSlot(9, 0);
    EXPECT_EQ(SlotExtra[0].S, 0u);
    EXPECT_EQ(SlotExtra[0].TofTime, 0u);
    EXPECT_EQ(EvalValue[0][kA], 17);
    gEval.SlotS[0] = s.data();
    gEval.SlotTime[0] = time.data();
    s[10] = 0x1234;
    time[10] = 777;
    gEval.SlotInputs[0][10] = kBitB;
    FlushSweepSlot(10, 0);
    EXPECT_EQ(SlotExtra[0].S, 0x1234u);
    EXPECT_EQ(SlotExtra[0].TofTime, 777u);
    EXPECT_EQ(EvalValue[0][kA], 0);
    // Without scaler spectra, or in a format without stamps, the S value is not handed on.
    gModuleRecord[0].time_patch = 0x9;
    s[11] = 5;
    gEval.SlotInputs[0][11] = kBitB;
    FlushSweepSlot(11, 0);
    EXPECT_EQ(SlotExtra[0].S, 0x1234u);
    gEval.SlotS[0] = nullptr;
    gEval.SlotTime[0] = nullptr;
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Evaluated(kBitA, 0), Evaluated(kBitB, 0), Evaluated(kBitB, 0)}));
}

TEST_F(SweepSlotTest, EmptySlotIsClearedWithoutEvaluation)
{
    gEval.SlotTag[0][20] = kBitA;
    FlushSweepSlot(20, 0);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(gEval.SlotTag[0][20], 0u);
    EXPECT_EQ(gEval.LastSlot[0], 20);
    // A slot or module out of range (a debug build stops at its report).
    EXPECT_DEBUG_DEATH(FlushSweepSlot(65536, 0), "");
    EXPECT_DEBUG_DEATH(FlushSweepSlot(3, 4), "");
    EXPECT_EQ(gEval.LastSlot[0], 20);
}

} // namespace
