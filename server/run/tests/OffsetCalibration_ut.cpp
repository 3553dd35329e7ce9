// The threshold-offset calibration, stage by stage, against a display program played by a
// GetSVal of the test and the logged control files: the peak offsets, the corrections of the
// offsets, the questions, the EEPROM, and the stages that wait or give up.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "CalibrationState.h"
#include "DataLib.h"
#include "Doubles.h"
#include "Hardware.h"
#include "HardwareFixture.h"
#include "RunClock.h"
#include "Settings.h"
#include "ShellState.h"
#include "SystemRun.h"

namespace {

// The display program's spectra: the channel count answered, the values (missing ones 0).
struct Displayed {
    int count = 0;
    std::map<int, int> values;
};
std::map<int, Displayed> gShown;
int gCalls;
int64_t gClockMs;
int64_t TestClock() { return gClockMs; }

int TestGetSVal(int n, int channel)
{
    ++gCalls;
    const auto it = gShown.find(n);
    if (it == gShown.end()) return 0;
    if (channel == -1) return it->second.count;
    const auto v = it->second.values.find(channel);
    return v == it->second.values.end() ? 0 : v->second;
}

// A spectrum of 64 channels whose single peak lies `offset` channels from the middle.
Displayed Peak(int offset)
{
    Displayed s;
    s.count = 64;
    s.values[32 + offset] = 100;
    s.values[32 + offset + 1] = 40;
    return s;
}

class OffsetCalibrationTest : public HardwareTest {
protected:
    void SetUp() override
    {
        HardwareTest::SetUp();
        gShown.clear();
        gCalls = 0;
        gRovud.GetSVal = TestGetSVal;
        DoubleFrameExists = true;
        gIni.updaterate = 200;
        gShell.TimerJobTicks = 50;
        gClockMs = 5000;
        SetRunClock(TestClock);
    }
    void TearDown() override
    {
        gRovud.GetSVal = nullptr;
        DoubleFrameExists = false;
        SetRunClock(nullptr);
        HardwareTest::TearDown();
    }
    void Open(int model, int inputs)
    {
        OpenSimulated("devices=1\nmodel=" + std::to_string(model) + "\n");
        gModuleRecord[0].ModelType = static_cast<uint32_t>(model);
        gModule[0].tofnum = inputs;
        for (int i = 0; i < 8; ++i) gModuleRecord[0].DacOffsets[i] = static_cast<int16_t>(10 * i);
        gModuleRecord[0].CalibRequest = 4;
        OffsetStage = 0;
        DoubleLog().clear();
    }
    uint32_t Request() const { return gModuleRecord[0].CalibRequest; }
    std::vector<int> Offsets() const
    {
        const int16_t* o = gModuleRecord[0].DacOffsets;
        return {o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7]};
    }
};

} // namespace

TEST_F(OffsetCalibrationTest, ThePeakOffsetOfADisplayedSpectrum)
{
    Displayed tie;
    tie.count = 10;
    tie.values = {{3, 7}, {6, 7}, {8, 2}};
    Displayed odd;
    odd.count = 9;
    odd.values = {{0, 1}, {8, 5}};
    const struct {
        const char* name;
        Displayed shown;
        int offset;
        int maxCalls;
    } cases[] = {
        {"empty", Displayed{}, 0, 1},
        {"all zero", Displayed{64, {}}, 0, 65},
        {"first of equal maxima", tie, 3 - 5, 11},
        {"odd count halved down", odd, 8 - 4, 10},
        {"below the middle", Peak(-20), -20, 65},
        {"a negative count is no spectrum", Displayed{-5, {{0, 9}}}, 0, 1},
        {"nor is the lowest count", Displayed{INT_MIN, {}}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gShown[7] = c.shown;
        gCalls = 0;
        EXPECT_EQ(FindPeakOffset(7), c.offset);
        EXPECT_LE(gCalls, c.maxCalls);
    }
}

TEST_F(OffsetCalibrationTest, ThreeStagesCorrectTheOffsetsAndSaveThemInTheEeprom)
{
    // Model 6 with eight inputs: spectrum 2 after the first file, 16..23 after the second.
    Open(6, 8);
    CalibrateOffsets(0);
    EXPECT_EQ(Logged("RunCmdFile"), (std::vector<std::string>{" getoffs0.ctl 0"}));
    EXPECT_EQ(Request(), 12u);
    EXPECT_EQ(gShell.TimerJobTicks, 80);
    // Stage 2 waits while the display program has no spectrum 2.
    CalibrateOffsets(0);
    EXPECT_EQ(Request(), 12u);
    // Input 1 at -20 is corrected by -3.
    gShown[2] = Peak(-20);
    CalibrateOffsets(0);
    EXPECT_EQ(Offsets()[0], 3);
    EXPECT_EQ(Logged("RunCmdFile"), (std::vector<std::string>{" getoffs0.ctl 0", " getoffs.ctl 0"}));
    EXPECT_EQ(Request(), 20u);
    CalibrateOffsets(0);
    EXPECT_EQ(Request(), 20u);
    // Results 6 and 8 of 3 and -4 move offset 7 by (3 - 4) / 2, which is 0.
    const int results[8] = {1, -2, 3, 4, -5, 3, 7, -4};
    for (int i = 0; i < 8; ++i) gShown[16 + i] = Peak(results[i]);
    gModuleRecord[0].DacOffsets[3] = -32767;
    DoubleMessageBoxAnswer = 6;
    CalibrateOffsets(0);
    EXPECT_EQ(Request(), 0u);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"Result: -3   1 -2 3 4 -5 3 7 -4",
                                                 "New offsets: 3   9 22 -32768 36 55 60 63\nSave to eeprom?"}));
    EXPECT_EQ(Offsets(), (std::vector<int>{3, 9, 22, -32768, 36, 55, 60, 63}));
    EXPECT_EQ(gShell.TimerJobTicks, 50);
    EXPECT_EQ(OffsetStage, 0);
    // Saved: the EEPROM gives them back.
    for (int16_t& o : gModuleRecord[0].DacOffsets) o = 0;
    ReadDacOffsets(0);
    EXPECT_EQ(Offsets(), (std::vector<int>{3, 9, 22, -32768, 36, 55, 60, 63}));
}

TEST_F(OffsetCalibrationTest, ModelsFourAndFiveTakeTheirFilesAndSpectraAndNoKeepsTheEeprom)
{
    // Model 5: spectrum 4 in both stages, two results.
    Open(5, 2);
    CalibrateOffsets(0);
    EXPECT_EQ(Logged("RunCmdFile"), (std::vector<std::string>{" getoffsA1_0.ctl 0"}));
    gShown[4] = Peak(2);
    CalibrateOffsets(0);
    gShown[4] = Peak(-1);
    DoubleMessageBoxAnswer = 7;
    CalibrateOffsets(0);
    EXPECT_EQ(Boxes().front(), "Result: 2   -1");
    EXPECT_EQ(Offsets(), (std::vector<int>{-2, 11, 20, 30, 40, 50, 60, 70}));
    for (int16_t& o : gModuleRecord[0].DacOffsets) o = 0;
    ReadDacOffsets(0);
    EXPECT_NE(Offsets(), (std::vector<int>{-2, 11, 20, 30, 40, 50, 60, 70}));

    // Model 4 with four inputs: spectra 8..15, seven results in the text.
    Open(4, 4);
    gShown.clear();
    CalibrateOffsets(0);
    gShown[2] = Peak(1);
    CalibrateOffsets(0);
    EXPECT_EQ(Logged("RunCmdFile"), (std::vector<std::string>{" getoffs8_0.ctl 0", " getoffs8.ctl 0"}));
    for (int i = 0; i < 8; ++i) gShown[8 + i] = Peak(i);
    CalibrateOffsets(0);
    EXPECT_EQ(Boxes().front(), "Result: 1   0 1 2 3 4 5 6");
    EXPECT_EQ(Offsets(), (std::vector<int>{-1, 10, 19, 28, 37, 46, 55, 64}));
}

TEST_F(OffsetCalibrationTest, NoDisplayProgramAnAbsentModuleOrASpectrumThatNeverComes)
{
    Open(6, 8);
    DoubleFrameExists = false;
    CalibrateOffsets(0);
    EXPECT_EQ(Logged("ShowWaitInfo"), (std::vector<std::string>{" VORLIX must be running! 3000"}));
    EXPECT_EQ(Request(), 0u);
    EXPECT_TRUE(Logged("RunCmdFile").empty());
    DoubleFrameExists = true;

    Open(6, 8);
    gModuleRecord[0].Absent = 1;
    gModuleRecord[0].CalibRequest = 12;
    CalibrateOffsets(0);
    EXPECT_EQ(Request(), 0u);

    // The control file ended before it made spectrum 2: the stage waits, then gives up.
    Open(6, 8);
    CalibrateOffsets(0);
    CalibrateOffsets(0);
    gClockMs += kOffsetWaitMs - 1000;
    CalibrateOffsets(0);
    EXPECT_EQ(Request(), 12u);
    gClockMs += 2000;
    CalibrateOffsets(0);
    EXPECT_EQ(Request(), 0u);
    EXPECT_EQ(Logged("ShowWaitInfo Offset calibration"), (std::vector<std::string>{": spectrum 2 of VORLIX stays empty 3000"}));
    EXPECT_EQ(gShell.TimerJobTicks, 50);
}
