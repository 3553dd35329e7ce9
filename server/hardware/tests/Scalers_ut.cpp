// The scalers against the simulated modules in process (both builds): the register writes of
// each function in the module's write log, the counts of the simulated counters in the block,
// the offsets and the scaler clock, the blocks, and the ratemeter's notifications.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DataLib.h"
#include "Doubles.h"
#include "FakeSettingsPlatform.h"
#include "Hardware.h"
#include "UsbTransport.h"
#include "MemorySections.h"
#include "ModuleRecord.h"
#include "RegisterMutex.h"
#include "Rovud.h"
#include "ScalerRules.h"
#include "Scalers.h"
#include "ServerState.h"
#include "Settings.h"
#include "ShellState.h"
#include "SimFx.h"

namespace {

int64_t gNowMs;
int64_t TestClock() { return gNowMs; }

using Writes = std::vector<std::pair<int, int>>;

class ScalersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetServer(1);
        ASSERT_EQ(fx.OpenModules(), 1);
        gModule[0].PllValue = 40000; // 200 MHz: 0.16 ms per tick
        gScalerClockMs = TestClock;
        gNowMs = 1'700'000'000'000;
        gRovud.SetScSetting = [](const ScSetting*, int m) { Log("SetScSetting", m); return 1; };
        gRovud.SetScInfo = [](const ScInfo*, int m) { Log("SetScInfo", m); return 1; };
        ASSERT_EQ(CreateScalerMemory(), 1);
        block = gShell.ScalerBlocks[0];
        ASSERT_NE(block, nullptr);
        DoubleLog().clear();
    }
    void TearDown() override
    {
        FreeScalerMemory();
        gFakeRatemeterShown = false;
    }
    Writes WritesSince(uint32_t from) const
    {
        Writes out;
        for (uint32_t i = from; i < fx.control.WriteLogNext; ++i) {
            const FerroxWriteLogEntry& e = fx.control.WriteLog[i % kFerroxWriteLogSize];
            out.emplace_back(e.Reg, e.Value);
        }
        return out;
    }
    // The module runs (control 0 bit 0, register 7 bit 1), so that its counters count.
    void RunModule()
    {
        WriteRegister(0, 0x8000, 1);
        WriteRegister(0, 0x8007, 2);
    }
    SimFx fx{"scalerevents=0\nscalerrate=1000,-500,250,2000,0,10\n"};
    ScalerBlock* block = nullptr;
};

} // namespace

TEST_F(ScalersTest, MemoryHasTheDefaultsAndOneBlockPerModule)
{
    const ScSetting& sc = gScSetting[0];
    EXPECT_EQ(sc.sccontrl, 6u);
    EXPECT_EQ(sc.scgatepol, 255u);
    EXPECT_EQ(sc.scupdaterate, 500u);
    EXPECT_EQ(sc.scalnum, 8u);
    EXPECT_EQ(sc.scarm, 0u);
    EXPECT_STREQ(sc.scname[5], "SCALER 6");
    EXPECT_EQ(gScInfo[0].scrbar[3], 3);
    EXPECT_EQ(SectionBytes("KORV_CNT_0"), 160u);
    FreeScalerMemory();
    EXPECT_EQ(SectionBytes("KORV_CNT_0"), 0u);

    // A block that cannot be had: the module goes without one, and the user is told which.
    ResetServer(2);
    gRovud.SetScInfo = [](const ScInfo*, int m) { Log("SetScInfo", m); return 1; };
    FailSectionsNamed("KORV_CNT_1");
    EXPECT_EQ(CreateScalerMemory(), 1);
    FailSectionsNamed("");
    EXPECT_NE(gShell.ScalerBlocks[0], nullptr);
    EXPECT_EQ(gShell.ScalerBlocks[1], nullptr);
    EXPECT_EQ(LogCount("ShowWaitInfo Scaler memory of module B could not be created! 3000"), 1);
    EXPECT_EQ(LogCount("SetScInfo 1"), 1);
    gModuleRecord[1].Absent = 1;
    ReadScalers(1);
    HaltScalers(1);
    StartScalers(1);
    InitScalers(1);
}

TEST_F(ScalersTest, WriteScalerRegsProgramsTheCountersAndMovesTheirCountsIntoTheOffsets)
{
    ScSetting& sc = gScSetting[0];
    sc.scarm = 0x02;
    sc.scpresetena = 1;
    sc.scpreset1 = 0x1'0002'0003'0004ull; // above 48 bits: cut
    sc.scgowatch = 0x02;
    sc.scoffset[1] = 100.0;
    block->word[1] = 500;
    block->word[0] = 7; // counter 1 is not enabled: it stays
    gFakeRatemeterShown = true;
    const uint32_t from = fx.control.WriteLogNext;
    WriteScalerRegs(0);
    EXPECT_EQ(WritesSince(from), (Writes{{0x50, 0x1E},
                                         {0x51, 0x0200},
                                         {0x52, 0x0300},
                                         {0x53, 0x00},
                                         {0x54, 0x313F},
                                         {0x55, 0x00},
                                         {0x6A, 0x0004},
                                         {0x6B, 0x0003},
                                         {0x6C, 0x0002},
                                         {0x55, 0x3F00},
                                         {0x55, 0x00},
                                         {0x54, 0xB13F},
                                         {0x54, 0x313F}}));
    EXPECT_EQ(sc.sccontrl, 0x1Eu);
    EXPECT_DOUBLE_EQ(sc.scoffset[1], 600.0);
    EXPECT_EQ(block->word[1], 0);
    EXPECT_EQ(block->word[11], 600);
    EXPECT_EQ(block->word[0], 7);
    EXPECT_EQ(block->word[10], 0);
    EXPECT_EQ(DoubleLog(), (std::vector<std::string>{"SetScSetting 0", "SendRatemeterCommand 1"}));
    EXPECT_DOUBLE_EQ(gShell.ScalerTimebase[0], 0.00016);
}

TEST_F(ScalersTest, SimulatedCountersArriveInTheBlockThroughTheLatch)
{
    ScSetting& sc = gScSetting[0];
    sc.scarm = 63;
    WriteScalerRegs(0);
    InitScalers(0);
    RunModule();
    StartScalers(0);
    EXPECT_EQ(sc.scrunning, 1u);
    fx.AdvanceMs(2000);
    gNowMs += 2000;
    gModuleRecord[0].RealTimeCount = 10'000; // 1600 ms
    gModuleRecord[0].LiveTimeOffset = 5'000; // 800 ms
    const uint32_t from = fx.control.WriteLogNext;
    const int readsBefore = fx.reads.load();
    ReadScalers(0);
    // Latch, the reads, the latch released; nine group reads for six counters.
    EXPECT_EQ(WritesSince(from), (Writes{{0x50, 0x0F}, {0x50, 0x0E}}));
    EXPECT_EQ(fx.reads.load() - readsBefore, 9);
    EXPECT_EQ(block->word[0], 2000);
    EXPECT_EQ(block->word[1], -1000); // counting down: sign-extended
    EXPECT_EQ(block->word[2], 500);
    EXPECT_EQ(block->word[3], 4000);
    EXPECT_EQ(block->word[4], 0);
    EXPECT_EQ(block->word[5], 20);
    EXPECT_EQ(block->word[6], 1600);
    EXPECT_EQ(block->word[7], 800);
    EXPECT_EQ(block->word[8], gNowMs);
    EXPECT_EQ(block->word[19], 0);

    // A clear restarts the counters and forgets every offset.
    sc.scoffset[2] = 50.0;
    InitScalers(0);
    EXPECT_EQ(block->word[2], 0);
    EXPECT_EQ(block->word[12], 0);
    EXPECT_EQ(sc.scoffset[2], 0.0);
    EXPECT_EQ(block->word[19], 0);
}

TEST_F(ScalersTest, InitStartAndHaltWriteTheirRegistersInOrder)
{
    ScSetting& sc = gScSetting[0];
    sc.scarm = 63;
    sc.scgowatch = 0x05;
    WriteScalerRegs(0); // 0x8051 copy 0x0500
    gModuleRecord[0].ScalerCopies[kScCopy51] |= 0x3F;
    gModuleRecord[0].CtrlCopy = 0x0803;
    uint32_t from = fx.control.WriteLogNext;
    InitScalers(0);
    // GO bits 0-5 off, register 7 without its count bit (all six enabled), the clear strobe, then
    // the latched read of the counters.
    EXPECT_EQ(WritesSince(from), (Writes{{0x51, 0x0500}, {0x07, 0x0003}, {0x55, 0x3F00}, {0x55, 0x00},
                                         {0x50, 0x0F}, {0x50, 0x0E}}));
    from = fx.control.WriteLogNext;
    StartScalers(0);
    EXPECT_EQ(WritesSince(from), (Writes{{0x51, 0x0500}}));
    // Not all six enabled: register 7 stays as it is at a halt.
    sc.scarm = 0x01;
    from = fx.control.WriteLogNext;
    HaltScalers(0);
    EXPECT_EQ(WritesSince(from), (Writes{{0x50, 0x0F}, {0x50, 0x0E}}));
    // Nothing enabled: a start writes nothing.
    sc.scarm = 0;
    from = fx.control.WriteLogNext;
    StartScalers(0);
    EXPECT_EQ(WritesSince(from), Writes{});
}

TEST_F(ScalersTest, TheSemaphoreHeldElsewhereLeavesTheUpdateFlagUp)
{
    gScSetting[0].scarm = 1;
    ASSERT_TRUE(TakeRegisterMutex(0, 1, 1));
    block->word[0] = 42;
    ReadScalers(0);
    EXPECT_EQ(block->word[19], 1);
    EXPECT_EQ(block->word[0], 42);
    ReleaseRegisterMutex(0);
    ReadScalers(0);
    EXPECT_EQ(block->word[19], 0);
    EXPECT_EQ(block->word[0], 0);
}

TEST_F(ScalersTest, TheScalerClockAccumulatesAcrossStartAndHalt)
{
    ScSetting& sc = gScSetting[0];
    sc.scarm = 63;
    sc.scoffset[kScRtimeOffset] = 2000.0;
    const int64_t t = gNowMs;
    StartScalers(0);
    EXPECT_EQ(block->word[18], 2000 - t);
    EXPECT_EQ(block->word[8], t);
    EXPECT_DOUBLE_EQ(gShell.scrtstart[0], static_cast<double>(t));
    gNowMs = t + 3000;
    gModuleRecord[0].CtrlCopy = 0x0803;
    gFakeRatemeterShown = true;
    DoubleLog().clear();
    const uint32_t from = fx.control.WriteLogNext;
    HaltScalers(0);
    EXPECT_DOUBLE_EQ(sc.scoffset[kScRtimeOffset], 5000.0);
    EXPECT_EQ(block->word[18], 5000);
    EXPECT_EQ(block->word[8], 0);
    EXPECT_EQ(block->word[19], 0);
    EXPECT_EQ(sc.scrunning, 0u);
    // All six counting: register 7 loses bit 11 first, then the latched read.
    const Writes writes = WritesSince(from);
    ASSERT_GE(writes.size(), 1u);
    EXPECT_EQ(writes[0], std::make_pair(0x07, 0x0003));
    EXPECT_EQ(LogCount("SendRatemeterCommand 1"), 2);

    // A halt while halted adds nothing; a second run goes on from the offset.
    HaltScalers(0);
    EXPECT_EQ(block->word[18], 5000);
    gNowMs = t + 10000;
    StartScalers(0);
    gNowMs = t + 11000;
    HaltScalers(0);
    EXPECT_EQ(block->word[18], 6000);

    // A clear of the times drops the scaler time and the run's counts.
    gModuleRecord[0].RealTimeCount = 99;
    ClearScalers(0);
    EXPECT_EQ(block->word[18], 0);
    EXPECT_EQ(block->word[6], 0);
    EXPECT_EQ(sc.scoffset[kScRtimeOffset], 0.0);
}

TEST_F(ScalersTest, TheRatemeterIsFoundAfreshBeforeEachNotice)
{
    gScSetting[0].scarm = 1;
    gFakeRatemeterShown = true;
    SetScalerTimebase(0);
    gFakeRatemeterShown = false; // it ended meanwhile
    SetScalerTimebase(0);
    InitScalers(0);
    ClearScalers(0);
    StartScalers(0);
    EXPECT_EQ(LogCount("SendRatemeterCommand 1"), 1);
    EXPECT_EQ(LogCount("SendRatemeterCommand stray 1"), 0);
    EXPECT_EQ(gShell.ScalerWindow, nullptr);
}

TEST_F(ScalersTest, NoClockKeepsTheLastTimeBase)
{
    gModule[0].PllValue = 0;
    gShell.ScalerTimebase[0] = 0.0;
    gModuleRecord[0].RealTimeCount = 1000;
    SetScalerTimebase(0);
    ReadScalers(0);
    EXPECT_EQ(gShell.ScalerTimebase[0], 0.0);
    EXPECT_EQ(block->word[6], 0);
    gModule[0].PllValue = 40000;
    SetScalerTimebase(0);
    gModule[0].PllValue = 0;
    WriteScalerRegs(0);
    EXPECT_DOUBLE_EQ(gShell.ScalerTimebase[0], 0.00016);
}
