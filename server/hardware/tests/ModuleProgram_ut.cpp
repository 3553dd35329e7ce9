// The programming of a module before a run, its arming and disarming, the FIFO reset and the
// status poll, on the simulated modules (and, for the status poll's fallbacks, on modules whose
// every register reads one chosen value).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Doubles.h"
#include "EvalState.h"
#include "Hardware.h"
#include "HardwareClock.h"
#include "HardwareFixture.h"
#include "ModuleProgram.h"
#include "ModuleRecord.h"
#include "RegisterMutex.h"
#include "RunFlags.h"
#include "StatusRecords.h"
#include "Settings.h"
#include "TimeBase.h"
#include "UsbLibrary.h"
#include "UsbTransport.h"
#include "WordFormats.h"

namespace {

class ProgramTest : public HardwareTest {
public:
    // The mark of the register writes, set from a hook of the test.
    void MarkFromHook() { Mark(); }

protected:
    void Open(int model)
    {
        OpenSimulated("devices=1\nmodel=" + std::to_string(model) + "\n");
        gModule[0].tofnum = 8;
        gModule[0].speed = 6;
        gModule[0].PllValue = FreqToPllValue(1.25e10);
        gSetting[0].range = 1024;
        gSetting[0].bitshift = 6;
        gTav[0].periods = 1;
        Mark();
    }
    // The value last written to register reg of module A since the mark.
    uint16_t Last(uint16_t reg) const
    {
        const auto v = Values(0, reg);
        return v.empty() ? 0xDEAD : v.back();
    }
};

constexpr uint32_t kRising = 1u << 14, kBoth = 2u << 14, kRisingStart = 1u << 16;

} // namespace

// Input edges, input control and input enable by model: the edge code of each threshold word,
// the inputs that the sweep mode disables, model 5's two inputs and model 6's register variant.
TEST_F(ProgramTest, InputRegistersByModel)
{
    const struct {
        int model;
        uint32_t sweepmode;
        uint16_t rising, falling, control, written, enable;
    } cases[] = {
        // Start events with a rising start; STOP4..7 disabled.
        {4, 0x80 | (0xFu << 19), 0xC00B, 0x000C, 0x850F, 0x850F, 0x0F},
        {5, 0x80 | (0xFu << 19), 0xC003, 0x0000, 0x850F, 0x850F, 0x12},
        // Model 6, variant bit 29 clear: STOP8 disabled; input control written with bit 8.
        {6, 0x80 | (1u << 23), 0xC00D, 0x0076, 0x8A7F, 0x8B7F, 0x7F},
        // Variant bit 29 set and the software start.
        {6, 0x80 | (1u << 23) | (1u << 29) | 0x10, 0xC00D, 0x0076, 0xA57F, 0xA57F, 0x7F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " sweepmode " << std::hex << c.sweepmode);
        Open(c.model);
        TAVSetting& tav = gTav[0];
        tav.sweepmode = c.sweepmode;
        tav.vdac[0] = kRisingStart;
        tav.vdac[1] = kRising;
        tav.vdac[2] = 0;
        tav.vdac[3] = kBoth;
        tav.vdac[4] = kRising;
        EXPECT_EQ(SetModuleHardware(0, 0), 0);
        EXPECT_EQ(Last(0x0C), c.rising);
        EXPECT_EQ(Last(0x0D), c.falling);
        EXPECT_EQ(gModuleRecord[0].DacCtrlCopy, c.control);
        EXPECT_EQ(Last(0x0B), c.written);
        EXPECT_EQ(Last(0x3A), c.enable);
        if (c.model == 6) {
            EXPECT_EQ(Last(0x09) & 0x4000, (c.sweepmode & (1u << 29)) ? 0 : 0x4000);
        }
        // Stopped: run bit clear, bit 0 set; the format and tag mask follow the choice.
        EXPECT_EQ(Last(0x07) & 3, 1);
        EXPECT_EQ(Last(0x0F), gModuleRecord[0].time_patch & 0xFD);
        EXPECT_EQ(Last(0x0E), gModuleRecord[0].TagMask);
    }
}

TEST_F(ProgramTest, TimesOfTheSweepWindow)
{
    Open(6);
    // range 1024, roimax 2000, shift = speed, first channel 0: largest time 2001.
    gSetting[0].roimax = 2000;
    SetModuleHardware(0, 0);
    EXPECT_EQ(Values(0, 0x10), std::vector<uint16_t>{1});
    EXPECT_EQ(Values(0, 0x13), std::vector<uint16_t>{4003});
    EXPECT_EQ(Values(0, 0x16), std::vector<uint16_t>{4003}) << "no hold-off";
    // 5.12 ns periods: a hold-off of 51.2 ns is 10 periods, 20 half-periods.
    gTav[0].holdafter = 51.2 + 1e-9;
    gTav[0].fstchan = 7.9;
    Mark();
    SetModuleHardware(0, 0);
    EXPECT_EQ(Values(0, 0x10), std::vector<uint16_t>{15});
    EXPECT_EQ(Values(0, 0x13), std::vector<uint16_t>{4017});
    EXPECT_EQ(Values(0, 0x16), std::vector<uint16_t>{4017 + 20});
    // Beyond 48 bits: both ends limited; negative or not-a-number times count as 0.
    gSetting[0].bitshift = 60;
    gTav[0].holdafter = 1e30;
    gTav[0].fstchan = -5;
    Mark();
    SetModuleHardware(0, 0);
    EXPECT_EQ(gModuleRecord[0].SweepEndTime, (1ull << 48) - 1);
    EXPECT_EQ(gModuleRecord[0].HoldOffEndTime, (1ull << 48) - 1);
    EXPECT_EQ(gModuleRecord[0].FirstChanTime, 1u);
    // Time differences: a smaller range keeps the larger sweep end held in lstchan.
    gSetting[0].bitshift = 6;
    gTav[0].holdafter = 0;
    gTav[0].fstchan = 0;
    gTav[0].sweepmode = SweepMode::TimeDiff;
    gModule[0].lstchan = 0;
    SetModuleHardware(0, 0);
    EXPECT_EQ(gModule[0].lstchan, 2001);
    gSetting[0].roimax = 0;
    gSetting[0].range = 100;
    Mark();
    SetModuleHardware(0, 0);
    EXPECT_EQ(Values(0, 0x13), std::vector<uint16_t>{4003});
}

TEST_F(ProgramTest, SyncOutputsTestModesAndTestOnly)
{
    Open(4);
    gTav[0].syncout = 0x0603; // output 2 the PLL reference
    SetModuleHardware(0, 0);
    EXPECT_EQ(Last(0x21), 3);
    EXPECT_EQ(Last(0x22), 6);
    EXPECT_EQ(Last(0x08) & 0x10, 0x10);

    // Test flags: bit 1 the memory test (pattern number to 0x39), bit 0 the counter test by
    // pattern; inputs off in both.
    const struct {
        uint32_t flags, pattern;
        uint16_t mode, pattern39;
    } cases[] = {
        {2, 0x12345, 0x10, 0x2345}, {6, 1, 0x30, 1}, {1, 1, 0x06, 0}, {1, 2, 0x07, 0},
        {1, 3, 0x05, 0},            {5, 1, 0x02, 0}, {1, 0, 0x04, 0}, {0, 3, 0x00, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << "/" << c.pattern);
        ModuleRecord& rec = gModuleRecord[0];
        rec.TestFlags = c.flags;
        rec.TestPattern = c.pattern;
        Mark();
        SetModuleHardware(0, 0);
        EXPECT_EQ(rec.ModeCopy, c.mode);
        EXPECT_EQ(Last(0x39), c.pattern39);
        if (c.flags & 3 && c.pattern) {
            EXPECT_EQ(Last(0x0C), 0);
            EXPECT_EQ(Last(0x0D), 0);
            EXPECT_EQ(Last(0x0B), 0);
        }
    }
    gModuleRecord[0].TestFlags = 0;
    gIni.testonly = 1;
    Mark();
    EXPECT_EQ(SetModuleHardware(0, 0), 0);
    EXPECT_TRUE(Writes(0).empty());
}

// A programmed, prepared and armed module delivers words of the chosen format inside the
// programmed window with the tag mask; disarming stops it.
TEST_F(ProgramTest, AnArmedModuleDeliversTheChosenFormatAndDisarmingStopsIt)
{
    // A module of speed code 4, as the server takes it: 16 time bins a clock period.
    OpenSimulated("devices=1\nmodel=6\ncaps=0x0AC10000\nrate=20000\ntags=random\n");
    gModule[0].tofnum = 8;
    gModule[0].speed = 4;
    gModule[0].PllValue = FreqToPllValue(1.25e10);
    gModule[0].MIN_RATE = 1;
    gSetting[0].range = 500;
    gSetting[0].bitshift = 4;
    gTav[0].periods = 1;
    gTav[0].fstchan = 100;
    gTav[0].sweepmode = SweepMode::TagBits;
    gTav[0].tagbits = 3;
    for (uint32_t& v : gTav[0].vdac) v = kRising;
    SetModuleHardware(0, 0);
    ResetModuleFifo(0);
    SetupModuleCounters(0);
    EXPECT_EQ(gEval.AcceptEvents[0].load(), 1u);
    Mark();
    ArmModule(0);
    // The armed control value last but for the input registers, after the memory control with
    // bits 1 and 2 ("MIN_RATE=").
    const auto writes = Writes(0);
    auto at = [&](uint16_t reg) {
        return std::find_if(writes.begin(), writes.end(), [&](const Write& w) { return w.first == reg; }) - writes.begin();
    };
    EXPECT_EQ(Last(0x07) & 2, 2);
    EXPECT_EQ(Last(0x09) & 6, 6);
    EXPECT_LT(at(0x09), at(0x07));
    EXPECT_LT(at(0x25), at(0x07));
    const uint16_t code = gModuleRecord[0].time_patch;
    ASSERT_EQ(code, 0x15);
    WordFormat f{};
    ASSERT_TRUE(WordFormatFor(code, 4, &f));

    fx->AdvanceMs(20);
    std::vector<uint64_t> words(4096);
    uint32_t got = 0;
    ASSERT_EQ(ReadBulkData(0, words.data(), words.size() * 8, &got), 0);
    ASSERT_GT(got, 0u);
    for (uint32_t i = 0; i < got / 8; ++i) {
        const uint64_t w = words[i];
        if ((w & 0xF) < 8) continue; // not an event word
        // The window in periods: from the first channel 100 to 100 + 500 + 1.
        const uint64_t t = f.time.Get(w);
        EXPECT_GE(t, 100u * 16);
        EXPECT_LT(t, (100u + 500 + 1) * 16);
        EXPECT_EQ(f.tags.Get(w) & ~uint64_t{7}, 0u) << "tags within the mask";
    }
    DisarmModule(0);
    EXPECT_EQ(Last(0x07) & 0x803, 1);
    // Drained, the stopped module gives nothing more.
    while (ReadBulkData(0, words.data(), words.size() * 8, &got) == 0 && got) {}
    fx->AdvanceMs(50);
    got = 0;
    ReadBulkData(0, words.data(), words.size() * 8, &got);
    EXPECT_EQ(got, 0u);
}

namespace {
// What the stop's minimum-rate pause lets through: nothing, or the end of the run and the
// programming and arming of the next one (as the GO-Line arms it again when the run has ended).
ProgramTest* gPausing = nullptr;
void NextRunInThePause(int, const char*)
{
    SetModuleHardware(0, 0);
    SetupModuleCounters(0);
    ArmModule(0);
    gPausing->MarkFromHook();
}
} // namespace

// "MIN_RATE=" on: a stop on the user-interface thread pauses 180 ms with messages flowing, then
// switches off the minimum-rate bits and the input edges. When the module was programmed for
// the next run in the pause, those are the next run's: the ended run's stop leaves them.
TEST_F(ProgramTest, AStopsMinimumRatePauseNeverTouchesTheNextRun)
{
    for (const bool nextRun : {false, true}) {
        SCOPED_TRACE(nextRun ? "next run programmed in the pause" : "pause alone");
        Open(6);
        gModule[0].MIN_RATE = 1;
        for (uint32_t& v : gTav[0].vdac) v = kRising;
        SetModuleHardware(0, 0);
        SetupModuleCounters(0);
        ArmModule(0);
        ModuleRecord& rec = gModuleRecord[0];
        rec.ModuleStopped.store(0);
        StopClaim[0].store(0);
        gStatus[0].state = 1;
        const uint16_t edges = rec.InputCtrlCopies[0], control = rec.DacCtrlCopy;
        ASSERT_NE(edges & 0xFF, 0);
        gPausing = this;
        ShowWaitInfoHook = nextRun ? NextRunInThePause : nullptr;
        Mark();
        StopModule(0);
        ShowWaitInfoHook = nullptr;
        EXPECT_EQ(rec.ModuleStopped.load(), 1u);
        if (nextRun) {
            EXPECT_TRUE(Values(0, 0x09).empty());
            EXPECT_TRUE(Values(0, 0x0B).empty());
            EXPECT_TRUE(Values(0, 0x0C).empty());
            EXPECT_TRUE(Values(0, 0x0D).empty());
            EXPECT_EQ(rec.InputCtrlCopies[0], edges);
            EXPECT_EQ(rec.DacCtrlCopy, control);
        } else {
            EXPECT_EQ(Last(0x09) & 6, 0);
            EXPECT_EQ(Last(0x0C), edges & 0xFF00);
            EXPECT_EQ(Last(0x0D), 0);
            EXPECT_EQ(rec.DacCtrlCopy, control & 0x7F00);
        }
    }
}

TEST_F(ProgramTest, FifoResetStartsFromTheServersControlCopyAndLoadsASweepPreset)
{
    Open(6);
    ModuleRecord& rec = gModuleRecord[0];
    ASSERT_NE(rec.RegisterShadow[0], 0) << "register 0 reads as the board id";
    rec.Ctrl0Copy = 0x0100;
    rec.HwSweepPreset = 0;
    ResetModuleFifo(0);
    EXPECT_EQ(Values(0, 0x00), (std::vector<uint16_t>{0x0100, 0x0108, 0x0100, 0x0101}));
    EXPECT_EQ(rec.Ctrl0Copy, 0x0101);
    EXPECT_EQ(Values(0, 0x19), std::vector<uint16_t>{1});
    EXPECT_EQ(rec.FifoFullSeen, 0u);
}

// The sweep preset is loaded by bit 4 of the control register, which then stays set in the
// copy and in the armed value: the status step stops the module when it sees it with status
// bit 12. Without the preset the bit stays clear.
TEST_F(ProgramTest, ASweepPresetKeepsItsLoadBitInTheArmedControlValue)
{
    for (const bool preset : {true, false}) {
        SCOPED_TRACE(preset ? "sweep preset" : "no preset");
        Open(6);
        gTav[0].prena = preset ? PresetEnable::Sweeps : 0;
        gModuleRecord[0].CtrlCopy = 0x0010;
        SetupModuleCounters(0);
        const std::vector<uint16_t> writes = Values(0, 0x07);
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.front() & 0x10, 0) << "written first with the load bit clear";
        EXPECT_EQ(writes.back() & 0x10, preset ? 0x10 : 0);
        EXPECT_EQ(gModuleRecord[0].CtrlCopy & 0x12, preset ? 0x12 : 0x02);
        ArmModule(0);
        EXPECT_EQ(Last(0x07) & 0x12, preset ? 0x12 : 0x02);
    }
}

namespace {
int64_t gDrainClock;
int64_t DrainNow() { return gDrainClock; }
void DrainDelay(int ms) { gDrainClock += ms; }
int gBulkReads;
int Delivering(int, void*, void*, int len, uint32_t* transferred, int)
{
    ++gBulkReads;
    gDrainClock += 10;
    *transferred = static_cast<uint32_t>(len);
    return 0;
}
} // namespace

// A module that keeps delivering: the drain ends after the module's memory or 2 s.
TEST_F(ProgramTest, TheDrainOfAModuleThatKeepsDeliveringEnds)
{
    const HardwareClock clock{DrainNow, DrainDelay};
    SetHardwareClock(&clock);
    for (const auto& [memory, reads] : {std::pair{0u, 32}, {5u, 200}}) {
        SCOPED_TRACE(memory);
        BindLoggingModules(1);
        LoggingModulesAnswer = 0xFFFF; // data in the FIFO, memory ready
        gFx.readfxbuf = Delivering;
        gModuleRecord[0].Absent = 0;
        gModuleRecord[0].MinTransfer = 1024;
        gModuleRecord[0].MemorySize = memory;
        gBulkReads = 0;
        ResetModuleFifo(0);
        // The drain's reads, then one after the flush.
        EXPECT_EQ(gBulkReads, reads + 1);
        UnbindLoggingModules();
    }
    SetHardwareClock(nullptr);
}

// The status poll: status copies, the 48-bit counters, the FIFO level with and without DDR
// memory, and nothing changed while the semaphore stays taken.
TEST_F(ProgramTest, StatusPollTakesCountersAndTheFifoLevel)
{
    BindLoggingModules(1);
    ModuleRecord& rec = gModuleRecord[0];
    gModule[0].DDR_USE = 0;
    const struct {
        uint16_t answer;
        uint32_t level;
    } cases[] = {{0x0003, 1024}, {0x0000, 0}, {0x0001, 2944}, {0x0001, 0}, {0x0002, 1024}};
    for (const auto& c : cases) {
        LoggingModulesAnswer = c.answer;
        DoubleLog().clear();
        EXPECT_EQ(ReadModuleStatus(0), 0);
        EXPECT_EQ(rec.FifoLevel, c.level) << c.answer;
    }
    EXPECT_EQ(Logged("WriteRegister 0 8030 "), (std::vector<std::string>{"0002", "0000"}));
    LoggingModulesAnswer = 0x1234;
    gModule[0].DDR_USE = 1;
    ReadModuleStatus(0);
    EXPECT_EQ(rec.Status1, 0x1234);
    EXPECT_EQ(rec.Status0, 0x1234);
    EXPECT_EQ(rec.SweepCount, 0x123412341234ull);
    EXPECT_EQ(rec.RealTimeCount, 0x123412341234ull);
    EXPECT_EQ(rec.FifoLevel, 0x12341234u);
    ASSERT_TRUE(TakeRegisterMutex(0, 1, 1));
    LoggingModulesAnswer = 0x0002;
    EXPECT_EQ(ReadModuleStatus(0), 0);
    EXPECT_EQ(rec.Status1, 0x1234);
    ReleaseRegisterMutex(0);
    UnbindLoggingModules();
}
