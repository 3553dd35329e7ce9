// Stop buffers of the time-difference mode: scenarios with words built from the format table.
#include <vector>

#include <gtest/gtest.h>

#include "Decode.h"
#include "EvalFixture.h"
#include "Evaluation.h"
#include "WordBuilder.h"

namespace {

constexpr uint32_t kL = 512; // sweep length: range of the module's first spectrum

class StopBufferTest : public EvalFixture {
protected:
    // Time-difference mode with 64-bit words of 0x5; module 0 of one module unless changed.
    RunSetup TimeDiff(uint32_t moreSweepmode = 0)
    {
        RunSetup setup;
        setup.timePatch = 0x5;
        setup.range = kL;
        setup.sweepmode = SweepMode::TimeDiff | moreSweepmode;
        return setup;
    }
    // Buffers stop words of input code `code` at times ref + each difference.
    void BufferAt(int code, uint64_t ref, const std::vector<int64_t>& diffs, bool falling = false)
    {
        for (int64_t d : diffs) EXPECT_EQ(BufferStopEvent(0, code, words_.Masked(code, ref + d, falling)), 0);
    }

    void ExpectNoCounts()
    {
        for (int s = 0; s < kMaxSpectra; ++s) EXPECT_EQ(Total(s), 0u) << s;
    }

    WordBuilder words_{0x5};
    SlotCounters nroi_{};
    SlotCounters ntot_{};
};

TEST_F(StopBufferTest, EarlyStopCountedWhenItsReferenceComes)
{
    // Every format with its further fields filled: only bits 0..4 and the time are buffered.
    for (const WordFormat& f : kWordFormats) {
        SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << f.code);
        RunSetup setup = TimeDiff();
        setup.timePatch = f.code;
        StartRun(setup);
        const WordBuilder words(f.code);
        for (int64_t d : {5, -1, -2}) {
            const uint64_t raw = words({.code = 10, .time = static_cast<uint64_t>(1000 + d),
                                        .sweep = f.sweeps.ValueMask(), .tag = f.tags.ValueMask(),
                                        .s1 = f.s1.ValueMask(), .s2 = f.s2.ValueMask(), .lost = true});
            EXPECT_EQ(BufferStopEvent(0, 10, raw & gEval.TimeMask64[0]), 0); // STOP2: slot 1, spectrum 1
        }
        SlotCounters nroi{}, ntot{};
        FlushStopBuffers(0, 1000, nroi, ntot);
        EXPECT_EQ(Count(1, 5), 1u);
        EXPECT_EQ(Count(1, 0), 1u); // one bin before the reference counts at channel 0
        EXPECT_EQ(Total(1), 2u);    // two bins before it is dropped
        EXPECT_EQ(ntot[1], 2u);
        EXPECT_EQ(nroi[1], 2u);
        EXPECT_EQ(gEval.StopCount[0][1], 0u);
    }
}

TEST_F(StopBufferTest, WordBeyondTheSweepEndsTheWalk)
{
    StartRun(TimeDiff());
    BufferAt(9, 1000, {3, 700, 4});
    BufferAt(11, 1000, {6});
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_EQ(Count(0, 3), 1u);
    EXPECT_EQ(Total(0), 1u); // 700 stopped the walk; 700 and 4 were dropped
    EXPECT_EQ(gEval.StopCount[0][0], 0u);
    EXPECT_EQ(Count(2, 6), 1u); // the other buffers are walked all the same
}

TEST_F(StopBufferTest, SingleBufferFlushKeepsTheRest)
{
    StartRun(TimeDiff());
    BufferAt(10, 1000, {3, 700, 4});
    FlushStopBuffer2(0, 1000, &nroi_[1], &ntot_[1]);
    EXPECT_EQ(Count(1, 3), 1u);
    EXPECT_EQ(Total(1), 1u);
    ASSERT_EQ(gEval.StopCount[0][1], 2u);
    EXPECT_EQ(gEval.StopBuffer[0][1][0], words_.Masked(10, 1700));
    EXPECT_EQ(gEval.StopBuffer[0][1][1], words_.Masked(10, 1004));
    // Against a later reference both fit.
    FlushStopBuffer(0, 1, 1600, &nroi_[1], &ntot_[1]);
    EXPECT_EQ(Count(1, 100), 1u);
    EXPECT_EQ(gEval.StopCount[0][1], 0u);
}

TEST_F(StopBufferTest, FallingEdgeGoesToTheSecondHalf)
{
    // Pulse width with two cycles: falling edges go to channels L..2L-1, ROI tested there.
    RunSetup setup = TimeDiff(SweepMode::PulseWidth);
    setup.cycles = 2;
    setup.threshold[1] = 0x20000 | 0x8000; // both edges, not inverted
    setup.roimin = kL;
    setup.roimax = kL + 10;
    StartRun(setup);
    ASSERT_TRUE(gEval.EdgeHalves[1]);
    BufferAt(10, 1000, {5}, true);
    BufferAt(10, 1000, {6});
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_EQ(Count(1, kL + 5), 1u);
    EXPECT_EQ(Count(1, 6), 1u);
    EXPECT_EQ(nroi_[1], 1u);
    EXPECT_EQ(ntot_[1], 2u);
}

TEST_F(StopBufferTest, SplitBeyondTheMappedSectionIsDropped)
{
    // The write position stands at the last cycle block: a falling edge's second half lies
    // past the section and must not be written.
    RunSetup setup = TimeDiff(SweepMode::PulseWidth | SweepMode::SeqCycles);
    setup.cycles = 2;
    setup.threshold[1] = 0x20000 | 0x8000;
    StartRun(setup);
    gEval.CycleOffset[0] = kL;
    gEval.WritePtr[1] = counts_[1].data() + kL;
    BufferAt(10, 1000, {5}, true);
    BufferAt(10, 1000, {7});
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_EQ(Count(1, kL + 7), 1u);
    EXPECT_EQ(Total(1), 1u);
    EXPECT_EQ(ntot_[1], 1u);
}

TEST_F(StopBufferTest, PulsePairsAcrossFlushes)
{
    RunSetup setup = TimeDiff();
    setup.threshold[1] = 0x20000 | 0xC000; // both edges with the interpolation factor 1/2
    StartRun(setup);
    ASSERT_TRUE(gEval.PairMode[1]);
    // Trailing edge without leading edge: dropped; leading edge waits across the flush.
    BufferAt(10, 1000, {8}, true);
    BufferAt(10, 1000, {10});
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_EQ(Total(1), 0u);
    ASSERT_TRUE(gEval.LeadPending[1]);
    BufferAt(10, 1000, {30}, true); // width 20: placed at 10 + 20/2
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_EQ(Count(1, 20), 1u);
    // Two leading edges keep the later one; a pulse wider than 600 is dropped.
    BufferAt(10, 1000, {40, 50}); BufferAt(10, 1000, {54}, true);
    BufferAt(10, 1000, {60}); BufferAt(10, 1000, {700}, true);
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_EQ(Count(1, 52), 1u);
    EXPECT_EQ(Total(1), 2u);
}

TEST_F(StopBufferTest, PulseOffsetHeldInside32Bits)
{
    RunSetup setup = TimeDiff();
    setup.threshold[1] = 0x20000 | 0xC000;
    StartRun(setup);
    // A factor no setting gives, so that the place in the pulse passes 2^32: held at the
    // largest 32-bit value, the event lies beyond the sweep. Taken in 64 bits its low half
    // would have wrapped to channel 10 + 5.
    gEval.PairFactor[1] = (4294967296.0 + 4.5) / 20.0;
    gEval.PairMaxWidth[1] = 1000;
    BufferAt(10, 1000, {10});
    BufferAt(10, 1000, {30}, true);
    FlushStopBuffer2(0, 1000, &nroi_[1], &ntot_[1]);
    EXPECT_EQ(Total(1), 0u);
    EXPECT_EQ(gEval.StopCount[0][1], 1u); // the trailing edge waits: beyond this sweep
    gEval.PairFactor[1] = 0.5;
    BufferAt(10, 1000, {40});
    BufferAt(10, 1000, {60}, true);
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_EQ(Count(1, 50), 1u);
}

TEST_F(StopBufferTest, DisabledInputKeepsNothing)
{
    // Buffers left from an earlier run whose inputs are now off: the start channel (a START
    // word with a time passes no enable bit) and, in VEROR numbering, STOP2.
    RunSetup setup = TimeDiff(1u << (SweepMode::InputOffShift + 1));
    StartRun(setup);
    std::vector<uint64_t> left[2] = {std::vector<uint64_t>(kSlotCount), std::vector<uint64_t>(kSlotCount)};
    gEval.StopBuffer[0][7] = left[0].data();
    gEval.StopBuffer[0][1] = left[1].data();
    EXPECT_EQ(BufferStopEvent(0, 6, words_.Masked(6, 1005)), 0);
    EXPECT_EQ(BufferStopEventA(0, 9, words_.Masked(9, 1005)), 0);
    EXPECT_EQ(gEval.StopCount[0][7], 0u);
    EXPECT_EQ(gEval.StopCount[0][1], 0u);
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    ExpectNoCounts();
    gEval.StopBuffer[0][7] = gEval.StopBuffer[0][1] = nullptr;
}

TEST_F(StopBufferTest, WidthPicksTheRow)
{
    RunSetup setup = TimeDiff(SweepMode::PulseWidth);
    setup.cycles = 4;
    setup.threshold[1] = 0x20000 | 0x8000;
    StartRun(setup);
    ASSERT_TRUE(gEval.WidthRows[1]);
    BufferAt(10, 1000, {10});
    BufferAt(10, 1000, {12}, true);
    BufferAt(10, 1000, {20});
    BufferAt(10, 1000, {29}, true); // width 9: beyond the last row, dropped
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_EQ(Count(1, 10 + 2 * kL), 1u);
    EXPECT_EQ(Total(1), 1u);
}

TEST_F(StopBufferTest, FoldedDifferences)
{
    RunSetup setup = TimeDiff(SweepMode::Folded);
    setup.folding = 1;
    setup.periods = 2;
    setup.range = 100;
    StartRun(setup);
    BufferAt(10, 1000, {150, 199, 200, 5});
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_EQ(Count(1, 50), 1u);
    EXPECT_EQ(Count(1, 99), 1u);
    EXPECT_EQ(Total(1), 2u); // 200 is at the fold limit: beyond the sweep, the walk ends
}

TEST_F(StopBufferTest, RoiPresetStepsTheSequentialCycle)
{
    RunSetup setup = TimeDiff(SweepMode::SeqCycles);
    setup.cycles = 3;
    setup.prena = 1u << 5; // ROI preset of input 2
    setup.evpreset = 2;
    StartRun(setup);
    gEval.RefWaiting[0] = 0;
    BufferAt(10, 1000, {1, 2, 3, 4});
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_EQ(Count(1, 1), 1u);
    EXPECT_EQ(Count(1, 2), 1u);
    // The third ROI event finds the preset reached: the module moves to the next cycle block
    // and waits for a reference again; the event opens the new count in the new block.
    EXPECT_EQ(gEval.CycleOffset[0].load(), kL);
    EXPECT_EQ(gEval.RefWaiting[0], 1u);
    EXPECT_EQ(Count(1, kL + 3), 1u);
    EXPECT_EQ(Count(1, kL + 4), 1u);
    EXPECT_EQ(gRun.SequenceSum[0].load(), 2.0);
    EXPECT_EQ(gStatus[1].roisum, 0.0);
    EXPECT_EQ(nroi_[1], 2u);
    EXPECT_EQ(ntot_[1], 4u);
    EXPECT_TRUE(TakeLog().empty()); // no stop
}

TEST_F(StopBufferTest, RoiPresetStopsTheModule)
{
    RunSetup setup = TimeDiff();
    setup.prena = 1u << 5;
    setup.evpreset = 1;
    StartRun(setup);
    gStatus[1].roisum = 1;
    BufferAt(10, 1000, {1});
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_TRUE(TakeLog().empty()); // the stop is due: the decoder stops after its block
    EXPECT_EQ(gEval.PresetStop[0].load(), 1u);
    EXPECT_EQ(Count(1, 1), 1u); // the readout goes on: still counted
    EXPECT_EQ(gEval.RefWaiting[0], 1u);
    // Once the module no longer accepts events, an event in the ROI of a preset input is not
    // counted.
    gEval.AcceptEvents[0] = 0;
    BufferAt(10, 1000, {2});
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_EQ(Count(1, 2), 0u);
}

TEST_F(StopBufferTest, CapacityIs65536Words)
{
    StartRun(TimeDiff());
    const uint64_t w = words_.Masked(12, 5);
    for (int i = 0; i < 65534; ++i) ASSERT_EQ(BufferStopEvent(0, 12, w), 0);
    EXPECT_EQ(BufferStopEvent(0, 12, w), 0); // the 65535th
    EXPECT_EQ(BufferStopEvent(0, 12, w), 1); // the 65536th: full
    // A caller that does not flush is refused rather than written past the buffer.
    EXPECT_EQ(BufferStopEvent(0, 12, w), 1);
    EXPECT_EQ(gEval.StopCount[0][3], 65536u);
    FlushStopBuffers(0, 0, nroi_, ntot_);
    EXPECT_EQ(Count(3, 5), 65536u);
    EXPECT_EQ(gEval.StopCount[0][3], 0u);
}

TEST_F(StopBufferTest, WordsWithoutBuffer)
{
    RunSetup setup = TimeDiff(1u << (SweepMode::InputOffShift + 2)); // STOP3 switched off
    StartRun(setup);
    EXPECT_EQ(BufferStopEvent(0, 11, words_.Masked(11, 5)), 0);
    for (int code : {0, 1, 2, 3, 4, 5, 7})
        EXPECT_EQ(BufferStopEvent(0, code, words_.Masked(code, 5)), 0) << code;
    EXPECT_EQ(BufferStopEvent(0, 8, words_.Masked(8, 5)), 0); // start events not enabled
    // Module 5 does not exist: refused (a debug build stops at its report).
    EXPECT_DEBUG_DEATH(EXPECT_EQ(BufferStopEvent(5, 9, words_.Masked(9, 5)), 0), "");
    for (uint32_t count : gEval.StopCount[0]) EXPECT_EQ(count, 0u);
}

TEST_F(StopBufferTest, NumberingsPickTheBufferOfTheStartCodes)
{
    RunSetup setup = TimeDiff(SweepMode::StartSpectrum);
    setup.modules = 2;
    StartRun(setup);
    // KORV: codes 6 and 8 go to buffer 7, the module's last input (1 + 7 x 2 = 15).
    EXPECT_EQ(BufferStopEvent(1, 6, words_.Masked(6, 1007)), 0);
    EXPECT_EQ(BufferStopEvent(1, 8, words_.Masked(8, 1008)), 0);
    EXPECT_EQ(gEval.StopCount[1][7], 2u);
    FlushStopBuffers(1, 1000, nroi_, ntot_);
    EXPECT_EQ(Count(15, 7), 1u);
    EXPECT_EQ(Count(15, 8), 1u);
    EXPECT_EQ(ntot_[7], 2u);
    // VEROR: they go to buffer 0, the first input (spectrum 1); code 15 to buffer 7.
    EXPECT_EQ(BufferStopEventA(1, 6, words_.Masked(6, 1003)), 0);
    EXPECT_EQ(BufferStopEventA(1, 15, words_.Masked(15, 1004)), 0);
    EXPECT_EQ(gEval.StopCount[1][0], 1u);
    EXPECT_EQ(gEval.StopCount[1][7], 1u);
    FlushStopBuffersA(1, 1000, nroi_, ntot_);
    EXPECT_EQ(Count(1, 3), 1u);
    EXPECT_EQ(Count(15, 4), 1u);
}

class ReferencePairTest : public StopBufferTest {
protected:
    void SetUp() override
    {
        StopBufferTest::SetUp();
        StartRun(TimeDiff());
        sums_.assign(kSlotCount, 0);
        states_.assign(kSlotCount, 0);
        gEval.RefPairSum[0] = sums_.data();
        gEval.RefPairState[0] = states_.data();
        gEval.IsumPairs[0] = 1;
        gEval.IsumMaxDist4[0] = 10;
        gEval.RefPairIndex[0] = 3;
        gEval.RefRingIndex[0] = 4;
        states_[4] = -1;
    }
    std::vector<uint64_t> sums_;
    std::vector<int32_t> states_;
};

TEST_F(ReferencePairTest, PartnerWithinReachSettlesThePair)
{
    BufferAt(9, 1000, {25, 4}); // STOP1 is the reference partner in KORV numbering
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    // 25 lies beyond the distance: no partner; the later word finds the pair decided.
    EXPECT_EQ(states_[3], -1);
    EXPECT_EQ(sums_[3], 0u);
    EXPECT_EQ(Count(0, 25), 1u); // settled words are histogrammed all the same
    EXPECT_EQ(Count(0, 4), 1u);
}

TEST_F(ReferencePairTest, FirstWordWithinReachFindsThePartner)
{
    BufferAt(9, 1000, {-10, 25});
    BufferAt(10, 1000, {2}); // not the partner input
    FlushStopBuffers(0, 1000, nroi_, ntot_);
    EXPECT_EQ(states_[3], 1);
    EXPECT_EQ(sums_[3], 990u + 1000u);
    EXPECT_EQ(states_[4], 0); // the next reference starts undecided
}

TEST_F(ReferencePairTest, VerorPartnerIsSlot1)
{
    EXPECT_EQ(BufferStopEventA(0, 9, words_.Masked(9, 1003)), 0); // slot 1 in VEROR numbering
    FlushStopBuffersA(0, 1000, nroi_, ntot_);
    EXPECT_EQ(states_[3], 1);
    EXPECT_EQ(sums_[3], 2003u);
    EXPECT_EQ(Count(1, 3), 1u);
}

} // namespace
