// The status of the input spectra: sums from the counts, the stopped and running branches, the
// mirror words and the status word with its sticky bit, the erase, and what is published.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "DataLib.h"
#include "Doubles.h"
#include "EvalState.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "RealTime.h"
#include "RunControl.h"
#include "Settings.h"
#include "ServerState.h"
#include "SpectrumMemory.h"

namespace {

int64_t gNow;
int64_t TestClock() { return gNow; }
std::vector<int> gStored;
std::vector<std::string> Logged(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : DoubleLog())
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}
std::vector<StatusData> gStoredRecords;

class StatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetServerState();
        gIni.devices = 2;
        gDef = DefData{};
        gDef.nbase = 4;
        counts.assign(kMaxSpectra, std::vector<uint32_t>(16, 0));
        values.assign(kMaxSpectra, std::vector<double>(SpectrumValue::Count, 0.0));
        for (int s = 0; s < kMaxSpectra; ++s) {
            gSetting[s] = SettingData{};
            gStatus[s] = StatusData{};
            RateRefSum[s] = 0;
            gRun.CycleStartClock[s] = 0;
            gRun.RoiPresetBase[s] = 0;
            gSections.views[s].countsview = s < 4 ? counts[s].data() : nullptr;
            gSections.views[s].valueview = values[s].data();
            gSections.MappedChannels[s] = s < 4 ? 16 : 0;
            gSetting[s].range = 16;
            gSetting[s].active = s < 4 ? 1 : 0;
            if (s < kDefDataSpectra) gDef.sysnums[s] = 1;
        }
        for (int m = 0; m < kMaxModules; ++m) {
            ClearModuleRecord(gModuleRecord[m]);
            gTav[m] = TAVSetting{};
            gModule[m].ovenosc = 1;
            gRun.SweepBase[m] = 0;
            gRun.AccumRealTime[m] = 0;
            gRun.RunStartClock[m] = 0;
            gRun.PresetScaled[m] = 0;
            gRun.InSequence[m] = 0;
            gRun.SequenceSum[m] = 0;
            gEval.SeqCycles[m] = 0;
        }
        gReplay = ReplaySetting{};
        gNow = 0;
        SetRunClock(TestClock);
        gStored.clear();
        gStoredRecords.clear();
        gRovud.StoreStatusData = [](const StatusData* r, int s) {
            gStored.push_back(s);
            gStoredRecords.push_back(*r);
            return 1;
        };
        DoubleLog().clear();
    }
    void TearDown() override
    {
        SetRunClock(nullptr);
        gRovud.StoreStatusData = nullptr;
        for (int s = 0; s < kMaxSpectra; ++s) gSections.views[s].countsview = nullptr, gSections.views[s].valueview = nullptr;
    }
    std::vector<std::vector<uint32_t>> counts;
    std::vector<std::vector<double>> values;
};

} // namespace

TEST_F(StatusTest, AStoppedModuleFoldsItsSweepsAndRecountsTheSpectrum)
{
    // Spectrum 3 is input 2 of module B (spectrum 1).
    for (int c = 0; c < 16; ++c) counts[3][c] = c;
    gSetting[3].roimin = 2;
    gSetting[3].roimax = 100; // beyond the mapped channels
    gStatus[3].roirate = 9;
    gModuleRecord[1].SweepCount = 5;
    gModuleRecord[1].HwSweepPreset = 7;
    gRun.SweepBase[1] = 10;
    gRun.AccumRealTime[1] = 2.5;
    UpdateSpectrumStatus(3);
    EXPECT_EQ(gStatus[3].totalsum, 120.0);
    EXPECT_EQ(gStatus[3].maxval, 15u);
    EXPECT_EQ(gStatus[3].roisum, 119.0);
    EXPECT_EQ(gStatus[3].roirate, 0.0);
    EXPECT_EQ(gStatus[1].sweeps, 15.0);
    EXPECT_EQ(gRun.SweepBase[1], 15.0);
    EXPECT_EQ(gModuleRecord[1].SweepCount, 0u);
    EXPECT_EQ(gModuleRecord[1].HwSweepPreset, 0u);
    EXPECT_EQ(gStatus[1].realtime, 2.5);
    for (int s : {1, 3}) {
        EXPECT_EQ(values[s][SpectrumValue::realtime], 2.5) << s;
        EXPECT_EQ(values[s][SpectrumValue::sweeps], 15.0) << s;
    }
    EXPECT_EQ(values[3][SpectrumValue::totalsum], 120.0);
    EXPECT_EQ(values[3][SpectrumValue::roisum], 119.0);
    EXPECT_EQ(gStored, (std::vector<int>{3, 1}));
    // A finished sequence adds its sweeps to the run's sum.
    gTav[1].prena = PresetEnable::Sweeps;
    gRun.InSequence[1] = 1;
    UpdateSpectrumStatus(1);
    EXPECT_EQ(gRun.SequenceSum[1].load(), 15.0);
    EXPECT_EQ(gRun.InSequence[1].load(), 0u);
}

// A section of three blocks of the range (cycles, tags, pulse widths): the totals and the
// largest count of every block, the ROI in each block as the decoders count it, never reaching
// into the next block; a section of one block keeps its ROI up to its mapped channels.
TEST_F(StatusTest, ASectionOfSeveralBlocksIsSummedOverEveryBlock)
{
    counts[2].assign(48, 0);
    gSections.views[2].countsview = counts[2].data();
    gSections.MappedChannels[2] = 48;
    gSections.MappedBlock[2] = 16;
    counts[2][3] = 1;
    counts[2][16 + 3] = 2;
    counts[2][16 + 10] = 4;
    counts[2][32 + 4] = 7;
    counts[2][32 + 15] = 9;
    gSetting[2].roimin = 2;
    gSetting[2].roimax = 5;
    CalcSpectrumSums(2);
    EXPECT_EQ(gStatus[2].totalsum, 23.0);
    EXPECT_EQ(gStatus[2].maxval, 9u);
    EXPECT_EQ(gStatus[2].roisum, 10.0);
    EXPECT_EQ(values[2][SpectrumValue::totalsum], 23.0);
    EXPECT_EQ(values[2][SpectrumValue::roisum], 10.0);
    gSetting[2].roimax = 100;
    CalcSpectrumSums(2);
    EXPECT_EQ(gStatus[2].roisum, 23.0);
    // The same channels as one block of 48: the ROI up to the mapped channels.
    gSections.MappedBlock[2] = 48;
    CalcSpectrumSums(2);
    EXPECT_EQ(gStatus[2].totalsum, 23.0);
    EXPECT_EQ(gStatus[2].roisum, 23.0);
    gSetting[2].roimax = 5;
    CalcSpectrumSums(2);
    EXPECT_EQ(gStatus[2].roisum, 1.0);
    gSections.MappedBlock[2] = 0;
}

// Real time and ROI rate of a running module on the 64-bit run clock: ticks closer than 20 ms
// keep the rate; a run longer than 2^32 ms still gives the right real time.
TEST_F(StatusTest, ARunningModuleTakesRealTimeAndRateFromTheRunClock)
{
    gStatus[0].state = StatusState::Running;
    const int64_t start = (1ll << 33) - 5000;
    gRun.RunStartClock[0] = start;
    gRun.CycleStartClock[2] = start;
    gRun.AccumRealTime[0] = 1;
    gModuleRecord[0].SweepCount = 3;
    gRun.SweepBase[0] = 4;
    gNow = start + 1000;
    gStatus[2].roisum = 500;
    UpdateSpectrumStatus(2);
    EXPECT_DOUBLE_EQ(gStatus[0].realtime, 2.0);
    EXPECT_DOUBLE_EQ(gStatus[2].roirate, 500.0);
    EXPECT_EQ(gStatus[0].sweeps, 7.0);
    EXPECT_EQ(gModuleRecord[0].SweepCount, 3u) << "kept while the module runs";
    for (const auto& [dt, roisum, rate] : {std::tuple{15, 600.0, 500.0}, {10, 800.0, 300.0 * 1000 / 25}, {20, 900.0, 300.0 * 1000 / 25}, {1, 1000.0, 200.0 * 1000 / 21}}) {
        gNow += dt;
        gStatus[2].roisum = roisum;
        UpdateSpectrumStatus(2);
        EXPECT_DOUBLE_EQ(gStatus[2].roirate, rate) << dt;
    }
    // Stopped in hardware: the real time stays at what was accumulated.
    gModuleRecord[0].ModuleStopped = 1;
    UpdateSpectrumStatus(2);
    EXPECT_EQ(gStatus[0].realtime, 1.0);
}

// An erase during a run starts the shown real time again from 0, and it counts on; the time the
// real-time preset measures (of the whole run, an earlier part of a continued one included) goes
// on as if there had been no erase, so the run ends where it would have. Once the module is
// stopped an erase shows 0 until its end; between runs it clears both; a new part of the run
// measures from the time shown.
TEST_F(StatusTest, AnEraseDuringARunRestartsTheShownTimeAndLeavesThePresetsTime)
{
    gStatus[0].state = StatusState::Running;
    gRun.RunStartClock[0] = 1000;
    gRun.AccumRealTime[0] = 4; // the part before a continue
    gNow = 4000;
    UpdateSpectrumStatus(0);
    EXPECT_DOUBLE_EQ(gStatus[0].realtime, 7.0);
    EraseSpectrum(0);
    EXPECT_EQ(gStatus[0].realtime, 0.0);
    EXPECT_EQ(values[0][SpectrumValue::realtime], 0.0);
    EXPECT_DOUBLE_EQ(PresetRealTime(0), 7.0);
    gNow = 6500;
    UpdateSpectrumStatus(2);
    EXPECT_DOUBLE_EQ(gStatus[0].realtime, 2.5);
    EXPECT_DOUBLE_EQ(values[2][SpectrumValue::realtime], 2.5);
    EXPECT_DOUBLE_EQ(PresetRealTime(0), 9.5);
    // Input 2 of the module erased: the module's time once more.
    EraseSpectrum(2);
    gNow = 7000;
    UpdateSpectrumStatus(0);
    EXPECT_DOUBLE_EQ(gStatus[0].realtime, 0.5);
    EXPECT_DOUBLE_EQ(PresetRealTime(0), 10.0);
    // Stopped, its interval added (the stop's step): reading out, the erase shows 0 from then on.
    gRun.AccumRealTime[0] += (gNow - gRun.RunStartClock[0]) / 1000.0;
    gModuleRecord[0].ModuleStopped = 1;
    gStatus[0].state = StatusState::Running | StatusState::ReadingOut;
    gNow = 8000;
    UpdateSpectrumStatus(0);
    EXPECT_DOUBLE_EQ(gStatus[0].realtime, 0.5);
    EraseSpectrum(0);
    gNow = 9000;
    UpdateSpectrumStatus(0);
    EXPECT_EQ(gStatus[0].realtime, 0.0);
    gStatus[0].state = 0;
    UpdateSpectrumStatus(0);
    EXPECT_EQ(gStatus[0].realtime, 0.0);
    // A continue: a new part, whose preset measures from the time shown.
    gRun.AccumRealTime[0] = 3;
    BeginRunPart(gRun, 0);
    gRun.RunStartClock[0] = gNow;
    gModuleRecord[0].ModuleStopped = 0;
    gStatus[0].state = StatusState::Running;
    gNow += 1000;
    EXPECT_DOUBLE_EQ(PresetRealTime(0), 4.0);
    // Between runs an erase clears what the next part would count on.
    gStatus[0].state = 0;
    EraseSpectrum(0);
    EXPECT_EQ(gRun.AccumRealTime[0], 0.0);
    EXPECT_EQ(gRun.ErasedRealTime[0].load(), 0.0);
}

// Word 15: the spectrum's own without bit 8; the module's first spectrum with the oven bit and
// bit 13, which stays set once seen until the erase of that spectrum.
TEST_F(StatusTest, TheStatusWordAndItsStickyBit)
{
    ModuleRecord& rec = gModuleRecord[1];
    rec.Status0 = 0x0123 | 0x0100;
    rec.Status1 = 0x10;
    rec.FifoLevel = 4;
    UpdateSpectrumStatus(3);
    EXPECT_EQ(values[3][SpectrumValue::monitor15], 0x0023);
    EXPECT_EQ(values[1][SpectrumValue::monitor15], 0x2123);
    EXPECT_EQ(values[3][SpectrumValue::monitor17], 32.0);
    EXPECT_EQ(rec.FifoFullSeen, 1u);
    rec.Status1 = 0;
    gModule[1].ovenosc = 0;
    UpdateSpectrumStatus(3);
    EXPECT_EQ(values[1][SpectrumValue::monitor15], 0x2023);
    EraseSpectrum(1);
    EXPECT_EQ(values[1][SpectrumValue::monitor15], 0x0023);
}

// Erasing input 2 of module B clears the module's run values but resets its FIFO only when
// the module's first spectrum is erased.
TEST_F(StatusTest, EraseClearsTheRunAndResetsTheFifoOnlyForTheFirstSpectrum)
{
    BindLoggingModules(2);
    for (uint32_t& c : counts[3]) c = 9;
    gStatus[3] = StatusData{0, 9, 1, 2, 3, 4, 5, 6, 7, 8};
    gRun.AccumRealTime[1] = 5;
    gRun.SweepBase[1] = 6;
    gRun.RoiPresetBase[3] = 7;
    gEval.CycleCount[1] = 3;
    gEval.Sweep[3] = 99;
    RateRefSum[3] = 5;
    values[3][7] = 1;
    values[3][8] = 2;
    values[3][SpectrumValue::cyclenum] = 3;
    values[3][SpectrumValue::inputevents] = 4;
    DoubleLog().clear();
    EraseSpectrum(3);
    EXPECT_EQ(counts[3], std::vector<uint32_t>(16, 0));
    EXPECT_EQ(gStatus[3].totalsum, 0.0);
    EXPECT_EQ(gStatus[3].starts, 0.0);
    EXPECT_EQ(gStatus[3].roirate, 0.0) << "computed anew: the module is stopped";
    EXPECT_EQ(gRun.AccumRealTime[1], 0.0);
    EXPECT_EQ(gRun.SweepBase[1], 0.0);
    EXPECT_EQ(gRun.RoiPresetBase[3], 0.0);
    EXPECT_EQ(gEval.CycleCount[1].load(), 0);
    EXPECT_EQ(gEval.Sweep[3].load(), 0u);
    EXPECT_EQ(RateRefSum[3], 0.0);
    for (int v : {7, 8, SpectrumValue::cyclenum, SpectrumValue::inputevents}) EXPECT_EQ(values[3][v], 0.0) << v;
    EXPECT_TRUE(Logged("WriteRegister 1 8000").empty()) << "no FIFO reset";
    EraseSpectrum(1);
    EXPECT_FALSE(Logged("WriteRegister 1 8000").empty());
    UnbindLoggingModules();

    // A system's spectra only.
    gDef.sysnums[2] = 2;
    counts[0][0] = counts[2][0] = 1;
    EraseSystemSpectra(2);
    EXPECT_EQ(counts[2][0], 0u);
    EXPECT_EQ(counts[0][0], 1u);
}

// A derived spectrum (the start of system 1 erases them all) loses its counts and its totals;
// the run values of the module that its index names modulo the modules stay.
TEST_F(StatusTest, EraseOfADerivedSpectrumClearsItsCountsAndNoModuleRun)
{
    gSections.views[5].countsview = counts[5].data();
    gSections.MappedChannels[5] = 16;
    gSetting[5].active = 5;
    for (uint32_t& c : counts[5]) c = 3;
    gStatus[5] = StatusData{0, 3, 1, 2, 48, 48, 5, 6, 7, 8};
    values[5][SpectrumValue::totalsum] = 48;
    gRun.AccumRealTime[1] = 5;
    gRun.SweepBase[1] = 6;
    gEval.Sweep[1] = 99;
    EraseSpectrum(5);
    EXPECT_EQ(counts[5], std::vector<uint32_t>(16, 0));
    EXPECT_EQ(gStatus[5].maxval, 0u);
    EXPECT_EQ(gStatus[5].totalsum, 0.0);
    EXPECT_EQ(values[5][SpectrumValue::totalsum], 0.0);
    EXPECT_EQ(gRun.AccumRealTime[1], 5.0);
    EXPECT_EQ(gRun.SweepBase[1], 6.0);
    EXPECT_EQ(gEval.Sweep[1].load(), 99u);
    EXPECT_TRUE(gStored.empty()) << "only input spectra are published";
}

// Sequential cycles publish the cycle and sequence in their own words; values 7 and 8 keep the
// ROI sum a client asked for.
TEST_F(StatusTest, SequentialCyclesPublishTheirCountersBesideTheRoiSum)
{
    gEval.SeqCycles[0] = 1;
    gEval.CycleCount[0] = 4;
    gEval.SequenceCount[0] = 2;
    gRun.SequenceSum[0] = 33;
    values[2][7] = 1234;
    values[2][8] = 56;
    UpdateSpectrumStatus(2);
    EXPECT_EQ(values[2][SpectrumValue::cyclenum], 4.0);
    EXPECT_EQ(values[2][SpectrumValue::seqnum], 2.0);
    EXPECT_EQ(values[2][SpectrumValue::sequencesum], 33.0);
    EXPECT_EQ(values[0][SpectrumValue::sequencesum], 33.0);
    EXPECT_EQ(values[2][7], 1234.0);
    EXPECT_EQ(values[2][8], 56.0);
}

// Sequential cycles ended by a time or ROI preset show the module's sweeps as any run does; only
// cycles ended by a sweeps preset count their sweeps themselves (per cycle, their sum at the end).
TEST_F(StatusTest, SequentialCyclesShowTheirSweepsUnderEveryPreset)
{
    const struct {
        uint32_t prena;
        double sweeps; // running, with 500 sweeps counted by the module since the cycle began
    } cases[] = {
        {PresetEnable::RealTime, 500},
        {0, 500},
        {PresetEnable::Sweeps, 7}, // the restart's own count stands
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prena);
        gEval.SeqCycles[0] = 1;
        gRun.PresetScaled[0] = 0;
        gTav[0].prena = c.prena;
        gStatus[0].state = StatusState::Running;
        gStatus[0].sweeps = 7;
        gRun.SweepBase[0] = 0;
        gModuleRecord[0].SweepCount = 500;
        UpdateSpectrumStatus(0);
        EXPECT_EQ(gStatus[0].sweeps, c.sweeps);
    }
}

TEST_F(StatusTest, OnlyInputSpectraArePublishedAndIndexesAreChecked)
{
    gDef.nbase = 8;
    PublishAllStatus();
    EXPECT_EQ(gStored, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    gStored.clear();
    for (int bad : {-1, 8, 64, 1000}) {
        UpdateSpectrumStatus(bad);
        EraseSpectrum(bad);
        CalcSpectrumSums(bad < 64 ? 64 : bad);
    }
    EXPECT_TRUE(gStored.empty());
}
