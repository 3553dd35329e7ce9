// The per-start preparation of a module's evaluation state: its fields as the settings give
// them, the derived spectra's tables and stop buffers, a failed table allocation, the tables of
// a module that decodes while another one is prepared, and the start of a system's modules.
// Modules on the logging device library; the readout functions are doubles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Doubles.h"
#include "EvalPlan.h"
#include "EvalState.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "ModuleRecord.h"
#include "RunControl.h"
#include "ServerState.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "SystemRun.h"

namespace {

constexpr uint32_t kRange = 4096;
constexpr int kVeror = 6;
constexpr uint32_t kSentinel = 0x5A5A5A5A;

uint32_t Base(int s) { return 0x8000u | static_cast<uint32_t>(s); }

// Counts the allocations of the large tables and fails the one numbered `failAt` (from 1).
int gAllocations;
int gFailAt;
void* CountingAllocate(size_t bytes)
{
    ++gAllocations;
    return gAllocations == gFailAt ? nullptr : std::malloc(bytes);
}

// Register traffic of module m in the call log.
int RegisterCalls(int m)
{
    int n = 0;
    for (const std::string& line : DoubleLog()) {
        if (line.rfind("WriteRegister " + std::to_string(m) + " ", 0) == 0 ||
            line.rfind("ReadRegisters " + std::to_string(m) + " ", 0) == 0)
            ++n;
    }
    return n;
}

// Every table pointer of the evaluation state, to compare what exists before and after.
std::vector<const void*> TablePointers()
{
    std::vector<const void*> p;
    for (int m = 0; m < kMaxModules; ++m) {
        for (int i = 0; i < kMaxInputs; ++i) p.push_back(gEval.StopBuffer[m][i]);
        p.insert(p.end(), {gEval.RefRing[m], gEval.RefPairSum[m], gEval.RefPairState[m], gEval.SlotInputs[m],
                           gEval.SlotTag[m], gEval.SlotS[m], gEval.SlotTime[m]});
    }
    for (int s = 0; s < kInputSpectra; ++s) p.push_back(gEval.SlotFirst[s]);
    return p;
}

class PreparationTest : public ::testing::Test {
protected:
    void SetUp() override { Server(1); }
    void TearDown() override
    {
        // Every table goes, so that the next test starts without any.
        for (bool& threads : DoubleReadoutThreads) threads = false;
        for (StatusData& st : gStatus) st.state = 0;
        gEvalTableMemory = StandardEvalTableMemory();
        FreeEvalBuffers();
        for (int m = 0; m < kMaxModules; ++m) FreeStopBuffers(m);
        UnbindLoggingModules();
        MapPlainSections(nullptr);
        ResetServerState();
    }

    // `devices` modules of model 4 with eight inputs, every input on and histogrammed, 32-bit
    // words, the counts of every input spectrum in memory.
    void Server(int devices)
    {
        ResetServer(devices);
        sections_ = std::make_unique<PlainSections>();
        MapPlainSections(sections_.get());
        for (int s = 0; s < kInputSpectra; ++s) {
            counts_[s].assign(kRange, 0);
            gSections.views[s].countsview = counts_[s].data();
            gSections.MappedChannels[s] = kRange;
        }
        for (int m = 0; m < devices; ++m) {
            gTav[m].sysnum = 1;
            gEval.EventWidth[m] = 4;
            gRun.InputMask[m] = 0x7F;
            gRun.PlanInputMask[m] = 0x7F;
            gRun.LastInputOffset[m] = (kMaxInputs - 1) * devices;
        }
        gDef.nused = gDef.nbase;
        BindLoggingModules(devices);
        LoggingModulesAnswer = 0xFFFF; // the memory is ready at once
        DoubleLog().clear();
    }
    // Derived spectrum s of kind `active` over spectra x and y.
    void Derived(int s, uint32_t active, int x, int y = 0)
    {
        gSetting[s].active = active;
        gSetting[s].range = kRange;
        gSetting[s].param = Base(x) | (Base(y) << 16);
        if (gDef.nused <= s) gDef.nused = s + 1;
    }
    // A scaler spectrum s over the counter fields (selector 0x100) of module A's first input.
    void Scaler(int s)
    {
        Derived(s, KindSca, 0);
        gSetting[s].param = 0x100 | (Base(0) << 16);
        gSetting[s].xdim = 16;
        gSetting[s].scadiv = 1.0;
    }
    std::string Name(int s) const
    {
        const char* line = sections_->texts[s].cmline[kCmlineName];
        return std::string(line, strnlen(line, sizeof sections_->texts[s].cmline[kCmlineName]));
    }
    void SetName(int s, const char* name)
    {
        std::memset(sections_->texts[s].cmline[kCmlineName], 0, sizeof sections_->texts[s].cmline[kCmlineName]);
        std::strcpy(sections_->texts[s].cmline[kCmlineName], name);
    }

    std::unique_ptr<PlainSections> sections_;
    std::vector<uint32_t> counts_[kInputSpectra];
};

// --- Refusal ------------------------------------------------------------------------------------

TEST_F(PreparationTest, AnAbsentRunningOrUnjoinedModuleIsRefusedWithNothingChangedButStopRetry)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        int replay; // PrepareReplayStart's answer
    } cases[] = {
        {"absent", [] { gModuleRecord[0].Absent = 1; }, 0},
        {"first spectrum running", [] { gStatus[0].state = StatusState::Running; }, 2},
        {"reading out after a stop", [] { gStatus[0].state = StatusState::Running | StatusState::ReadingOut; }, 2},
        {"readout threads not yet joined", [] { DoubleReadoutThreads[0] = true; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server(1);
        c.make();
        const uint32_t state = gStatus[0].state;
        gModuleRecord[0].StopRetry = 1;
        gModuleRecord[0].ModuleStopped = 1;
        gEval.FoldOn[0] = kSentinel;
        gEval.TimeMask[0] = kSentinel;
        gEval.RefWaiting[0] = 0;
        gEval.WritePtr[0] = nullptr;
        EXPECT_EQ(PrepareModuleStart(0), 2);
        EXPECT_EQ(gModuleRecord[0].StopRetry, 0u);
        EXPECT_EQ(gModuleRecord[0].ModuleStopped, 1u);
        EXPECT_EQ(gEval.FoldOn[0], kSentinel);
        EXPECT_EQ(gEval.TimeMask[0], kSentinel);
        EXPECT_EQ(gEval.RefWaiting[0], 0u);
        EXPECT_EQ(gEval.WritePtr[0], nullptr);
        EXPECT_EQ(gStatus[0].state, state);
        EXPECT_TRUE(DoubleLog().empty()); // no register, no readout buffer
        // The replay has no absent check and leaves StopRetry alone.
        gModuleRecord[0].StopRetry = 1;
        EXPECT_EQ(PrepareReplayStart(0), c.replay);
        EXPECT_EQ(gModuleRecord[0].StopRetry, 1u);
        EXPECT_EQ(gEval.FoldOn[0] == kSentinel, c.replay == 2);
    }
    // A module beyond those configured is not one to prepare.
    Server(1);
    EXPECT_EQ(PrepareModuleStart(1), 2);
    EXPECT_EQ(PrepareModuleStart(-1), 2);
    EXPECT_EQ(PrepareReplayStart(4), 2);
}

// --- Per-module fields --------------------------------------------------------------------------

TEST_F(PreparationTest, ModuleFieldsFollowTheSettings)
{
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<void()> check;
    } cases[] = {
        {"folding= 0: bit 27 has no effect",
         [] {
             gIni.folding = 0;
             gTav[0].sweepmode = SweepMode::Folded | SweepMode::Interleaved;
         },
         [] {
             EXPECT_EQ(gEval.FoldOn[0], 0u);
             EXPECT_EQ(gEval.Interleaved[0], 0u);
         }},
        {"folding on, bit 28 clear: not interleaved",
         [] {
             gIni.folding = 1;
             gTav[0].sweepmode = SweepMode::Folded | 0xFFF;
             gTav[0].periods = 3;
             gSetting[0].range = 1000;
         },
         [] {
             EXPECT_EQ(gEval.FoldOn[0], 1u);
             EXPECT_EQ(gEval.Interleaved[0], 0u);
             EXPECT_EQ(gEval.FoldLimit[0], 3000);
             EXPECT_EQ(gEval.FoldLimit32[0], 3000u);
         }},
        {"folding, interleaved; limits signed 64-bit and plain 32-bit",
         [] {
             gIni.folding = 2;
             gTav[0].sweepmode = SweepMode::Folded | SweepMode::Interleaved;
             gTav[0].periods = 2;
             gSetting[0].range = 0x90000000u;
         },
         [] {
             EXPECT_EQ(gEval.Interleaved[0], 1u);
             EXPECT_EQ(gEval.FoldLimit[0], int64_t{2} * static_cast<int32_t>(0x90000000u));
             EXPECT_EQ(gEval.FoldLimit32[0], 0x20000000u);
         }},
        {"model 4: reference code 9, 10 with bit 3, 8 with bit 14",
         [] { gTav[0].sweepmode = SweepMode::TimeDiff | SweepMode::RefInput2; },
         [] {
             EXPECT_EQ(gEval.RefCode[0], 10u);
             EXPECT_EQ(gEval.TimeDiffMode[0], 1u);
             EXPECT_EQ(gEval.RefWaiting[0], 1u);
         }},
        {"model 4, bits 3 and 14", [] { gTav[0].sweepmode = SweepMode::RefInput2 | SweepMode::RefStart; },
         [] { EXPECT_EQ(gEval.RefCode[0], 8u); }},
        {"model 4, neither", [] { gTav[0].sweepmode = 0; }, [] { EXPECT_EQ(gEval.RefCode[0], 9u); }},
        {"model 6: 9 with bit 3, bit 14 no matter",
         [] {
             gModuleRecord[0].ModelType = kVeror;
             gTav[0].sweepmode = SweepMode::RefInput2 | SweepMode::RefStart;
         },
         [] { EXPECT_EQ(gEval.RefCode[0], 9u); }},
        {"model 6, bit 14 only",
         [] {
             gModuleRecord[0].ModelType = kVeror;
             gTav[0].sweepmode = SweepMode::RefStart;
         },
         [] { EXPECT_EQ(gEval.RefCode[0], 8u); }},
        {"sequential cycles from bits 1 and 2 only; bit 3 does not spoil them",
         [] { gTav[0].sweepmode = 0xC; }, [] { EXPECT_EQ(gEval.SeqCycles[0], 1u); }},
        {"bits 1 and 2 both set: no sequential cycles", [] { gTav[0].sweepmode = 0x6; },
         [] { EXPECT_EQ(gEval.SeqCycles[0], 0u); }},
        {"first channel 2.7 at speed 4: 2 x 16",
         [] {
             gTav[0].fstchan = 2.7;
             gModule[0].speed = 4;
         },
         [] {
             EXPECT_EQ(gEval.FirstChanOffset64[0], 32u);
             EXPECT_EQ(gEval.FirstChanOffset[0], 32u);
         }},
        {"first channel at speed 7: x 64, the 32-bit copy the low half",
         [] {
             gTav[0].fstchan = 4294967297.5;
             gModule[0].speed = 7;
         },
         [] {
             EXPECT_EQ(gEval.FirstChanOffset64[0], 0x100000001ull * 64);
             EXPECT_EQ(gEval.FirstChanOffset[0], 64u);
         }},
        {"first channel not above 0", [] { gTav[0].fstchan = -3.0; },
         [] { EXPECT_EQ(gEval.FirstChanOffset64[0], 0u); }},
        {"endless: range 1000, shift 0 gives 0x7FFF",
         [] {
             gTav[0].sweepmode = SweepMode::Endless;
             gSetting[0].range = 1000;
             gSetting[0].bitshift = 0;
         },
         [] { EXPECT_EQ(gEval.TimeMask[0], 0x7FFFu); }},
        {"endless: range 1000 << 2, high half of bitshift not a shift",
         [] {
             gTav[0].sweepmode = SweepMode::Endless;
             gSetting[0].range = 1000;
             gSetting[0].bitshift = 0x00070002;
         },
         [] { EXPECT_EQ(gEval.TimeMask[0], (4095u << 5) | 31); }},
        {"endless: range 1 gives K = 1",
         [] {
             gTav[0].sweepmode = SweepMode::Endless;
             gSetting[0].range = 1;
         },
         [] { EXPECT_EQ(gEval.TimeMask[0], 0x3Fu); }},
        {"endless: a shift beyond 64 bits saturates",
         [] {
             gTav[0].sweepmode = SweepMode::Endless;
             gSetting[0].bitshift = 200;
         },
         [] { EXPECT_EQ(gEval.TimeMask[0], 0xFFFFFFFFu); }},
        {"endless with time differences: the format's mask",
         [] {
             gTav[0].sweepmode = SweepMode::Endless | SweepMode::TimeDiff;
             gSetting[0].range = 1000;
             gEval.TimeMask64[0] = 0x1FFFFFFFFFFull;
         },
         [] { EXPECT_EQ(gEval.TimeMask[0], 0xFFFFFFFFu); }},
        {"starts preset from prena bit 4", [] { gTav[0].prena = PresetEnable::Starts; },
         [] { EXPECT_EQ(gEval.StartPresetOn[0], 1u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server(1);
        gEval.TimeMask64[0] = 0x7FFFFFF;
        c.set();
        ASSERT_EQ(PrepareModuleStart(0), 0);
        c.check();
    }
}

TEST_F(PreparationTest, ARunStartsClearedAndTheResultIsTheReadoutBuffers)
{
    for (int buffers : {0, 1}) {
        SCOPED_TRACE(buffers);
        Server(1);
        gTav[0].sweepmode = SweepMode::SeqCycles;
        gModuleRecord[0].ModuleStopped = 1;
        gModuleRecord[0].FinalReadPending = 1;
        gStatus[0].state = 0x10; // waited for a calibration
        gEval.AcceptEvents[0] = 0;
        gEval.PresetStop[0] = 2;
        // The sequential-cycle position belongs to the decoders and the erase.
        gEval.CycleOffset[0] = 8;
        gEval.CycleCount[0] = 2;
        gEval.SequenceCount[0] = 1;
        DoubleCreateBuffersResult[0] = buffers;
        EXPECT_EQ(PrepareModuleStart(0), buffers);
        EXPECT_EQ(gModuleRecord[0].ModuleStopped, 0u);
        EXPECT_EQ(gModuleRecord[0].FinalReadPending, 0u);
        EXPECT_EQ(gStatus[0].state, 0u);
        EXPECT_EQ(gEval.AcceptEvents[0], 1u); // by the counters' set-up
        EXPECT_EQ(gEval.PresetStop[0], 0u);
        EXPECT_EQ(gEval.CycleOffset[0], 8u);
        EXPECT_EQ(gEval.CycleCount[0], 2);
        EXPECT_EQ(gEval.SequenceCount[0], 1);
        EXPECT_EQ(gRun.InSequence[0], 1u);
        // The FIFO reset and the counters are programmed before the buffers are made.
        const int buffersAt = LogIndex("CreateReadoutBuffers 0");
        ASSERT_GT(buffersAt, 0);
        EXPECT_EQ(DoubleLog()[static_cast<size_t>(buffersAt) - 1].rfind("WriteRegister 0 ", 0), 0u);
    }
    // A preset that counts the whole sequential run: no cycle-by-cycle sequence.
    Server(1);
    gTav[0].sweepmode = SweepMode::SeqCycles;
    gRun.PresetScaled[0] = 1;
    ASSERT_EQ(PrepareModuleStart(0), 0);
    EXPECT_EQ(gRun.InSequence[0], 0u);
}

// --- Per-input fields ---------------------------------------------------------------------------

TEST_F(PreparationTest, InputFieldsOfAModuleWithSixInputs)
{
    Server(2);
    const int m = 1;
    auto input = [](int i) { return m + i * 2; };
    const int start = input(5);
    gRun.LastInputOffset[m] = 5 * 2;
    gEval.CycleOffset[m] = 100;
    gEval.WritePtr[input(7)] = counts_[0].data();
    // ROI presets of inputs 1, 3 and 8 (bits 3, 6 and 11), the starts preset.
    gTav[m].prena = (1u << 3) | (1u << 6) | (1u << 11) | PresetEnable::Starts;
    gTav[m].cycles = 2;
    // Thresholds: input 1 falling with the pulse-width bit, input 2 rising, input 3 paired,
    // input 4 rising with the pulse-width bit; inputs 6 and 7 (16-bit words) falling; the start
    // input rising with the pulse-width bit.
    gTav[m].vdac[1] = 0x20000;
    gTav[m].vdac[2] = 0x4000;
    gTav[m].vdac[3] = 0xC000;
    gTav[m].vdac[4] = 0x24000;
    gTav[m].vdac[5] = 0;
    gModuleRecord[m].Thresholds[6] = 0;
    gModuleRecord[m].Thresholds[7] = 0;
    gTav[m].vdac[0] = 0x24000;
    gSetting[input(2)].cftfak = 0x00200080; // width factor 128/256, widest pulse 0x20
    gSetting[input(1)].active = 1 | (1u << 11);
    gSetting[input(3)].bitshift = 0x00120003;
    for (int i = 0; i < kMaxInputs; ++i) {
        gEval.SweepEpoch[input(i)] = 5;
        gEval.LastRawSweep[input(i)] = 5;
        gEval.RefRingBase[input(i)] = 5;
        gEval.Sweep[input(i)] = 77;
        gEval.LeadPending[input(i)] = 1;
    }
    ASSERT_EQ(PrepareModuleStart(m), 0);

    for (int i = 0; i < 7; ++i) EXPECT_EQ(gEval.WritePtr[input(i)], counts_[input(i)].data() + 100) << i;
    EXPECT_EQ(gEval.WritePtr[input(7)], nullptr);
    const uint32_t roi[kMaxInputs] = {1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < kMaxInputs; ++i) {
        EXPECT_EQ(gEval.RoiPresetOn[input(i)], roi[i]) << i;
        EXPECT_EQ(gEval.SweepEpoch[input(i)], 0u);
        EXPECT_EQ(gEval.LastRawSweep[input(i)], 0u);
        EXPECT_EQ(gEval.RefRingBase[input(i)], 0u);
        EXPECT_EQ(gEval.Sweep[input(i)], 77u) << "kept by a start";
    }
    EXPECT_EQ(gEval.StartPresetOn[m], 1u);
    EXPECT_EQ(gEval.BinShift[input(3)], 3u);
    EXPECT_EQ(gEval.SlotMinChannel[input(3)], 0x12u);
    // Edge rules: input, InvertEdge, RefEdge.
    struct Edge {
        int i;
        uint32_t invert;
        uint32_t ref;
    } edges[] = {{0, 0, 0x10}, {1, 1, 0x10}, {2, 1, 0}, {3, 0, 0}, {4, 1, 0}, {6, 1, 0}};
    for (const Edge& e : edges) {
        EXPECT_EQ(gEval.InvertEdge[input(e.i)], e.invert) << e.i;
        EXPECT_EQ(gEval.RefEdge[input(e.i)], e.ref) << e.i;
        EXPECT_EQ(gEval.LeadPending[input(e.i)], 0u);
    }
    // The start channel (input 6 here) takes vdac0's rules, pulse-width bit included.
    EXPECT_EQ(gEval.InvertEdge[start], 0u);
    EXPECT_EQ(gEval.RefEdge[start], 0u);
    EXPECT_EQ(gEval.PairMode[input(2)], 1u);
    EXPECT_DOUBLE_EQ(gEval.PairFactor[input(2)], 1.0 / 1.5);
    EXPECT_EQ(gEval.PairMaxWidth[input(2)], 0x20);
    EXPECT_EQ(gEval.PairMode[input(1)], 0u);
    EXPECT_EQ(gEval.EdgeHalves[input(1)], 1u);
    EXPECT_EQ(gEval.WidthRows[input(1)], 0u);
    EXPECT_EQ(gEval.EdgeHalves[input(0)], 0u);
    // Module A was not touched.
    EXPECT_EQ(gEval.WritePtr[0], nullptr);

    // Inputs 6 and 7 invert always; cycles above 2 give width rows; the replay clears the sweeps.
    gTav[m].cycles = 3;
    ASSERT_EQ(PrepareReplayStart(m), 0);
    EXPECT_EQ(gEval.WidthRows[input(1)], 1u);
    EXPECT_EQ(gEval.EdgeHalves[input(1)], 0u);
    for (int i = 0; i < kMaxInputs; ++i) EXPECT_EQ(gEval.Sweep[input(i)], 0u);
}

TEST_F(PreparationTest, ReplayPreparationArmsTheRealTimeLimitAndNoHardware)
{
    gTav[0].timepreset = 10.0;
    gRun.RealTimeBase[0] = 5.0;
    gEval.AcceptEvents[0] = 0;
    StartStopBusy = 1;
    gModuleRecord[0].StopRetry = 1;
    ASSERT_EQ(PrepareReplayStart(0), 0);
    EXPECT_EQ(RealTimeLimit[0], 15.0);
    EXPECT_EQ(ModulePrepared[0], 1u);
    EXPECT_EQ(StartStopBusy, 0u);
    EXPECT_EQ(gEval.AcceptEvents[0], 1u);
    EXPECT_EQ(gModuleRecord[0].StopRetry, 1u);
    EXPECT_TRUE(DoubleLog().empty()); // no register, no readout buffer
}

// --- Derived spectra, tables and stop buffers ---------------------------------------------------

TEST_F(PreparationTest, DerivedSpectraGetSlotTablesAndBitsWhichGoWithThem)
{
    Derived(8, KindCop, 0);
    Derived(9, KindSum, 1, 2);
    ASSERT_EQ(PrepareModuleStart(0), 0);
    for (int s : {0, 1, 2}) {
        EXPECT_EQ(gEval.SlotBit[s], 1u << s);
        EXPECT_NE(gEval.SlotFirst[s], nullptr);
    }
    EXPECT_EQ(gEval.SlotBit[3], 0u);
    EXPECT_EQ(gEval.SlotFirst[3], nullptr);
    ASSERT_NE(gEval.SlotInputs[0], nullptr);
    ASSERT_NE(gEval.SlotTag[0], nullptr);
    // A table that is kept is cleared by the next preparation.
    gEval.SlotInputs[0][7] = 1;
    gEval.SlotFirst[1][7] = 1;
    gEval.LastSlot[0] = 9;
    const uint32_t* inputs = gEval.SlotInputs[0];
    Derived(9, KindCop, 2);
    ASSERT_EQ(PrepareModuleStart(0), 0);
    EXPECT_EQ(gEval.SlotInputs[0], inputs);
    EXPECT_EQ(gEval.SlotInputs[0][7], 0u);
    EXPECT_EQ(gEval.LastSlot[0], 0);
    EXPECT_EQ(gEval.SlotFirst[1], nullptr); // spectrum 1 takes no part any more
    EXPECT_EQ(gEval.SlotBit[1], 0u);
    // No derived spectra: every slot table and bit goes, the plan is empty.
    gDef.nused = gDef.nbase;
    ASSERT_EQ(PrepareModuleStart(0), 0);
    for (int s = 0; s < kInputSpectra; ++s) {
        EXPECT_EQ(gEval.SlotBit[s], 0u);
        EXPECT_EQ(gEval.SlotFirst[s], nullptr);
    }
    EXPECT_EQ(gEval.SlotInputs[0], nullptr);
    EXPECT_EQ(gEval.SlotTag[0], nullptr);
    EXPECT_EQ(CurrentEvalPlan().StepCount, 0);
}

TEST_F(PreparationTest, OnlySpectraBelowSixteenTakePartInTheSweepSlots)
{
    Server(4);
    gDef.nused = 33;
    Derived(32, KindCop, 17); // spectrum 17: module B, input 5
    Derived(33, KindSweepHistory, 1);
    ASSERT_EQ(PrepareModuleStart(1), 0);
    EXPECT_EQ(gEval.SlotBit[17], 0u);
    EXPECT_EQ(gEval.SlotFirst[17], nullptr);
    EXPECT_EQ(gEval.SwBit[1], 1u << 1);
    EXPECT_EQ(gEval.SwBit[17], 0u);
}

TEST_F(PreparationTest, TofAndScalerTablesAndTheSlotMinimumOfTheTofInput)
{
    struct Case {
        const char* name;
        int model;
        uint32_t sweepmode;
        int cleared; // input whose SlotMinChannel the TOF spectrum clears, -1 none
    } cases[] = {
        {"model 4: input 0", 4, SweepMode::TimeDiff, 0},
        {"model 6, reference code 9: input 1", kVeror, SweepMode::TimeDiff | SweepMode::RefInput2, 1},
        {"model 6, reference code 8: none", kVeror, SweepMode::TimeDiff, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server(1);
        gModuleRecord[0].ModelType = static_cast<uint32_t>(c.model);
        gTav[0].sweepmode = c.sweepmode;
        for (int s = 0; s < 2; ++s) gSetting[s].bitshift = 0x50000;
        Derived(8, KindTof, 0);
        ASSERT_EQ(PrepareModuleStart(0), 0);
        ASSERT_EQ(CurrentEvalPlan().TofList.count, 1);
        EXPECT_NE(gEval.SlotTime[0], nullptr);
        EXPECT_EQ(gEval.SlotS[0], nullptr);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(gEval.SlotMinChannel[i], i == c.cleared ? 0u : 5u) << i;
    }
    // Scaler spectra with a format that carries S fields; the stamps are not cleared when kept.
    Server(1);
    gModuleRecord[0].time_patch = 0x21;
    gScSetting[0].scstamp = 3;
    Scaler(8);
    ASSERT_EQ(PrepareModuleStart(0), 0);
    ASSERT_EQ(CurrentEvalPlan().ScaList.count, 1);
    ASSERT_NE(gEval.SlotS[0], nullptr);
    EXPECT_EQ(gEval.SlotTime[0], nullptr);
    gEval.SlotS[0][3] = 9;
    ASSERT_EQ(PrepareModuleStart(0), 0);
    EXPECT_EQ(gEval.SlotS[0][3], 9u);
}

TEST_F(PreparationTest, StopBuffersForTimeDifferencesOfTheInputsOn)
{
    gTav[0].sweepmode = SweepMode::TimeDiff;
    gRun.InputMask[0] = 0x85; // inputs 1, 3 and the start channel
    ASSERT_EQ(PrepareModuleStart(0), 0);
    ASSERT_NE(gEval.RefRing[0], nullptr);
    for (int i = 0; i < kMaxInputs; ++i) EXPECT_EQ(gEval.StopBuffer[0][i] != nullptr, i == 0 || i == 2 || i == 7) << i;
    EXPECT_EQ(gEval.RefPairSum[0], nullptr);
    // Kept and emptied by the next start; an input switched off keeps its buffer as it is.
    gEval.RefRing[0][4] = 1;
    gEval.RefRingIndex[0] = 4;
    gEval.StopBuffer[0][0][0] = 1;
    gEval.StopCount[0][0] = 1;
    gEval.StopBuffer[0][2][0] = 1;
    gEval.StopCount[0][2] = 1;
    gRun.InputMask[0] = 0x01;
    ASSERT_EQ(PrepareModuleStart(0), 0);
    EXPECT_EQ(gEval.RefRing[0][4], 0u);
    EXPECT_EQ(gEval.RefRingIndex[0], 0u);
    EXPECT_EQ(gEval.StopBuffer[0][0][0], 0u);
    EXPECT_EQ(gEval.StopCount[0][0], 0u);
    EXPECT_EQ(gEval.StopBuffer[0][2][0], 1u);
    EXPECT_EQ(gEval.StopCount[0][2], 1u);
    // A word width that is neither 4 nor 8 bytes gets none.
    FreeStopBuffers(0);
    gEval.EventWidth[0] = 2;
    ASSERT_EQ(PrepareModuleStart(0), 0);
    EXPECT_EQ(gEval.RefRing[0], nullptr);
    // Without time differences they go.
    gEval.EventWidth[0] = 8;
    ASSERT_EQ(PrepareModuleStart(0), 0);
    ASSERT_NE(gEval.RefRing[0], nullptr);
    gTav[0].sweepmode = 0;
    ASSERT_EQ(PrepareModuleStart(0), 0);
    EXPECT_EQ(gEval.RefRing[0], nullptr);
    for (int i = 0; i < kMaxInputs; ++i) EXPECT_EQ(gEval.StopBuffer[0][i], nullptr);
}

TEST_F(PreparationTest, InterleavedPairsGetTheirRingsAndDistances)
{
    struct Case {
        const char* name;
        int model;
        uint32_t param; // the pair's sources
        int32_t dist[4];
    } cases[] = {
        // SlotMinChannel of input i is i x 10 (input 0: 0, raised to 1).
        {"model 4: inputs 1, 3, 5, 7", 4, 0x00020001, {10, 30, 50, 70}},
        {"model 6: inputs 2, 4, 6, 0", kVeror, 0x00030002, {20, 40, 60, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server(1);
        gModuleRecord[0].ModelType = static_cast<uint32_t>(c.model);
        gRun.InputMask[0] = 0xFF;
        for (int s = 0; s < kMaxInputs; ++s) gSetting[s].bitshift = static_cast<uint32_t>(s * 10) << 16;
        Derived(8, KindSum | ActiveBits::NoCompression, 0);
        gSetting[8].param = c.param;
        gEval.RefPairIndex[0] = 3;
        ASSERT_EQ(PrepareModuleStart(0), 0);
        ASSERT_EQ(gEval.IsumPairs[0], 1u);
        ASSERT_NE(gEval.RefPairSum[0], nullptr);
        ASSERT_NE(gEval.RefPairState[0], nullptr);
        EXPECT_NE(gEval.RefRing[0], nullptr); // pairs need the stop buffers too
        EXPECT_EQ(gEval.RefPairIndex[0], 0u);
        EXPECT_EQ(gEval.IsumMaxDist1[0], c.dist[0]);
        EXPECT_EQ(gEval.IsumMaxDist2[0], c.dist[1]);
        EXPECT_EQ(gEval.IsumMaxDist3[0], c.dist[2]);
        EXPECT_EQ(gEval.IsumMaxDist4[0], c.dist[3]);
    }
}

// --- Faults: a failed allocation, a module that decodes -----------------------------------------

TEST_F(PreparationTest, AFailedTableAllocationFailsThePreparationWithNothingLeftAllocated)
{
    // Every table of a start: the slot tables with S stamps and reference times of both modules,
    // first channels, the stop buffers and the pair rings of module A. The slot inputs and tags
    // of both modules exist already (an earlier start): they stay.
    auto setup = [this] {
        Server(2);
        gTav[0].sweepmode = SweepMode::TimeDiff;
        gTav[1].sweepmode = SweepMode::TimeDiff;
        gModuleRecord[0].time_patch = 0x21;
        gModuleRecord[1].time_patch = 0x21;
        gScSetting[0].scstamp = 3;
        gRun.InputMask[0] = 0xFF;
        Derived(16, KindCop, 0);
        Scaler(17);
        Derived(18, KindTof, 2);
        Derived(19, KindSum | ActiveBits::NoCompression, 0);
        gSetting[19].param = 0x00020001; // pair 1 of module A
        gEvalTableMemory = StandardEvalTableMemory();
        FreeEvalBuffers();
        for (int m = 0; m < kMaxModules; ++m) FreeStopBuffers(m);
        ASSERT_EQ(AllocEvalBuffers(), 0); // the empty plan: slot inputs and tags only
        gAllocations = 0;
        gEvalTableMemory = {CountingAllocate};
        DoubleLog().clear();
    };
    setup();
    gFailAt = 0;
    ASSERT_EQ(PrepareModuleStart(0), 0);
    const int total = gAllocations;
    ASSERT_EQ(total, 17); // 2 first channels, 2 x (S, time), ring, 2 pair rings, 8 buffers
    for (int failAt = 1; failAt <= total; ++failAt) {
        SCOPED_TRACE(failAt);
        setup();
        const std::vector<const void*> before = TablePointers();
        gFailAt = failAt;
        EXPECT_EQ(PrepareModuleStart(0), 1);
        EXPECT_EQ(LogCount("ShowWaitInfo no memory 2000"), 1);
        EXPECT_EQ(LogIndex("CreateReadoutBuffers 0"), -1);
        EXPECT_EQ(RegisterCalls(0), 0);
        EXPECT_EQ(TablePointers(), before);
    }
    // The replay's preparation fails the same way.
    setup();
    gFailAt = 3;
    EXPECT_EQ(PrepareReplayStart(0), 1);
    EXPECT_EQ(ModulePrepared[0], 0u);
    EXPECT_EQ(LogCount("ShowWaitInfo no memory 2000"), 1);
}

TEST_F(PreparationTest, APreparationLeavesTheTablesOfAModuleThatDecodes)
{
    // Module A (system 1) runs time differences with derived spectra; module B is system 2.
    Server(2);
    gTav[1].sysnum = 2;
    gTav[0].sweepmode = SweepMode::TimeDiff;
    Derived(16, KindCop, 0);
    Derived(17, KindCop, 1);
    ASSERT_EQ(PrepareModuleStart(0), 0);
    ASSERT_NE(gEval.SlotInputs[0], nullptr);
    ASSERT_NE(gEval.SlotFirst[0], nullptr);
    ASSERT_NE(gEval.SlotFirst[1], nullptr);
    const uint32_t* inputs0 = gEval.SlotInputs[0];
    const uint32_t* first0 = gEval.SlotFirst[0];
    const uint32_t slotBit0 = gEval.SlotBit[0];
    auto decoding = [] {
        gEval.SlotInputs[0][5] = 1;
        gEval.SlotTag[0][5] = 1;
        gEval.SlotFirst[0][5] = 1;
        gEval.LastSlot[0] = 5;
    };
    auto untouched = [&] {
        EXPECT_EQ(gEval.SlotInputs[0], inputs0);
        EXPECT_EQ(gEval.SlotFirst[0], first0);
        EXPECT_EQ(gEval.SlotInputs[0][5], 1u);
        EXPECT_EQ(gEval.SlotTag[0][5], 1u);
        EXPECT_EQ(gEval.SlotFirst[0][5], 1u);
        EXPECT_EQ(gEval.LastSlot[0], 5);
        EXPECT_EQ(gEval.SlotBit[0], slotBit0);
        EXPECT_NE(gEval.RefRing[0], nullptr);
    };
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "readout threads" : "first spectrum running (replay)");
        DoubleReadoutThreads[0] = how == 0;
        gStatus[0].state = how == 0 ? 0 : StatusState::Running;
        decoding();
        // A start of system 2 that still has derived spectra: B's tables cleared, A's left.
        gEval.SlotInputs[1][5] = 1;
        Derived(17, KindCop, 3);
        ASSERT_EQ(PrepareModuleStart(1), 0);
        untouched();
        EXPECT_EQ(gEval.SlotInputs[1][5], 0u);
        EXPECT_NE(gEval.SlotFirst[3], nullptr);
        EXPECT_EQ(gEval.SlotFirst[1], nullptr);
        // One without derived spectra: B's tables go, A's stay.
        const int nused = gDef.nused;
        gDef.nused = gDef.nbase;
        ASSERT_EQ(PrepareModuleStart(1), 0);
        untouched();
        EXPECT_EQ(gEval.SlotInputs[1], nullptr);
        EXPECT_EQ(gEval.SlotFirst[3], nullptr);
        EXPECT_EQ(gEval.SlotBit[3], 0u);
        gDef.nused = nused;
        ASSERT_EQ(PrepareModuleStart(1), 0);
    }
}

// --- The modules of a system --------------------------------------------------------------------

TEST_F(PreparationTest, StartSystemModulesStartsThePreparedModulesOfTheSystem)
{
    struct Case {
        const char* name;
        std::function<void()> set;
        int result;
        std::vector<std::string> calls; // readout calls in order
        uint32_t prepared[3];
        uint32_t triggerWait;
        uint32_t busy = 0;
    } cases[] = {
        {"every module of system 1 started", [] {}, 1,
         {"CreateReadoutBuffers 0", "CreateReadoutBuffers 2", "StartReadoutThreads 0 1", "StartReadoutThreads 2 1"},
         {1, 0, 1}, 4},
        {"module C's threads fail: A counts", [] { DoubleStartThreadsResult[2] = 1; }, 1,
         {"CreateReadoutBuffers 0", "CreateReadoutBuffers 2", "StartReadoutThreads 0 1", "StartReadoutThreads 2 1"},
         {1, 0, 0}, 4},
        {"A's buffers fail, C starts", [] { DoubleCreateBuffersResult[0] = 1; }, 1,
         {"CreateReadoutBuffers 0", "CreateReadoutBuffers 2", "StartReadoutThreads 2 1"}, {0, 0, 1}, 4},
        {"no module prepared: nothing freed, the trigger wait stays",
         [] {
             DoubleCreateBuffersResult[0] = 1;
             gModuleRecord[2].Absent = 1;
         },
         0, {"CreateReadoutBuffers 0"}, {0, 0, 0}, 4, 1},
        {"no thread started: the buffers of the prepared modules freed, no trigger wait",
         [] {
             DoubleStartThreadsResult[0] = 1;
             DoubleStartThreadsResult[2] = 1;
             DoubleCreateBuffersResult[2] = 1;
         },
         0,
         {"CreateReadoutBuffers 0", "CreateReadoutBuffers 2", "StartReadoutThreads 0 1", "FreeReadoutBuffers 0",
          "FreeReadoutBuffers 2"},
         {0, 0, 0}, 0},
        {"a module with threads not yet joined is left alone",
         [] {
             DoubleReadoutThreads[2] = true;
             DoubleStartThreadsResult[0] = 1;
         },
         0, {"CreateReadoutBuffers 0", "StartReadoutThreads 0 1", "FreeReadoutBuffers 0"}, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server(3);
        gTav[1].sysnum = 2;
        TriggerWait = 4;
        StartStopBusy = 1;
        c.set();
        DoubleLog().clear();
        EXPECT_EQ(StartSystemModules(1, 1), c.result);
        std::vector<std::string> calls;
        for (const std::string& line : DoubleLog())
            if (line.find("Readout") != std::string::npos) calls.push_back(line);
        EXPECT_EQ(calls, c.calls);
        for (int m = 0; m < 3; ++m) EXPECT_EQ(ModulePrepared[m], c.prepared[m]) << m;
        EXPECT_EQ(TriggerWait, c.triggerWait);
        EXPECT_EQ(StartStopBusy, c.busy);
    }
}

// --- Input modes and the memory test ------------------------------------------------------------

TEST_F(PreparationTest, ResetInputModeBitsGivesEveryInputTheStartInputsEdge)
{
    for (uint32_t& v : gTav[0].vdac) v = 0xF000C92C;
    gTav[0].vdac[0] = 0xF001092C; // rising start, edge mode 0
    gModuleRecord[0].Thresholds[6] = 0x892C;
    gModuleRecord[0].Thresholds[7] = 0xC92C;
    ResetInputModeBits(0);
    EXPECT_EQ(gTav[0].vdac[0], 0x0001492Cu);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(gTav[0].vdac[i], 0x0000492Cu) << i;
    EXPECT_EQ(gModuleRecord[0].Thresholds[6], 0x492C);
    EXPECT_EQ(gModuleRecord[0].Thresholds[7], 0x492C);
    // A falling start: edge mode 0 everywhere.
    gTav[0].vdac[0] = 0x0000C92C;
    gTav[0].vdac[3] = 0x8000;
    gModuleRecord[0].Thresholds[7] = 0xC000;
    ResetInputModeBits(0);
    EXPECT_EQ(gTav[0].vdac[0], 0x92Cu);
    EXPECT_EQ(gTav[0].vdac[3], 0u);
    EXPECT_EQ(gModuleRecord[0].Thresholds[7], 0);
}

TEST_F(PreparationTest, MemoryTestNamesTheFirstSpectraAndSwitchesInputsOneAndTwoOn)
{
    // Off: a name left by an earlier test is given back.
    SetName(0, "WRONG 1");
    SetName(1, "wrong 0");
    SetupRamTest();
    EXPECT_EQ(Name(0), "A1");
    EXPECT_EQ(Name(1), "A2");
    EXPECT_TRUE(DoubleLog().empty());
    // On (test flags 2, 64-bit words, TEST_MODE=1, a pattern), inputs 1 and 2 switched off.
    auto on = [] {
        gModuleRecord[0].TestFlags = 2;
        gModuleRecord[0].TestPattern = 3;
        gModule[0].TEST_MODE = 1;
        gEval.EventWidth[0] = 8;
    };
    on();
    gTav[0].sweepmode = 0xB080 | (0x3u << 16);
    SetupRamTest();
    EXPECT_EQ(Name(0), "wrong 1");
    EXPECT_EQ(Name(1), "wrong 0");
    EXPECT_EQ(gTav[0].sweepmode, 0xB080u);
    EXPECT_EQ(LogIndex("PostStatusToAll 222 0"), 0);
    EXPECT_EQ(LogCount("PostStatusToAll 162 0"), 1);
    // Any one condition missing: off.
    for (int missing = 0; missing < 4; ++missing) {
        SCOPED_TRACE(missing);
        on();
        if (missing == 0) gModuleRecord[0].TestFlags = 3;
        if (missing == 1) gEval.EventWidth[0] = 4;
        if (missing == 2) gModule[0].TEST_MODE = 0;
        if (missing == 3) gModuleRecord[0].TestPattern = 0;
        SetName(0, "x");
        DoubleLog().clear();
        SetupRamTest();
        EXPECT_EQ(Name(0), "x");
        EXPECT_TRUE(DoubleLog().empty());
    }
}

} // namespace
