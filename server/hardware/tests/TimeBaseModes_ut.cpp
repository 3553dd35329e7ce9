// The switch between the 80 ps and 100 ps time bases on the simulated modules, the saved delay
// words and the calibration factors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "CalibrationState.h"
#include "Evaluation.h"
#include "HardwareFixture.h"
#include "ModuleRecord.h"
#include "RunFlags.h"
#include "Settings.h"
#include "TimeBase.h"

class TimeBaseModeTest : public HardwareTest {
protected:
    // A module with the 80 ps mode, opened and read; no calibration pending.
    void Open(const std::string& config = "devices=1\n")
    {
        gTav[0].sweepmode = 0; // set up at 80 ps
        OpenSimulated(config);
        gModuleRecord[0].CalibRequest = 0;
        CalibBusy = 0;
        gStatus[0].state = 0;
    }
};

TEST_F(TimeBaseModeTest, RegisterFiveByModeLowPassAndSweepModeBit30)
{
    const struct {
        bool mode80;
        int lowpass;
        uint32_t sweepmode;
        uint16_t value;
    } cases[] = {
        {true, 0, 0, 0x0020},
        {true, 1, 0, 0x2020},
        {true, 0, SweepMode::OneDecoder, 0x4020},
        {false, 0, SweepMode::Res100ps, 0x8020},
        {false, 1, SweepMode::Res100ps | SweepMode::OneDecoder, 0xE020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Open("devices=1\nmodel=4\ncaps=0x08C30000\n"); // no 80 ps mode: no calibration involved
        gIni.lowpass = c.lowpass;
        gTav[0].sweepmode = c.sweepmode;
        if (c.mode80) Set80psMode(0);
        else Set100psMode(0);
        EXPECT_EQ(Values(0, 0x05), std::vector<uint16_t>{c.value});
        EXPECT_EQ(gModuleRecord[0].ClockCtrlCopy, c.value);
        EXPECT_EQ(gModule[0].PllValue, FreqToPllValue(c.mode80 ? 1.25e10 : 1e10));
        EXPECT_EQ(CalibBusy, 0u);
    }
}

// A change of time base on a module with the 80 ps mode loads the saved delay words of the new
// time base when the settings allow it, or else asks for an input-delay calibration, which waits
// for the next start: nothing is busy or calibrating meanwhile, so what the spectra hold stays.
// Back at a time base with saved words the waiting request is dropped.
TEST_F(TimeBaseModeTest, AChangeOfTimeBaseLoadsTheSavedDelaysOrRequestsACalibration)
{
    const struct {
        const char* name;
        int32_t dontcalib;
        uint32_t saved;
        bool calibrate;
    } cases[] = {
        {"saved", 1, 1, false},
        {"saved for 80 ps only", 1, 2, true},
        {"calibration wanted", 0, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        ModuleRecord& rec = gModuleRecord[0];
        ASSERT_EQ(rec.Can80ps, 1u);
        rec.dontcalib = c.dontcalib;
        rec.SavedDelaySets = c.saved;
        const uint16_t words[4] = {0x1111, 0x2222, 0x3333, 0x4444};
        std::copy(words, words + 4, rec.CalReg);
        gTav[0].sweepmode = SweepMode::Res100ps;
        Set100psMode(0);
        const auto writes = Writes(0);
        const bool loaded = std::find(writes.begin(), writes.end(), std::make_pair(uint16_t(0x40), uint16_t(0x1111))) != writes.end();
        EXPECT_EQ(loaded, !c.calibrate);
        if (loaded) {
            EXPECT_EQ(Values(0, 0x43), std::vector<uint16_t>{0x4444});
        }
        EXPECT_EQ(rec.CalibRequest, c.calibrate ? kCalibRequestDelay | kCalibRequestAtStart : 0u);
        EXPECT_EQ(CalibBusy, 0u);
        EXPECT_EQ(gStatus[0].state, 0u);
        EXPECT_EQ(gModule[0].PllValue, FreqToPllValue(1e10));
    }
    // 80 ps, whose words are saved, again: the request of the 100 ps switch is not needed.
    ModuleRecord& rec = gModuleRecord[0];
    rec.dontcalib = 1;
    rec.SavedDelaySets = 2;
    ASSERT_EQ(rec.CalibRequest, kCalibRequestDelay | kCalibRequestAtStart);
    gTav[0].sweepmode = 0;
    Set80psMode(0);
    EXPECT_EQ(rec.CalibRequest, 0u);
    // The same time base again is no change.
    Open();
    gModuleRecord[0].dontcalib = 0;
    Set80psMode(0);
    EXPECT_EQ(CalibBusy, 0u);
    EXPECT_EQ(gModuleRecord[0].CalibRequest, 0u);
}

TEST_F(TimeBaseModeTest, WriteCalDelaysTakesTheWordsOfTheTimeBaseInUse)
{
    Open();
    ModuleRecord& rec = gModuleRecord[0];
    for (int i = 0; i < 4; ++i) {
        rec.CalReg[i] = static_cast<uint16_t>(0x100 + i);
        rec.Cal80Reg[i] = static_cast<uint16_t>(0x800 + i);
    }
    EXPECT_EQ(WriteCalDelays(0), 0);
    gTav[0].sweepmode = SweepMode::Res100ps;
    WriteCalDelays(0);
    rec.Can80ps = 0;
    gTav[0].sweepmode = 0;
    WriteCalDelays(0);
    EXPECT_EQ(Values(0, 0x40), (std::vector<uint16_t>{0x800, 0x100, 0x100}));
    EXPECT_EQ(Values(0, 0x43), (std::vector<uint16_t>{0x803, 0x103, 0x103}));
    rec.Absent = 1;
    EXPECT_EQ(WriteCalDelays(0), -1);
}

// The clock's time calibration of the module's input spectra that hold it, and the preset
// ticks. A user's calibration (another unit, or points) stays; without a clock nothing is
// derived and no spectrum takes another's calibration, and no preset is programmed.
TEST_F(TimeBaseModeTest, CalcBinFactorsWithAndWithoutAClock)
{
    gIni.devices = 2;
    gModule[1].tofnum = 4;
    gModule[1].speed = 6;
    for (int s : {1, 3, 5, 7}) gSetting[s].bitshift = 7;
    gSetting[7].bitshift = 0x50006; // the upper half is not the bin width's
    gTav[1].fstchan = 10.0;
    std::strcpy(texts[3].calunit, "keV");
    values[3][SpectrumValue::caloff] = 50;
    values[3][SpectrumValue::calfact] = 0.5;
    gSetting[5].calpoints = 2;
    values[5][SpectrumValue::caloff] = 3;
    values[5][SpectrumValue::calfact] = 0.25;
    ModuleRecord& rec = gModuleRecord[1];
    rec.RtPreset = 1.0;
    rec.LtPreset = 0.5;
    gModule[1].PllValue = FreqToPllValue(1.25e10);
    CalcBinFactors(1);
    EXPECT_DOUBLE_EQ(values[1][SpectrumValue::calfact], 10.24);
    EXPECT_DOUBLE_EQ(values[1][SpectrumValue::caloff], 51.2);
    EXPECT_DOUBLE_EQ(values[7][SpectrumValue::calfact], 5.12) << "its own bin width";
    EXPECT_DOUBLE_EQ(values[7][SpectrumValue::caloff], 51.2);
    EXPECT_EQ(values[3][SpectrumValue::caloff], 50) << "a user's calibration in keV";
    EXPECT_EQ(values[3][SpectrumValue::calfact], 0.5);
    EXPECT_EQ(values[5][SpectrumValue::caloff], 3) << "a user's calibration fitted to points";
    EXPECT_EQ(values[5][SpectrumValue::calfact], 0.25);
    EXPECT_DOUBLE_EQ(values[9][SpectrumValue::calfact], 0.0) << "module B has four inputs";
    EXPECT_EQ(rec.RtPresetTicks, 390625u);
    EXPECT_EQ(rec.LtPresetTicks, 195313u);

    gModule[1].PllValue = 0;
    values[1][SpectrumValue::calfact] = 2.5;
    values[1][SpectrumValue::caloff] = 7.0;
    CalcBinFactors(1);
    EXPECT_DOUBLE_EQ(values[1][SpectrumValue::calfact], 2.5);
    EXPECT_DOUBLE_EQ(values[7][SpectrumValue::calfact], 5.12);
    EXPECT_DOUBLE_EQ(values[7][SpectrumValue::caloff], 51.2);
    EXPECT_EQ(values[3][SpectrumValue::caloff], 50);
    EXPECT_EQ(rec.RtPresetTicks, 0u);
    EXPECT_EQ(rec.LtPresetTicks, 0u);
}
