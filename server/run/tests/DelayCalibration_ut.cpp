// The hardware input-delay calibration on the simulated module: the scaled result words, the
// bytes of missing inputs, the spread check, and the error and not-ready paths, after which the
// delay registers hold the words the server keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "CalibrationState.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "HardwareFixture.h"
#include "RunFlags.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "SystemRun.h"

namespace {

using Words = DelayWords;

class CalibrationTest : public HardwareTest {
protected:
    void Open(const std::string& extra, int speed, int inputs)
    {
        OpenSimulated("devices=1\nmodel=6\n" + extra);
        gModule[0].speed = speed;
        gModule[0].tofnum = inputs;
        gSetting[0].range = 4096;
        gSetting[0].roimax = 300;
        gTav[0].sweepmode = SweepMode::Res100ps | 0x4;
        gTav[0].fstchan = 3;
        gTav[0].prena = PresetEnable::Sweeps;
        ModuleRecord& rec = gModuleRecord[0];
        rec.CalibRequest = 1;
        for (int i = 0; i < 4; ++i) rec.CalReg[i] = static_cast<uint16_t>(0x1111 * (i + 1));
        CalibBusy = 1;
        gStatus[0].state = StatusState::Calibrating;
        Mark();
        DoubleLog().clear();
    }
    std::vector<std::string> Messages() const { return Logged("ShowWaitInfo "); }
    void ExpectEndState()
    {
        EXPECT_EQ(gModuleRecord[0].CalibRequest, 0u);
        EXPECT_EQ(CalibBusy, 0u);
        EXPECT_EQ(HwCalibRunning, 0u);
        EXPECT_EQ(gStatus[0].state, 0u);
        // The settings are back; the saved registers restored.
        EXPECT_EQ(gTav[0].sweepmode, SweepMode::Res100ps | 0x4);
        EXPECT_EQ(gTav[0].fstchan, 3.0);
        EXPECT_EQ(gTav[0].prena, PresetEnable::Sweeps);
        EXPECT_EQ(gSetting[0].roimax, 300);
    }
};

const std::string kFailed = "Calibration of input Delays failed!\n 3000";

} // namespace

TEST_F(CalibrationTest, ResultWordsAreScaledByTheSpeedCode)
{
    const struct {
        int speed;
        Words words;
    } cases[] = {{6, {0x0302, 0x0101, 0x0101, 0x0101}}, {5, {0x0604, 0x0202, 0x0202, 0x0202}}, {7, {0x0302, 0x0101, 0x0101, 0x0101}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        Open("calresult=0x0302,0x0101,0x0101,0x0101\n", c.speed, 8);
        EXPECT_EQ(CalibrateDelays(0), DelayCalibDone);
        EXPECT_EQ(KeptDelayWords(0), c.words);
        EXPECT_EQ(WrittenDelayWords(0), c.words);
        EXPECT_TRUE(Messages().empty());
        // The calibration ran with its own window and the module's inputs.
        const auto taps = Values(0, 0x40);
        EXPECT_EQ(taps.front(), static_cast<uint16_t>(0x1E1E << (6 - std::min(c.speed, 6))));
        ExpectEndState();
    }
}

TEST_F(CalibrationTest, MissingInputsAndTheSpread)
{
    // Three inputs: the bytes of STOP3 to STOP7 are cleared.
    Open("calresult=0x0101,0x0101,0x0101,0x0101\n", 6, 3);
    CalibrateDelays(0);
    EXPECT_EQ(KeptDelayWords(0), (Words{0x0101, 0x0001, 0, 0}));
    // Four inputs and the bytes 5, -3, 13: the third is looked at and fails the calibration.
    Open("calresult=0x0500,0x0DFD,0x7F7F,0x7F7F\n", 6, 4);
    EXPECT_EQ(CalibrateDelays(0), DelayCalibFailed) << "no delays taken";
    EXPECT_EQ(Messages(), std::vector<std::string>{kFailed});
    EXPECT_EQ(KeptDelayWords(0), (Words{0, 0, 0, 0}));
    EXPECT_EQ(WrittenDelayWords(0), (Words{0, 0, 0, 0}));
    ExpectEndState();
    // Bytes beyond the inputs are not checked.
    Open("calresult=0x0500,0x7FFD,0x7F7F,0x7F7F\n", 6, 3);
    EXPECT_EQ(CalibrateDelays(0), DelayCalibDone);
    EXPECT_TRUE(Messages().empty());
}

// An error or no done bit: the kept words stay and go back into the delay registers, which the
// calibration had preset.
TEST_F(CalibrationTest, ErrorAndNotReadyKeepTheWordsInTheRegisters)
{
    const struct {
        const char* outcome;
        std::string message;
    } cases[] = {{"error", kFailed}, {"never", "Calibration of input Delays not ready!\n 3000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outcome);
        Open(std::string("caloutcome=") + c.outcome + "\n", 6, 8);
        const Words before = KeptDelayWords(0);
        EXPECT_EQ(CalibrateDelays(0), DelayCalibFailed);
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(KeptDelayWords(0), before);
        EXPECT_EQ(WrittenDelayWords(0), before);
        const auto control = Values(0, 0x30);
        EXPECT_NE(std::find(control.begin(), control.end(), 16), control.end()) << "the calibration aborted";
        ExpectEndState();
    }
}

// No calibration begins for an absent module, while one runs, or while the module measures or
// reads out (it would be reprogrammed under its run): nothing is written and 0 says so.
TEST_F(CalibrationTest, AnAbsentModuleARunningCalibrationOrARunBeginNone)
{
    Open("", 6, 8);
    HwCalibRunning = 1;
    EXPECT_EQ(CalibrateDelays(0), 0);
    EXPECT_TRUE(Writes(0).empty());
    HwCalibRunning = 0;
    for (const uint32_t state : {StatusState::Running, StatusState::Running | StatusState::ReadingOut}) {
        gStatus[0].state = state;
        EXPECT_EQ(CalibrateDelays(0), 0);
        EXPECT_TRUE(Writes(0).empty());
        EXPECT_EQ(gStatus[0].state, state);
    }
    gStatus[0].state = 0;
    gModuleRecord[0].Absent = 1;
    EXPECT_EQ(CalibrateDelays(0), 0);
    EXPECT_EQ(gModuleRecord[0].CalibRequest, 0u);
    EXPECT_TRUE(Writes(0).empty());
    EXPECT_EQ(CalibrateDelays(7), 0);
}

// The calibration lays module A's spectra out for its own range and back: a spectrum whose
// section that makes anew has lost its counts, and loses its run's statistics with them as an
// erase does; the clients are told to attach to the new sections (139) and to read the status
// (162). A module whose range is the calibration's keeps its spectra, counts and statistics.
TEST_F(CalibrationTest, SpectraThatLoseTheirCountsArePublishedEmptyAndTheClientsAreTold)
{
    constexpr int kInputs = 8;
    const struct {
        uint32_t range;
        bool cleared;
    } cases[] = {{4096, true}, {2048, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        Open("calresult=0x0101,0x0101,0x0101,0x0101\n", 6, kInputs);
        gDef.nbase = gDef.nused = kInputs;
        gTav[0].sweepmode = SweepMode::Res100ps; // no cycles: one block a spectrum
        for (int s = 0; s < kInputs; ++s) {
            gSetting[s].active = gDef.activewords[s] = 1; // system 1, as the system definition has it
            gSetting[s].range = c.range;
        }
        ASSERT_EQ(AllocSpectra(), 0);
        for (int s = 0; s < kInputs; ++s) {
            ASSERT_NE(SpecCounts(s), nullptr);
            SpecCounts(s)[100] = 2000;
            gStatus[s].totalsum = gStatus[s].roisum = 2000;
            gStatus[s].maxval = 2000;
        }
        gStatus[0].sweeps = gStatus[0].starts = 500;
        gStatus[0].realtime = 3.5;
        gStatus[0].state = 0;
        gSections.LayoutChanged = 0; // the clients attached to this layout
        DoubleLog().clear();
        EXPECT_EQ(CalibrateDelays(0), DelayCalibDone);
        const double kept = c.cleared ? 0 : 2000;
        for (int s = 0; s < kInputs; ++s) {
            SCOPED_TRACE(s);
            ASSERT_NE(SpecCounts(s), nullptr);
            EXPECT_EQ(SpecCounts(s)[100], static_cast<uint32_t>(kept));
            EXPECT_EQ(gStatus[s].totalsum, kept);
            EXPECT_EQ(gStatus[s].roisum, kept);
        }
        EXPECT_EQ(gStatus[0].sweeps, c.cleared ? 0 : 500);
        EXPECT_EQ(gStatus[0].realtime, c.cleared ? 0 : 3.5);
        const std::vector<std::string> told = Logged("PostStatusToAll ");
        EXPECT_EQ(std::count(told.begin(), told.end(), "139 0"), c.cleared ? 1 : 0);
        EXPECT_EQ(std::count(told.begin(), told.end(), "162 0"), 1);
        for (int s = 0; s < kInputs; ++s) FreeSpectrumMemory(s);
    }
}
