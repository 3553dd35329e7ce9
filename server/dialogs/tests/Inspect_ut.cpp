// The module inspection dialog without a window, on a recorded view of its controls, against
// the simulated modules in process: the list-data lines, the monitor values, the test modes,
// the reference oscillator and the calibration requests.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "DeviceFunctions.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "FakeControls.h"
#include "HardwareFixture.h"
#include "HardwareStartup.h"
#include "HardwareState.h"
#include "InspectDlgIds.h"
#include "InspectModel.h"
#include "ModuleRecord.h"
#include "RunFlags.h"
#include "Settings.h"
#include "ShellState.h"
#include "StatusRecords.h"
#include "TimerJobs.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int kClicked = 0;
constexpr int kSelChange = 1;
const std::string kData = "bit63:       data_lost     ( 1 bit)";

// The lines of every word format, written out as the dialog must show them.
TEST(InspectListFormat, EveryCodeAndSpeedFromTheOneTable)
{
    const Lines head8 = {"bit0..3: channel#    ( 4 bit)", "bit4: edge 0=up/1=dn ( 1 bit)"};
    const struct {
        uint16_t code;
        int speed;
        const char* first;
        Lines rest;
    } cases[] = {
        {0x1c, 4, "patch = 1c, datalength=4 bytes",
         {"bit5   ..20: timedata    (16 bit)", "bit21..30: sweeps      (10 bit)", "bit31:       data_lost     ( 1 bit)"}},
        {0x18, 4, "patch = 18, datalength=4 bytes",
         {"bit5   ..30: timedata    (26 bit)", "bit31:       data_lost     ( 1 bit)"}},
        {0x15, 4, "patch = 15, datalength=8 bytes",
         {"bit5   ..20: timedata    (16 bit)", "bit21..46: sweeps      (26 bit)", "bit47..62: tag0..tag15 (16 bit)", kData}},
        {0x11, 4, "patch = 11, datalength=8 bytes",
         {"bit5   ..26: timedata    (22 bit)", "bit27..46: sweeps      (20 bit)", "bit47..62: tag0..tag15 (16 bit)", kData}},
        {0x0d, 4, "patch = d, datalength=8 bytes",
         {"bit5   ..34: timedata    (30 bit)", "bit35..54: sweeps      (20 bit)", "bit55..62: tag0..tag7 (8 bit)", kData}},
        {0x09, 4, "patch = 9, datalength=8 bytes",
         {"bit5   ..42: timedata    (38 bit)", "bit43..62: sweeps      (20 bit)", kData}},
        {0x05, 4, "patch = 5, datalength=8 bytes",
         {"bit5   ..46: timedata    (42 bit)", "bit47..62: tag0..tag15 (16 bit)", kData}},
        {0x01, 3, "patch = 1, datalength=8 bytes",
         {"bit5   ..57: timedata    (53 bit)", "bit55..62: tag0..tag7  ( 8 bit)", kData}},
        {0x01, 4, "patch = 1, datalength=8 bytes",
         {"bit5   ..57: timedata    (53 bit)", "bit56..62: tag0..tag6  ( 7 bit)", kData}},
        {0x01, 5, "patch = 1, datalength=8 bytes",
         {"bit5   ..57: timedata    (53 bit)", "bit57..62: tag0..tag5  ( 6 bit)", kData}},
        {0x01, 6, "patch = 1, datalength=8 bytes",
         {"bit5   ..57: timedata    (53 bit)", "bit58..62: tag0..tag4  ( 5 bit)", kData}},
        {0x01, 7, "patch = 1, datalength=8 bytes",
         {"bit5   ..57: timedata    (53 bit)", "bit58..62: tag0..tag4  ( 5 bit)", kData}},
        {0x35, 4, "patch = 35, datalength=8 bytes",
         {"bit5   ..20: timedata    (16 bit)", "bit21..40: sweeps      (20 bit)", "bit41..62: S1_0.._21 (22 bit)", kData}},
        {0x31, 4, "patch = 31, datalength=8 bytes",
         {"bit5   ..20: timedata    (16 bit)", "bit21..40: sweeps      (20 bit)", "bit41..51: S1_0.._10 (11 bit)",
          "bit52..62: S2_0.._10 (11 bit)", kData}},
        {0x29, 4, "patch = 29, datalength=8 bytes",
         {"bit5   ..28: timedata    (24 bit)", "bit29..38: sweeps      (10 bit)", "bit39..62: S1_0.._23 (24 bit)", kData}},
        {0x21, 4, "patch = 21, datalength=8 bytes",
         {"bit5   ..28: timedata    (24 bit)", "bit29..38: sweeps      (10 bit)", "bit39..50: S1_0.._11 (12 bit)",
          "bit51..62: S2_0.._11 (12 bit)", kData}},
        {0x2d, 4, "patch = 2d, datalength=8 bytes",
         {"bit5   ..40: timedata    (36 bit)", "bit41..62: S1_0.._21 (22 bit)", kData}},
        {0x25, 4, "patch = 25, datalength=8 bytes",
         {"bit5   ..40: timedata    (36 bit)", "bit41..51: S1_0.._10 (11 bit)", "bit52..62: S2_0.._10 (11 bit)", kData}},
        // Codes outside the table: the first three lines only.
        {0x00, 4, "patch = 0, datalength=4 bytes", {}},
        {0x1d, 4, "patch = 1d, datalength=8 bytes", {}},
        {0xffff, 4, "patch = ffff, datalength=8 bytes", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " speed " + std::to_string(c.speed));
        Lines expected = {c.first};
        expected.insert(expected.end(), head8.begin(), head8.end());
        expected.insert(expected.end(), c.rest.begin(), c.rest.end());
        EXPECT_EQ(ListFormatLines(c.code, c.speed), expected);
    }
}

TEST(InspectMonitor, FieldsAndFormatsPerModel)
{
    double values[kMonitorRows];
    for (int i = 0; i < kMonitorRows; ++i) values[i] = 1.0 + i + 0.456;
    const auto korv = MonitorFields(4, values);
    ASSERT_EQ(korv.size(), 16u);
    const auto veror = MonitorFields(6, values);
    ASSERT_EQ(veror.size(), 23u);
    EXPECT_EQ(MonitorFields(5, values).size(), 23u);
    const int korvIds[] = {1426, 1427, 1232, 1231, 1236, 1228, 1428, 1429, 1430, 1431, 1432, 1423, 1433, 1237, 1424, 1425};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(korv[i].id, korvIds[i]) << i;
    EXPECT_EQ(korv[0].text, "1.46");
    EXPECT_EQ(korv[10].text, "11.46") << "ana_v50, model 4 only";
    EXPECT_EQ(korv[13].text, "14.5") << "temperatures one decimal";
    for (const auto& f : veror) EXPECT_NE(f.id, 1432);
    EXPECT_EQ(veror[10].value, 11);
    EXPECT_EQ(veror[15].id, 1434);
    EXPECT_EQ(veror[15].text, "17.46");
    EXPECT_EQ(veror[18].id, 1437);
    EXPECT_EQ(veror[18].text, "20") << "temp1 without decimals";
    EXPECT_EQ(veror[22].id, 1441);
}

TEST(InspectTemplates, ByModelAndServiceMode)
{
    EXPECT_STREQ(InspectTemplate(4, true), "RE87DLG1");
    EXPECT_STREQ(InspectTemplate(4, false), "RE87DLG3");
    EXPECT_STREQ(InspectTemplate(5, true), "RE87DLG1A");
    EXPECT_STREQ(InspectTemplate(6, false), "RE87DLG3A");
    EXPECT_EQ(TestPatternList(0), Lines{});
    EXPECT_EQ(TestPatternList(TestMode::FifoFull), Lines{});
}

class InspectTest : public HardwareTest {
protected:
    using View = FakeControls<InspectView>;

    // Modules opened and identified with their options, the working copies filled.
    void Open(const std::string& config, int configured = 1)
    {
        Simulate(config, configured);
        OpenModules();
        int found = 0;
        for (int m = 0; m < configured; ++m) {
            IdentifyModule(m, &found);
            RefreshRegisterShadow(m);
            ReadUnitNumber(m);
            gModule[m].tofnum = 8;
            gModule[m].speed = 4;
            gSetting[m].range = 1024;
        }
        CopySettingsToDlg();
        DlgModule = 0;
        Mark();
        DoubleLog().clear();
    }
    int Click(int id, int notification = kClicked) { return InspectCommand(view, id, notification); }
    // An automatic radio button: checked alone in its group before its command arrives.
    int Radio(int id)
    {
        for (int r : {IDC_IN_INTERNAL, IDC_IN_OVEN, IDC_IN_EXTERNAL}) view.Check(r, r == id);
        return Click(id);
    }
    int Pick(int index)
    {
        view.Select(IDC_IN_PATTERN, index);
        return Click(IDC_IN_PATTERN, kSelChange);
    }

    View view;
};

TEST_F(InspectTest, OpeningShowsValuesFormatAndTheChosenReference)
{
    gIni.factory = 0;
    Open("devices=2\nfpgatemp=45\n[device1]\nmodel=4\nunit=31\n", 2);
    DlgModule = 1;
    // The working copies choose the format: an endless sweep here, a short one in the live record.
    DlgModSetting[1].sweepmode |= SweepMode::Endless;
    view.SetText(IDC_IN_FORMAT0 + 6, "left over");
    OffsetCalibFlag[1] = 1;
    gModule[1].ovenosc = 1;
    InitInspectView(view);
    EXPECT_EQ(InspectCaption(), "Inspect KORV module B #31");
    EXPECT_EQ(view.Text(IDC_IN_MONGROUP), "ZM_B Voltages / Temp.");
    EXPECT_EQ(view.Text(IDC_IN_MON13), "45.0") << "tfpga";
    EXPECT_EQ(view.Text(IDC_IN_MON0), "1.00") << "vint10";
    EXPECT_EQ(gModuleRecord[1].time_patch, 0x1);
    const Lines lines = ListFormatLines(0x1, 4);
    for (int i = 0; i < kFormatLines; ++i)
        EXPECT_EQ(view.Text(IDC_IN_FORMAT0 + i), i < static_cast<int>(lines.size()) ? lines[i] : "") << i;
    // Outside service mode: no test controls, "Calibrate Offsets" while the module offers it.
    EXPECT_FALSE(view.Get(IDC_IN_TESTGROUP).shown);
    EXPECT_FALSE(view.Get(IDC_IN_TESTUSB).shown);
    EXPECT_TRUE(view.Get(IDC_IN_CALOFFSETS).shown);
    EXPECT_FALSE(view.Get(IDC_IN_TESTPULSES).shown) << "model 4";
    EXPECT_TRUE(view.Checked(IDC_IN_OVEN));
    EXPECT_FALSE(view.Checked(IDC_IN_INTERNAL));

    // Service mode never offers it; an external clock in the live settings is the choice; a
    // single module keeps the template's caption.
    gIni.factory = 1;
    Open("devices=1\n");
    gTav[0].extclk = 1;
    OffsetCalibFlag[0] = 1;
    View fresh;
    view = fresh;
    InitInspectView(view);
    EXPECT_EQ(InspectCaption(), "");
    EXPECT_FALSE(view.Get(IDC_IN_CALOFFSETS).shown);
    EXPECT_TRUE(view.Get(IDC_IN_TESTGROUP).shown);
    EXPECT_TRUE(view.Checked(IDC_IN_EXTERNAL));
    OffsetCalibFlag[0] = OffsetCalibFlag[1] = 0;
}

TEST_F(InspectTest, AModuleWithoutOvenOscillatorOffersNone)
{
    Open("devices=1\n");
    gModule[0].ovenosc = 1;
    gHardware.OvenOscAbsent[0] = 1;
    InitInspectView(view);
    EXPECT_TRUE(view.Checked(IDC_IN_INTERNAL));
    EXPECT_FALSE(view.Get(IDC_IN_OVEN).enabled);
    EXPECT_FALSE(view.Get(IDC_IN_CALOFFSETS).shown) << "not made available";
}

// The test modes: "Test USB" wins over "Test RAM", each with its pattern list; without either the
// pattern combo goes and "consider FIFO full" is disabled.
TEST_F(InspectTest, TestModesAndTheirPatternLists)
{
    gIni.factory = 1;
    Open("devices=1\n");
    ModuleRecord& rec = gModuleRecord[0];
    rec.TestFlags = TestMode::Usb | TestMode::Ram;
    rec.TestPattern = 2;
    InitInspectView(view);
    EXPECT_EQ(rec.TestFlags, TestMode::Usb);
    EXPECT_EQ(view.Get(IDC_IN_PATTERN).entries, (Lines{"not used", "0 - F", "5 - A", "counter"}));
    EXPECT_EQ(view.Selection(IDC_IN_PATTERN), 2);
    EXPECT_TRUE(view.Get(IDC_IN_FIFOFULL).enabled);

    EXPECT_EQ(Click(IDC_IN_FIFOFULL), -1);
    EXPECT_EQ(Click(IDC_IN_TESTRAM), -1);
    EXPECT_EQ(rec.TestFlags, TestMode::Ram | TestMode::FifoFull) << "USB off, FIFO full kept";
    EXPECT_FALSE(view.Checked(IDC_IN_TESTUSB));
    EXPECT_TRUE(view.Checked(IDC_IN_TESTRAM));
    EXPECT_TRUE(view.Checked(IDC_IN_FIFOFULL));
    EXPECT_EQ(view.Get(IDC_IN_PATTERN).entries,
              (Lines{"not used", "A - 5", "5 - A", "0 - F", "F - 0", "counter", "48bit up-counter"}));
    Pick(6);
    EXPECT_EQ(rec.TestPattern, 6u);
    // A selection outside the list, or none, is ignored.
    view.c[IDC_IN_PATTERN].selection = 7;
    Click(IDC_IN_PATTERN, kSelChange);
    Pick(-1);
    EXPECT_EQ(rec.TestPattern, 6u);

    Click(IDC_IN_TESTUSB);
    EXPECT_EQ(rec.TestFlags, TestMode::Usb | TestMode::FifoFull);
    Click(IDC_IN_TESTUSB);
    EXPECT_EQ(rec.TestFlags, TestMode::FifoFull);
    EXPECT_FALSE(view.Get(IDC_IN_PATTERN).shown);
    EXPECT_FALSE(view.Get(IDC_IN_FIFOFULL).enabled);
    // Without a test mode a pattern is not taken.
    view.Fill(IDC_IN_PATTERN, {"not used", "x"});
    Pick(1);
    EXPECT_EQ(rec.TestPattern, 6u);
}

// "Test Pulses 1 kHz on all inputs": model 6 only; a changed oscillator choice turns it off.
TEST_F(InspectTest, TestPulserOnModelSixOnly)
{
    Open("devices=2\n[device1]\nmodel=4\n", 2);
    gModuleRecord[1].TestPulses = 1;
    DlgModule = 1;
    InitInspectView(view);
    EXPECT_EQ(gModuleRecord[1].TestPulses, 0u);
    EXPECT_FALSE(view.Get(IDC_IN_PULSERGROUP).shown);

    DlgModule = 0;
    View six;
    view = six;
    InitInspectView(view);
    EXPECT_TRUE(view.Get(IDC_IN_TESTPULSES).shown);
    Click(IDC_IN_TESTPULSES);
    EXPECT_EQ(gModuleRecord[0].TestPulses, 1u);
    EXPECT_TRUE(view.Checked(IDC_IN_TESTPULSES));
    Radio(IDC_IN_EXTERNAL);
    Click(IDC_IN_TESTPULSES);
    EXPECT_EQ(gModuleRecord[0].TestPulses, 0u);
    Click(IDC_IN_TESTPULSES);
    EXPECT_EQ(gModuleRecord[0].TestPulses, 0u) << "still changed";
}

// "Test" measures the chosen reference of the simulated module into its own field.
TEST_F(InspectTest, TestMeasuresTheChosenReference)
{
    Open("devices=1\nextclk=20\novenmhz=10\n");
    InitInspectView(view);
    Radio(IDC_IN_EXTERNAL);
    EXPECT_EQ(Click(IDC_IN_TEST), -1);
    EXPECT_EQ(view.Text(IDC_IN_FREQEXTERNAL), "freq = 20.000 MHz");
    Radio(IDC_IN_OVEN);
    Click(IDC_IN_TEST);
    EXPECT_EQ(view.Text(IDC_IN_FREQOVEN), "freq = 10.000 MHz");
    EXPECT_EQ(view.Text(IDC_IN_FREQINTERNAL), "");
}

// "Setup PLL": an external clock that is found is kept in the live and working settings; with
// none connected the choice falls back to the oven oscillator, or to the internal one.
TEST_F(InspectTest, SetupPllKeepsAFoundExternalClockOrFallsBack)
{
    const struct {
        const char* config;
        int ovenosc;
        uint32_t extclk;
        int radio;
    } cases[] = {
        {"devices=1\nextclk=20\n", 1, 1, IDC_IN_EXTERNAL},
        {"devices=1\nextclk=0\n", 1, 0, IDC_IN_OVEN},
        {"devices=1\nextclk=0\n", 0, 0, IDC_IN_INTERNAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.config) + std::to_string(c.ovenosc));
        ResetHardwareState();
        Open(c.config);
        gModule[0].ovenosc = c.ovenosc;
        View fresh;
        view = fresh;
        InitInspectView(view);
        Radio(IDC_IN_EXTERNAL);
        EXPECT_EQ(Click(IDC_IN_SETUPPLL), -1);
        EXPECT_EQ(gTav[0].extclk, c.extclk);
        EXPECT_EQ(DlgModSetting[0].extclk, c.extclk);
        for (int r : {IDC_IN_INTERNAL, IDC_IN_OVEN, IDC_IN_EXTERNAL}) EXPECT_EQ(view.Checked(r), r == c.radio) << r;
        EXPECT_FALSE(Values(0, 0x33).empty()) << "the PLL programmed";
        // Set up: OK does not switch again.
        Mark();
        EXPECT_EQ(Click(1), 1);
        EXPECT_TRUE(Values(0, 0x33).empty());
    }
}

// OK sets up a choice that was changed and not yet set up, and clears the RAM test's bits.
TEST_F(InspectTest, OkSetsUpAChangedChoiceAndClearsTheRamTestBits)
{
    gIni.factory = 1;
    Open("devices=1\n");
    gModule[0].ovenosc = 0;
    InitInspectView(view);
    Click(IDC_IN_TESTRAM);
    const uint32_t bits = SweepMode::NoSweepCounter | (0xFu << 16);
    gTav[0].sweepmode |= bits | SweepMode::Endless;
    DlgModSetting[0].sweepmode |= bits;
    Radio(IDC_IN_OVEN);
    Mark();
    EXPECT_EQ(Click(1), 1);
    EXPECT_EQ(gModule[0].ovenosc, 1);
    EXPECT_FALSE(Values(0, 0x33).empty());
    EXPECT_EQ(gTav[0].sweepmode & bits, 0u);
    EXPECT_EQ(DlgModSetting[0].sweepmode & bits, 0u);
    EXPECT_TRUE(gTav[0].sweepmode & SweepMode::Endless);
    EXPECT_EQ(Click(2), 1) << "Escape";
}

// "Calibrate Inp.Delays": an interactive request, the module's first spectrum calibrating, the
// test modes and the pulser off, the dialog ended as by OK.
TEST_F(InspectTest, CalibrateInputDelaysRequestsTheInteractiveCalibration)
{
    gIni.factory = 1;
    Open("devices=2\n", 2);
    DlgModule = 1;
    gModuleRecord[1].TestFlags = TestMode::Usb;
    gModuleRecord[1].TestPulses = 1;
    InitInspectView(view);
    EXPECT_EQ(Click(IDC_IN_CALDELAYS), 1);
    EXPECT_EQ(gModuleRecord[1].CalibRequest, 1u);
    EXPECT_EQ(gModuleRecord[1].CalibByUser, 1u);
    EXPECT_EQ(gModuleRecord[1].TestFlags, 0u);
    EXPECT_EQ(gModuleRecord[1].TestPulses, 0u);
    EXPECT_EQ(CalibBusy.load(), 1u);
    EXPECT_EQ(gStatus[1].state, 16u);
    EXPECT_EQ(gStatus[0].state, 0u);

    // "Calibrate Offsets" asks for the offset calibration and ends the dialog as well.
    gModuleRecord[1].CalibRequest = 0;
    EXPECT_EQ(Click(IDC_IN_CALOFFSETS), 1);
    EXPECT_EQ(gModuleRecord[1].CalibRequest, 4u);
}

} // namespace

namespace {

// A requested calibration waits while the inspection dialog is open.
TEST_F(InspectTest, TheCalibrationTimerJobWaitsForTheInspectionDialog)
{
    Open("devices=1\n");
    gModuleRecord[0].CalibRequest = 1;
    CalibBusy = 1; // as the request sets it
    gShell.TimerJobTicks = 1;
    gShell.TimerJobCount[0] = 0;
    int dialog = 0;
    hInspectDlg = &dialog;
    RunTimerJobs();
    hInspectDlg = nullptr;
    EXPECT_EQ(gModuleRecord[0].CalibRequest, 1u);
    EXPECT_TRUE(Writes(0).empty());
    EXPECT_EQ(gShell.TimerJobCount[0], 1) << "looked at again at the next tick";
}

} // namespace
