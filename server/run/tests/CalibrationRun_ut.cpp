// The input-delay calibration by a measurement on a simulated module, the run of system 2
// played by the test (the main window's Start and Halt are logged): the delay bytes of the
// peaks by speed code and model, the words stored and written, every setting restored, and the
// failure of a measurement whose spectra hold no pulses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "CalibrationState.h"
#include "Doubles.h"
#include "Operations.h"
#include "Hardware.h"
#include "HardwareFixture.h"
#include "RunFlags.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "SystemRun.h"

namespace {

using Words = DelayWords;

// Where each input's pulses peak during the played run (channel 10 + skew); none: no counts.
std::vector<int> gPeaks;

class CalibrationRunTest : public HardwareTest {
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        gPeaks.clear();
        // The pause after the posted Start: the run of system 2 measures the pulses.
        ShowWaitInfoHook = [](int ms, const char* text) {
            if (ms != 1000 || text) return;
            for (size_t j = 0; j < gPeaks.size(); ++j) {
                uint32_t* counts = SpecCounts(static_cast<int>(j));
                ASSERT_NE(counts, nullptr);
                ASSERT_GE(gSections.MappedChannels[j], 128u);
                counts[gPeaks[j]] = 42;
                counts[gPeaks[j] + 3] = 5;
            }
        };
    }
    void TearDown() override
    {
        ShowWaitInfoHook = nullptr;
        FreeSpectra();
        HardwareTest::TearDown();
    }
    void FreeSpectra()
    {
        for (int s = 0; s < kMaxSpectra; ++s) FreeSpectrumMemory(s);
    }
    void Open(int model, int speed, int inputs)
    {
        OpenSimulated("devices=1\nmodel=" + std::to_string(model) + "\n");
        ModuleRecord& rec = gModuleRecord[0];
        rec.ModelType = static_cast<uint32_t>(model);
        gModule[0].speed = speed;
        gModule[0].tofnum = inputs;
        gDef.nbase = inputs;
        gDef.nused = inputs;
        gDef.sysdef = 0;
        for (int s = 0; s < inputs; ++s) {
            gSetting[s].active = 1;
            // The bin width of every input, and a high half (threshold or pair distance) of
            // each input's own.
            gSetting[s].bitshift = 3u | static_cast<uint32_t>(s) << 16;
        }
        gSetting[0].range = 4096;
        gTav[0].sweepmode = SweepMode::Res100ps;
        gTav[0].prena = PresetEnable::Sweeps;
        gTav[0].fstchan = 3;
        gTav[0].vdac[2] = 0xC123;
        gTav[0].sysnum = 1;
        gDat.savedata = 3;
        rec.Thresholds[7] = 0x8111;
        rec.CalibRequest = 1;
        rec.Ctrl0Copy = 1;
        for (int i = 0; i < 4; ++i) rec.CalReg[i] = static_cast<uint16_t>(0x1111 * (i + 1));
        rec.SavedDelaySets = 0;
        CalibBusy = 1;
        Mark();
        DoubleLog().clear();
    }
    void ExpectRestoredAndEnded()
    {
        EXPECT_EQ(gTav[0].sweepmode, SweepMode::Res100ps);
        EXPECT_EQ(gTav[0].prena, PresetEnable::Sweeps);
        EXPECT_EQ(gTav[0].fstchan, 3.0);
        EXPECT_EQ(gTav[0].vdac[2], 0xC123u);
        EXPECT_EQ(gModuleRecord[0].Thresholds[7], 0x8111);
        EXPECT_EQ(gTav[0].sysnum, 1);
        EXPECT_EQ(gDef.sysdef, 0u);
        EXPECT_EQ(gDat.savedata, 3u);
        EXPECT_EQ(gSetting[0].range, 4096u);
        for (int s = 0; s < gModule[0].tofnum; ++s)
            EXPECT_EQ(gSetting[s].bitshift, 3u | static_cast<uint32_t>(s) << 16) << s;
        EXPECT_EQ(gModuleRecord[0].CalibRequest, 0u);
        EXPECT_EQ(CalibBusy.load(), 0u);
        EXPECT_EQ(MeasureCalibRunning.load(), 0u);
        // The run of system 2 started and halted as parts of the calibration, and the system of
        // the module (1) erased at the end.
        EXPECT_TRUE(Logged("PostMainCommand").empty());
        EXPECT_EQ(Logged("SendMainCommand"), (std::vector<std::string>{" 1114 0", " 1115 0", " 154 65536"}));
        EXPECT_EQ(Logged("ExecCmd "), (std::vector<std::string>{"CLOSEALL 0", "OPENALL 0"}));
    }
};

} // namespace

TEST(DelayBytes, PeaksGiveBytesScaledBySpeedAndPackedByModel)
{
    const struct {
        int peak, shift, reported;
        uint8_t byte;
    } peaks[] = {{10, 0, 0, 0}, {12, 0, -2, 0xFE}, {7, 0, 3, 3}, {12, 1, -4, 0xFC}, {0, 3, 80, 80}, {127, 0, -117, 0x8B}};
    for (const auto& c : peaks) {
        SCOPED_TRACE(c.peak);
        int r = 0;
        EXPECT_EQ(DelayByteOfPeak(c.peak, c.shift, &r), c.byte);
        EXPECT_EQ(r, c.reported);
    }
    const uint8_t bytes[8] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
    const struct {
        int model;
        Words words;
    } models[] = {{6, {0x2100, 0x4332, 0x6554, 0x8776}}, {4, {0x1000, 0x3221, 0x5443, 0x7665}}, {5, {0x1000, 0x3221, 0x5443, 0x7665}}};
    for (const auto& c : models) {
        SCOPED_TRACE(c.model);
        Words w{};
        PackDelayBytes(c.model, bytes, w.data());
        EXPECT_EQ(w, c.words);
    }
}

TEST_F(CalibrationRunTest, ThePeaksOfTheMeasurementBecomeTheDelayWords)
{
    // Model 6, eight inputs, speed code 6: STOP1 is the reference, the bytes start with STOP2.
    Open(6, 6, 8);
    gPeaks = {10, 12, 10, 8, 11, 10, 9, 13};
    EXPECT_EQ(CalibrateDelaysByRun(0), 0);
    const Words words{0xFE00, 0x0200, 0x00FF, 0xFD01};
    EXPECT_EQ(KeptDelayWords(0), words);
    EXPECT_EQ(WrittenDelayWords(0), words);
    EXPECT_EQ(gModuleRecord[0].SavedDelaySets, 1u);
    // The preset taps came first; control 0 has bit 6 from its copy, not from the board id.
    EXPECT_EQ(Values(0, 0x40).front(), 0x0A0A);
    EXPECT_EQ(Values(0, 0x00).back(), 0x41);
    EXPECT_EQ(gModuleRecord[0].Ctrl0Copy, 0x41);
    const std::vector<std::string> shown = Logged("ShowWaitInfo Result:");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "\n-2 0 2 -1 0 1 -3  3000");
    ExpectRestoredAndEnded();
}

TEST_F(CalibrationRunTest, TheEightyPicosecondSetOfATwoResolutionModuleAndTheScale)
{
    // Model 4 at 80 ps, speed code 5: the 80 ps words, scaled by 2; the last input is the start.
    Open(4, 5, 4);
    gModuleRecord[0].Can80ps = 1;
    gTav[0].sweepmode = 0;
    gPeaks = {12, 9, 10, 30};
    CalibrateDelaysByRun(0);
    const ModuleRecord& rec = gModuleRecord[0];
    EXPECT_EQ((Words{rec.Cal80Reg[0], rec.Cal80Reg[1], rec.Cal80Reg[2], rec.Cal80Reg[3]}), (Words{0xFC00, 0x0002, 0x00D8, 0}));
    EXPECT_EQ(rec.SavedDelaySets, 2u);
    EXPECT_EQ(KeptDelayWords(0), (Words{0x1111, 0x2222, 0x3333, 0x4444}));
    EXPECT_EQ(Logged("ShowWaitInfo Result:"), (std::vector<std::string>{"\n-4 2 0  3000"}));
}

TEST_F(CalibrationRunTest, AMeasurementWithoutPulsesKeepsTheFormerWords)
{
    // The module generated nothing (or the Start did not run): every peak would be channel 0.
    Open(6, 6, 8);
    const Words before = KeptDelayWords(0);
    CalibrateDelaysByRun(0);
    EXPECT_EQ(Logged("ShowWaitInfo Calibration of input Delays failed!"), (std::vector<std::string>{"\n 3000"}));
    EXPECT_TRUE(Logged("ShowWaitInfo Result:").empty());
    EXPECT_EQ(KeptDelayWords(0), before);
    EXPECT_EQ(WrittenDelayWords(0), before);
    EXPECT_EQ(gModuleRecord[0].SavedDelaySets, 0u);
    EXPECT_EQ(gModuleRecord[0].Ctrl0Copy, 1);
    ExpectRestoredAndEnded();
    // One input without its pulses fails the whole measurement.
    FreeSpectra();
    Open(6, 6, 8);
    gPeaks = {10, 10, 10, 10, 10, 10, 10, 10};
    ShowWaitInfoHook = [](int ms, const char* text) {
        if (ms != 1000 || text) return;
        for (int j = 0; j < 8; ++j)
            if (j != 5) SpecCounts(j)[10] = 42;
        SpecCounts(5)[10] = 9;
    };
    CalibrateDelaysByRun(0);
    EXPECT_EQ(KeptDelayWords(0), before);
}

TEST_F(CalibrationRunTest, TheEditFlagAsksTheUserAndARunningOrAbsentModuleIsLeft)
{
    Open(6, 6, 3);
    gModuleRecord[0].CalibByUser = 1;
    gPeaks = {10, 12, 10};
    DoubleMessageBoxAnswer = 6;
    CalibrateDelaysByRun(0);
    EXPECT_EQ(Logged("EditCalRegs"), (std::vector<std::string>{" 0 Result:\n-2 0 "}));
    EXPECT_EQ(gModuleRecord[0].CalibByUser, 0u);
    EXPECT_EQ(KeptDelayWords(0), (Words{0xFE00, 0, 0, 0}));

    FreeSpectra();
    Open(6, 6, 3);
    gModuleRecord[0].CalibRequest = 2;
    EXPECT_EQ(CalibrateDelaysByRun(0), 0);
    EXPECT_TRUE(Writes(0).empty());
    gModuleRecord[0].CalibRequest = 1;
    gModuleRecord[0].Absent = 1;
    EXPECT_EQ(CalibrateDelaysByRun(0), 0);
    EXPECT_EQ(gModuleRecord[0].CalibRequest, 0u);
    EXPECT_TRUE(Writes(0).empty());
}

// Whatever arrives while the calibration runs (at its message, in the pause of its run, at its
// result) waits, and runs when the calibration has ended, with the user's settings and layout:
// the calibration's settings are never seen by another operation.
TEST_F(CalibrationRunTest, WhatArrivesMeanwhileRunsAfterItWithTheUsersSettings)
{
    struct Seen {
        std::string when;
        bool ran = false, calibrating = false;
        uint32_t sweepmode = 0, range = 0, savedata = 0, sysdef = 0, channels = 0;
        int sysnum = 0;
    };
    static std::vector<Seen> seen;
    seen.clear();
    ResetOperations();
    Open(6, 6, 3);
    gPeaks = {10, 12, 10};
    ShowWaitInfoHook = [](int ms, const char* text) {
        if (ms == 1000 && !text)
            for (size_t j = 0; j < gPeaks.size(); ++j) SpecCounts(static_cast<int>(j))[gPeaks[j]] = 42;
        EXPECT_TRUE(OperationGateClosed()) << (text ? text : "pause");
        const size_t n = seen.size();
        seen.push_back({text ? text : "pause " + std::to_string(ms)});
        RunOrQueueOperation([n] {
            Seen& s = seen[n];
            s.ran = true;
            s.calibrating = MeasureCalibRunning.load() != 0 || CalibrationHoldsGate != 0;
            s.sweepmode = gTav[0].sweepmode;
            s.range = gSetting[0].range;
            s.savedata = gDat.savedata;
            s.sysdef = gDef.sysdef;
            s.sysnum = gTav[0].sysnum;
            s.channels = static_cast<uint32_t>(gSections.MappedChannels[0]);
        });
        EXPECT_FALSE(seen[n].ran) << "ran inside the calibration";
    };
    CalibrateDelaysByRun(0);
    EXPECT_EQ(QueuedOperations(), 0u);
    ASSERT_GE(seen.size(), 3u); // the message, the run's pause, the result
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.when);
        EXPECT_TRUE(s.ran);
        EXPECT_FALSE(s.calibrating);
        EXPECT_EQ(s.sweepmode, SweepMode::Res100ps);
        EXPECT_EQ(s.range, 4096u);
        EXPECT_EQ(s.savedata, 3u);
        EXPECT_EQ(s.sysdef, 0u);
        EXPECT_EQ(s.sysnum, 1);
        EXPECT_EQ(s.channels, 4096u); // the user's layout
    }
    ExpectRestoredAndEnded();
    ResetOperations();
}
