// Counter words: kept in the module record, and in replay put where the live readout puts them.
#include <gtest/gtest.h>

#include "Decode.h"
#include "EvalFixture.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "Shell.h"
#include "ShellState.h"
#include "WordFormats.h"

namespace {

class CounterWordTest : public EvalFixture {
protected:
    void SetUp() override
    {
        EvalFixture::SetUp();
        gShell.ScalerBlocks[0] = &block_;
        gShell.ScalerTimebase[0] = 3.2e-6; // seconds per tick at 100 ps
    }
    void Replay(bool on) { gReplay.use = on ? 1 : 0; }

    ScalerBlock block_{};
};

struct Pair32Case {
    int reg;
    uint64_t value;          // 48 bits, sent as code 1 then code 2
    int64_t scalerWord;      // expected in the block's word `reg`
};

TEST_F(CounterWordTest, ReplayedScalersFrom32BitPairs)
{
    Replay(true);
    const Pair32Case cases[] = {
        {2, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFF}, // counters 3..6 are unsigned
        {0, 0xFFFFFFFFFFFF, -1},             // counters 1 and 2 are signed 48-bit values
        {1, 0x800000000000, -0x800000000000},
        {4, 0x123456789A, 0x123456789A},
    };
    for (const Pair32Case& c : cases) {
        DecodeCounterWord32(0, MakeCounterWordLow32(c.reg, c.value));
        DecodeCounterWord32(0, MakeCounterWordHigh32(c.reg, c.value));
        EXPECT_EQ(block_.word[c.reg], c.scalerWord) << "register " << c.reg;
        EXPECT_EQ(gModuleRecord[0].CounterValues[c.reg], c.value);
    }
}

TEST_F(CounterWordTest, ReplayedScalersFrom64BitWords)
{
    Replay(true);
    // Bits 8..55 all ones, 56..63 zero.
    DecodeCounterWord64(0, MakeCounterWord64(0, 0xFFFFFFFFFFFF));
    DecodeCounterWord64(0, MakeCounterWord64(3, 0xFFFFFFFFFFFF));
    EXPECT_EQ(block_.word[0], -1);
    EXPECT_EQ(block_.word[3], 0xFFFFFFFFFFFF);
    // Above bit 47: a signed counter keeps bits 0..47, an unsigned one the whole value.
    DecodeCounterWord64(0, MakeCounterWord64(1, 0xAB000000000005));
    DecodeCounterWord64(0, MakeCounterWord64(2, 0xAB000000000005));
    EXPECT_EQ(block_.word[1], 5);
    EXPECT_EQ(block_.word[2], 0xAB000000000005);
    EXPECT_EQ(gModuleRecord[0].CounterValues[1], 0xAB000000000005u);
}

TEST_F(CounterWordTest, ReplayedTimesUseTheTimeBase)
{
    Replay(true);
    DecodeCounterWord64(0, MakeCounterWord64(CounterReg::RealTime, 1000));
    EXPECT_EQ(gModuleRecord[0].RealTimeCount, 1000u);
    EXPECT_EQ(block_.word[ScalerWord::realtime], 3); // 3.2 ms truncated
    gModuleRecord[0].LiveTimeOffset = 500;
    DecodeCounterWord32(0, MakeCounterWordLow32(CounterReg::LiveTime, 1000));
    DecodeCounterWord32(0, MakeCounterWordHigh32(CounterReg::LiveTime, 1000));
    EXPECT_EQ(gModuleRecord[0].LiveTimeCount, 1000u);
    EXPECT_EQ(block_.word[ScalerWord::livetime], 4); // 1500 ticks x 0.0032
    // A time base that was never set up gives 0, not an undefined conversion.
    gShell.ScalerTimebase[0] = 1e300;
    DecodeCounterWord64(0, MakeCounterWord64(CounterReg::RealTime, 1000));
    EXPECT_EQ(block_.word[ScalerWord::realtime], 0);
}

TEST_F(CounterWordTest, TheReplayedRealTimeIsTheScalerTime)
{
    // The scaler time is clock + clock offset; a start or halt of the live run left an offset.
    for (const int64_t offset : {int64_t{0}, int64_t{-1765000}, int64_t{2500}}) {
        block_.word[ScalerWord::clockoffset] = offset;
        block_.word[ScalerWord::clock] = 0;
        Replay(true);
        DecodeCounterWord64(0, MakeCounterWord64(CounterReg::RealTime, 941250)); // 3012 ms
        EXPECT_EQ(block_.word[ScalerWord::clock] + block_.word[ScalerWord::clockoffset], 3012) << offset;
        EXPECT_EQ(block_.word[ScalerWord::clockoffset], offset);
        // A live run leaves the scaler time to the readout.
        Replay(false);
        block_.word[ScalerWord::clock] = 7;
        DecodeCounterWord64(0, MakeCounterWord64(CounterReg::RealTime, 1000));
        EXPECT_EQ(block_.word[ScalerWord::clock], 7) << offset;
    }
}

TEST_F(CounterWordTest, TimeBaseRefreshedAfterCounter6AndOnSweeps)
{
    Replay(true);
    for (int reg = 0; reg < CounterReg::Count; ++reg) DecodeCounterWord64(0, MakeCounterWord64(reg, 7));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"SetScalerTimebase 0", "SetScalerTimebase 0"}));
    DecodeCounterWord32(0, MakeCounterWordLow32(CounterReg::Sweeps, 9));
    EXPECT_TRUE(TakeLog().empty()); // the low half alone completes nothing
    DecodeCounterWord32(0, MakeCounterWordHigh32(CounterReg::Sweeps, 9));
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"SetScalerTimebase 0"});
    EXPECT_EQ(gModuleRecord[0].CounterValues[CounterReg::Sweeps], 9u);
}

TEST_F(CounterWordTest, LiveRunKeepsOnlyTheRecord)
{
    Replay(false);
    DecodeCounterWord64(0, MakeCounterWord64(CounterReg::RealTime, 1000));
    DecodeCounterWord32(1, MakeCounterWordLow32(2, 0x123456789A));
    DecodeCounterWord32(1, MakeCounterWordHigh32(2, 0x123456789A));
    EXPECT_EQ(gModuleRecord[0].CounterValues[CounterReg::RealTime], 1000u);
    EXPECT_EQ(gModuleRecord[0].RealTimeCount, 0u);
    EXPECT_EQ(gModuleRecord[1].CounterValues[2], 0x123456789Au);
    EXPECT_EQ(block_.word[ScalerWord::realtime], 0);
    EXPECT_EQ(block_.word[2], 0);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(CounterWordTest, HighWordCompletesTheLastLowWordOfItsRegister)
{
    DecodeCounterWord32(0, MakeCounterWordLow32(3, 0x000000ABCDEF));
    DecodeCounterWord32(0, MakeCounterWordLow32(4, 0x000000111111)); // another register between
    DecodeCounterWord32(0, MakeCounterWordHigh32(3, 0x5A0000000000));
    EXPECT_EQ(gModuleRecord[0].CounterValues[3], 0x5A0000ABCDEFu);
    // A second high word reuses the same low part.
    DecodeCounterWord32(0, MakeCounterWordHigh32(3, 0x010000000000));
    EXPECT_EQ(gModuleRecord[0].CounterValues[3], 0x010000ABCDEFu);
}

TEST_F(CounterWordTest, WordsThatCarryNothing)
{
    Replay(true);
    // Registers 9..15 and, in 32-bit words, codes other than 1 and 2.
    DecodeCounterWord32(0, MakeCounterWordLow32(9, 0xFFFFFF));
    DecodeCounterWord32(0, MakeCounterWordHigh32(15, 0xFFFFFFFFFFFF));
    DecodeCounterWord64(0, MakeCounterWord64(12, 5));
    DecodeCounterWord32(0, (2u << 4) | 3u | (0x55u << 8));
    // A module index outside 0..3 (a debug build stops at its report).
    EXPECT_DEBUG_DEATH(DecodeCounterWord64(4, MakeCounterWord64(0, 5)), "");
    EXPECT_DEBUG_DEATH(DecodeCounterWord32(-1, MakeCounterWordHigh32(0, 5)), "");
    for (int reg = 0; reg < CounterReg::Count; ++reg) {
        EXPECT_EQ(gModuleRecord[0].CounterValues[reg], 0u);
        EXPECT_EQ(gModuleRecord[0].CounterWordHigh[reg], 0u);
    }
    for (int64_t w : block_.word) EXPECT_EQ(w, 0);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(CounterWordTest, ReplayWithoutScalerBlockKeepsTheRecord)
{
    Replay(true);
    gShell.ScalerBlocks[0] = nullptr;
    DecodeCounterWord64(0, MakeCounterWord64(CounterReg::LiveTime, 77));
    DecodeCounterWord64(0, MakeCounterWord64(0, 5));
    EXPECT_EQ(gModuleRecord[0].LiveTimeCount, 77u);
    EXPECT_EQ(gModuleRecord[0].CounterValues[0], 5u);
}

} // namespace
