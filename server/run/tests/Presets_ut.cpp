// The presets of a start or continue: what remains of each, and the questions asked before a
// reached preset runs again (or skipped where the run goes on by itself).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "HardwareFixture.h"
#include "Interpreter.h"
#include "RunControl.h"
#include "Settings.h"
#include "ShellState.h"
#include "SystemRun.h"

namespace {

constexpr int kYes = 6, kNo = 7;
const std::string kSweepQuestion = "Sweep Preset reached! \nNew measurement without clear?";

class PresetTest : public HardwareTest {
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        gIni.devices = 2;
        for (int m = 0; m < kMaxModules; ++m) {
            gRun.PresetScaled[m] = 0;
            gRun.SweepBase[m] = 0;
            gRun.StartsLimit[m] = 0;
            gRun.RealTimeBase[m] = 0;
            gRun.InputMask[m] = 0;
            gRun.LastInputOffset[m] = 0;
            gRun.InSequence[m] = 0;
        }
        for (double& b : gRun.RoiPresetBase) b = 0;
        gShell.CommandHooks = CommandHooks{};
        gShell.AutomationState = 0;
        for (TAVSetting& t : gTav) {
            t.cycles = 1;
            t.sequences = 1;
        }
    }
    std::vector<std::string> Asked() const { return Boxes(); }
};

} // namespace

TEST_F(PresetTest, SweepPresetRemainsOrIsAskedFor)
{
    TAVSetting& tav = gTav[1];
    tav.prena = PresetEnable::Sweeps;
    tav.swpreset = 1000;
    // A new start after an erase: the whole preset, no question.
    EXPECT_EQ(CheckPresetsOnContinue(1), 0);
    EXPECT_EQ(gModuleRecord[1].HwSweepPreset, 1000u);
    EXPECT_EQ(gRun.SweepBase[1], 0.0);
    EXPECT_TRUE(Asked().empty());
    // 400 counted: 600 remain.
    gStatus[1].sweeps = 400.7;
    EXPECT_EQ(CheckPresetsOnContinue(1), 0);
    EXPECT_EQ(gModuleRecord[1].HwSweepPreset, 600u);
    EXPECT_EQ(gRun.SweepBase[1], 400.0);
    // 1000 counted: asked; Yes runs one whole preset more, No ends the start.
    gStatus[1].sweeps = 1000;
    DoubleMessageBoxAnswer = kYes;
    EXPECT_EQ(CheckPresetsOnContinue(1), 0);
    EXPECT_EQ(Asked(), std::vector<std::string>{kSweepQuestion});
    EXPECT_EQ(gModuleRecord[1].HwSweepPreset, 1000u);
    EXPECT_EQ(gRun.SweepBase[1], 1000.0);
    DoubleMessageBoxAnswer = kNo;
    EXPECT_EQ(CheckPresetsOnContinue(1), 1);
}

TEST_F(PresetTest, SequentialCyclesScaleThePresetUnlessACycleCommandIsSet)
{
    TAVSetting& tav = gTav[0];
    tav.sweepmode = 4;
    tav.cycles = 3;
    tav.sequences = 2;
    tav.prena = PresetEnable::Sweeps;
    tav.swpreset = 10;
    CheckPresetsOnContinue(0);
    EXPECT_EQ(gModuleRecord[0].HwSweepPreset, 60u);
    EXPECT_EQ(gRun.PresetScaled[0], 1u);
    gShell.CommandHooks.oncycle.on = 1;
    CheckPresetsOnContinue(0);
    EXPECT_EQ(gModuleRecord[0].HwSweepPreset, 10u);
    EXPECT_EQ(gRun.PresetScaled[0], 0u);
    // Settings of any value: counts from 0 to 2^48 - 1.
    gShell.CommandHooks.oncycle.on = 0;
    tav.cycles = 2000000000;
    tav.sequences = 2000000000;
    CheckPresetsOnContinue(0);
    EXPECT_EQ(gModuleRecord[0].HwSweepPreset, (1ull << 48) - 1);
    DoubleMessageBoxAnswer = kYes; // a preset of 0 is reached at once
    for (double bad : {-5.0, std::nan("")}) {
        tav.swpreset = bad;
        tav.cycles = tav.sequences = 1;
        gStatus[0].sweeps = 0;
        DoubleLog().clear();
        CheckPresetsOnContinue(0);
        EXPECT_EQ(gModuleRecord[0].HwSweepPreset, 0u) << bad;
    }
}

TEST_F(PresetTest, StartsPresetLimit)
{
    TAVSetting& tav = gTav[0];
    tav.prena = PresetEnable::Starts;
    tav.swpreset = 40;
    gStatus[0].starts = 10;
    CheckPresetsOnContinue(0);
    EXPECT_EQ(gRun.StartsLimit[0].load(), 40.0);
    EXPECT_TRUE(Asked().empty());
    gStatus[0].starts = 50;
    DoubleMessageBoxAnswer = kYes;
    CheckPresetsOnContinue(0);
    EXPECT_EQ(gRun.StartsLimit[0].load(), 90.0);
    EXPECT_EQ(Asked(), std::vector<std::string>{"Starts Preset reached! \nNew measurement without clear?"});
    tav.sweepmode = 4;
    tav.cycles = 5;
    gStatus[0].starts = 0;
    CheckPresetsOnContinue(0);
    EXPECT_EQ(gRun.StartsLimit[0].load(), 200.0);
    EXPECT_EQ(gRun.PresetScaled[0], 1u);
}

// The questions are skipped while a command file runs, an end-of-run line is set, a sequence
// runs on, or with "nomessages=": the start goes on as after Yes.
TEST_F(PresetTest, TheQuestionIsSkippedWhereTheRunGoesOnByItself)
{
    gTav[0].prena = PresetEnable::Sweeps;
    gTav[0].swpreset = 10;
    gStatus[0].sweeps = 10;
    DoubleMessageBoxAnswer = kNo;
    const std::vector<std::function<void(bool)>> skips = {
        [](bool on) { gShell.AutomationState = on ? AutomationBits::CmdFileActive : 0; },
        [](bool on) { gShell.CommandHooks.onstop.on = on; },
        [](bool on) { gRun.InSequence[0] = on; },
        [](bool on) { gIni.nomessages = on; },
    };
    for (size_t i = 0; i < skips.size(); ++i) {
        SCOPED_TRACE(i);
        skips[i](true);
        DoubleLog().clear();
        EXPECT_EQ(CheckPresetsOnContinue(0), 0);
        EXPECT_TRUE(Asked().empty());
        EXPECT_EQ(gModuleRecord[0].HwSweepPreset, 10u);
        skips[i](false);
    }
    EXPECT_EQ(CheckPresetsOnContinue(0), 1);
    EXPECT_EQ(Logged("MainWindowToFront").size(), 1u);
}

TEST_F(PresetTest, RoiAndRealTimePresets)
{
    TAVSetting& tav = gTav[1];
    DoubleMessageBoxAnswer = kYes;
    // Input 2 of module B is spectrum 3 (two modules); its preset bit 5, input mask bit 1.
    tav.prena = 1u << 5;
    gRun.InputMask[1] = 1u << 1;
    gSetting[3].evpreset = 100;
    gStatus[3].roisum = 150;
    gRun.RoiPresetBase[3] = 40;
    CheckPresetsOnContinue(1);
    EXPECT_EQ(Asked(), std::vector<std::string>{"ROI2 Preset reached! \nNew measurement without clear?"});
    EXPECT_EQ(gRun.RoiPresetBase[3], 150.0);
    DoubleLog().clear();
    CheckPresetsOnContinue(1);
    EXPECT_TRUE(Asked().empty()) << "not reached again since the base moved";
    // The start channel: spectrum m + LastInputOffset.
    tav.prena = 1u << 11;
    gRun.InputMask[1] = 1u << 7;
    gRun.LastInputOffset[1] = 14;
    gStatus[15].roisum = 1;
    CheckPresetsOnContinue(1);
    EXPECT_EQ(Asked().back(), "ROI Preset in Start channel reached! \nNew measurement without clear?");

    // Real time: no inputs switch the preset off; otherwise the published real time counts.
    DoubleLog().clear();
    tav.prena = PresetEnable::RealTime;
    gRun.InputMask[1] = 0;
    EXPECT_EQ(CheckPresetsOnContinue(1), 0);
    EXPECT_EQ(tav.prena, 0u);
    tav.prena = PresetEnable::RealTime;
    gRun.InputMask[1] = 1;
    tav.timepreset = 60;
    values[1][SpectrumValue::realtime] = 61;
    CheckPresetsOnContinue(1);
    EXPECT_EQ(Asked(), std::vector<std::string>{"Realtime Preset reached! \nNew measurement without clear?"});
    EXPECT_EQ(gRun.RealTimeBase[1], 61.0);
}
