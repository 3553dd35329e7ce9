// The inspection dialog's four templates and "EDITCALREGS" under Wine, and the dialogs driven by
// a second thread as a user would: "Test, &Inspect..." of the module settings dialog with its
// commits and calibration requests, and the calibration delays dialog's OK and Escape.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CalRegsIds.h"
#include "CalRegsModel.h"
#include "CalibrationState.h"
#include "DialogDriver_win.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "HardwDlg.h"
#include "HardwDlgFixture.h"
#include "HardwDlgIds.h"
#include "InspectDlg.h"
#include "InspectDlgIds.h"
#include "InspectModel.h"
#include "ModuleRecord.h"
#include "RunFlags.h"
#include "Settings.h"
#include "ShellState.h"
#include "StatusRecords.h"
#include "TemplateCheck_win.h"

namespace {

using D = DialogDriver;

// Hidden and modeless, so the controls can be looked at without a modal loop; null when the dialog
// cannot be created. The caller destroys the window.
HWND Create(const char* name)
{
    HWND d = CreateDialogParamA(GetModuleHandleA(nullptr), name, nullptr, BareDlgProc, 0);
    if (d) ShowWindow(d, SW_HIDE);
    return d;
}

// ASSERT_NE returns from this helper only: after a missing control the remaining ones are skipped,
// but the calling test goes on with its other checks.
void ExpectControls(HWND d, const std::vector<std::pair<int, Kind>>& controls, const char* name)
{
    for (const auto& [id, kind] : controls) {
        HWND w = GetDlgItem(d, id);
        ASSERT_NE(w, nullptr) << name << " " << id;
        EXPECT_TRUE(HasKind(w, kind)) << name << " " << id << " " << ClassOf(w);
    }
}

TEST(InspectTemplates, IdsKindsTextsAndMonitorLabelsPerModel)
{
    const std::vector<std::string> korvLabels = {"vint10:", "vx18:", "v120:", "v50:", "v33:", "v25:", "v18:", "ddr_v15::",
                                                 "avx18:", "avtt_12:", "ana_v50:", "ddr_v75:", "av_105:", "tfpga::",
                                                 "tfpgamin::", "tfpgamax::"};
    const std::vector<std::string> verorLabels = {
        "vccint     (1.00V):", "vccaux   (1.80V):", "vSupply  (12V):", "v50         (5.0V):", "v33         (3.3V):",
        "v25         (2.5V):", "v18         (1.8V):", "ddr3_v15 (1.5V):", "avccaux  (1.8V):", "avtt         (1.2V):",
        "ddr3_vtt (0.75V):", "avcc      (1.05V):", "tfpga::", "tfpgamin::", "tfpgamax::", "pll            (3.3V):",
        "ana_+5v           :", "ana_-5v            :", "temp1:", "temp2:", "temp3:", "temp4:", "temp5:"};
    // Sixteen value fields, as many as korvLabels. 1432 is the one that the VEROR templates lack;
    // with the eight of verorOnly they come to 15 + 8 = 23, the number of verorLabels.
    const int korvFields[] = {1426, 1427, 1232, 1231, 1236, 1228, 1428, 1429, 1430, 1431, 1432, 1423, 1433, 1237, 1424, 1425};
    const int verorOnly[] = {1434, 1435, 1436, 1437, 1438, 1439, 1440, 1441};
    const struct { const char* name; const char* caption; bool service; bool korv; } templates[] = {
        {"RE87DLG1", "Inspect KORV", true, true},
        {"RE87DLG3", "Inspect KORV", false, true},
        {"RE87DLG1A", "Inspect VEROR", true, false},
        {"RE87DLG3A", "Inspect VEROR", false, false},
    };
    const std::vector<std::pair<int, const char*>> texts = {
        {1, "OK"}, {1292, "Read"}, {1415, "Internal"}, {1416, "Oven"}, {1417, "External"}, {1418, "Test"},
        {1420, "Setup PLL"}, {1442, "Calibrate Inp.Delays"}, {1469, "Calibrate Offsets"}};
    for (const auto& t : templates) {
        SCOPED_TRACE(t.name);
        HWND d = Create(t.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(D::Caption(d), t.caption);
        std::vector<std::pair<int, Kind>> controls = {
            {1, Kind::Button}, {1292, Kind::Button}, {1415, Kind::Radio}, {1416, Kind::Radio}, {1417, Kind::Radio},
            {1418, Kind::Button}, {1420, Kind::Button}, {1421, Kind::Static}, {1419, Kind::Static},
            {1422, Kind::Static}, {1442, Kind::Button}, {1469, Kind::Button}};
        for (int id = 1321; id <= 1328; ++id) controls.push_back({id, Kind::Static});
        for (int i = 0; i < 16; ++i)
            if (t.korv || korvFields[i] != 1432) controls.push_back({korvFields[i], Kind::Static});
        if (!t.korv)
            for (int id : verorOnly) controls.push_back({id, Kind::Static});
        if (t.service) {
            controls.insert(controls.end(), {{1297, Kind::Check}, {1299, Kind::Check}, {1335, Kind::Check}, {1298, Kind::List}});
            EXPECT_EQ(D::Text(d, 784), "Testmode");
            EXPECT_EQ(D::Text(d, 1297), "Test USB");
            EXPECT_EQ(D::Text(d, 1299), "Test RAM");
            EXPECT_EQ(D::Text(d, 1335), "consider FIFO full");
        } else {
            // Absent from the template, not merely hidden: GetDlgItem finds hidden controls too.
            for (int id : {784, 1297, 1298, 1299, 1335}) EXPECT_EQ(GetDlgItem(d, id), nullptr) << id;
        }
        if (!t.korv) {
            controls.push_back({790, Kind::Check});
            EXPECT_EQ(D::Text(d, 790), "Test Pulses 1 kHz on all inputs");
            EXPECT_TRUE(HasStatic(d, "Test Pulser") || GetDlgItem(d, IDC_IN_PULSERGROUP));
        } else {
            EXPECT_EQ(GetDlgItem(d, 790), nullptr);
            EXPECT_EQ(GetDlgItem(d, 1432 + 2), nullptr);
        }
        ExpectControls(d, controls, t.name);
        for (const auto& [id, text] : texts) EXPECT_EQ(D::Text(d, id), text) << id;
        for (const std::string& label : t.korv ? korvLabels : verorLabels) EXPECT_TRUE(HasStatic(d, label)) << label;
        if (!t.korv) {
            EXPECT_FALSE(HasStatic(d, "ana_v50:"));
        }
        DestroyWindow(d);
    }
}

TEST(InspectTemplates, EditCalRegs)
{
    HWND d = Create("EDITCALREGS");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(D::Caption(d), "Edit Calibration Delays");
    std::vector<std::pair<int, Kind>> controls = {{166, Kind::Static}, {1459, Kind::Static}, {1467, Kind::Check},
                                                  {1468, Kind::Check}, {1457, Kind::Check}, {1, Kind::Button}};
    // Three controls a row, with ids in parallel ranges: edits from 1443, statics from 1450. More
    // than seven rows would run the edits into 1450 and the statics into the check box 1457.
    for (int row = 0; row < kCalDelays; ++row) {
        controls.push_back({1450 + row, Kind::Static});
        controls.push_back({1443 + row, Kind::Edit});
        controls.push_back({CalRowFw(row), Kind::Static});
        EXPECT_EQ(D::Text(d, CalRowFw(row)), "0             0") << row;
    }
    ExpectControls(d, controls, "EDITCALREGS");
    EXPECT_EQ(D::Text(d, 166), "Text");
    EXPECT_EQ(D::Text(d, 1459), "FW");
    EXPECT_EQ(D::Text(d, 1467), "Use FW");
    EXPECT_EQ(D::Text(d, 1468), "Use after");
    EXPECT_EQ(D::Text(d, 1457), "disable auto calib, use saved values");
    EXPECT_EQ(D::Text(d, 1), "OK");
    // The dialog manager sends IDCANCEL for Escape even without such a button, and that is the way
    // out the last test takes.
    EXPECT_EQ(GetDlgItem(d, 2), nullptr) << "no Cancel button";
    DestroyWindow(d);
}

// Runs the inspection inside the modal settings dialog: two nested modal loops on this thread,
// both driven by the one script thread.
class InspectWindowTest : public HardwDlgTest {
protected:
    // Modules of model 6 ("Inspect VEROR").
    void Start(int devices)
    {
        HardwDlgTest::Start(devices);
        // With and without service mode the template for this model carries the caption "Inspect
        // VEROR", by which the scripts find the window.
        for (int m = 0; m < devices; ++m) gModuleRecord[m].ModelType = 6;
    }
    void TearDown() override
    {
        // These globals outlive the test: a factory or fastcalib left at 1 would change the
        // template or the calibration path in a later test.
        gIni.factory = 0;
        gIni.fastcalib = 0;
        HardwDlgTest::TearDown();
    }
    // "HARDWDLG2" on this thread, the script on a second one; the end code.
    INT_PTR Run(std::function<void(HWND)> script)
    {
        DialogDriver driver(std::move(script));
        return DialogBoxParamA(GetModuleHandleA(nullptr), "HARDWDLG2", nullptr, HardwDlgProc, 0);
    }
    // "Test, &Inspect..." pressed without waiting for the inspection's modal loop; the inspection.
    static HWND Inspect(HWND d, const std::string& caption)
    {
        // Posted because a sent message returns only after the handler, and the handler stays in
        // the inspection's modal loop until that dialog ends. The script would then be stuck
        // before it could drive the inspection.
        PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_HW_INSPECT, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_HW_INSPECT)));
        return D::WaitForDialog(caption.c_str());
    }
};

// The interactive calibration: requested in the inspection, which closes the module settings
// dialog so that the timer job can run it.
TEST_F(InspectWindowTest, CalibrateInputDelaysClosesTheSettingsDialogForTheTimerJob)
{
    Start(1);
    gShell.ClientDialogOpen = 1;
    bool opened = false, handleSet = false;
    std::vector<std::string> format;
    const INT_PTR result = Run([&](HWND d) {
        HWND inspect = Inspect(d, "Inspect VEROR");
        opened = inspect != nullptr;
        if (!inspect) return;
        handleSet = hInspectDlg == inspect;
        for (int id = 1321; id <= 1323; ++id) format.push_back(D::Text(inspect, id));
        // One click has to close both dialogs: the script sends nothing to the settings dialog and
        // just waits for it to go.
        EXPECT_TRUE(D::Click(inspect, IDC_IN_CALDELAYS));
        EXPECT_TRUE(D::WaitGone(d));
    });
    // Stops here when no inspection came up: format would be empty and format[1] out of bounds.
    ASSERT_TRUE(opened);
    EXPECT_TRUE(handleSet);
    EXPECT_EQ(format[1], "bit0..3: channel#    ( 4 bit)");
    EXPECT_EQ(format[0].rfind("patch = ", 0), 0u);
    // The settings dialog ends with the code of Cancel, not of OK, though the script never pressed
    // Cancel.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(hInspectDlg, nullptr);
    EXPECT_EQ(hHardwDlg, nullptr);
    EXPECT_EQ(gShell.ClientDialogOpen, 0);
    // The request must be left pending for the timer job, with CalibByUser marking it as
    // interactive.
    EXPECT_EQ(gModuleRecord[0].CalibRequest, 1u);
    EXPECT_EQ(gModuleRecord[0].CalibByUser, 1u);
    EXPECT_EQ(CalibBusy.load(), 1u);
    EXPECT_EQ(gStatus[0].state, 16u);

    // Destroyed with its owner, not ended: no handle left for the timer job.
    HWND d = CreateDialogParamA(GetModuleHandleA(nullptr), "RE87DLG3A", nullptr, InspectDlgProc, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(hInspectDlg, d);
    DestroyWindow(d);
    EXPECT_EQ(hInspectDlg, nullptr);
}

// A request that is not interactive (a changed time base) is calibrated at once with
// "fastcalib=", and the dialog stays open; the test modes' range is committed after the
// inspection.
TEST_F(InspectWindowTest, APendingRequestIsCalibratedAtOnceWithFastcalib)
{
    Start(1);
    gIni.fastcalib = 1;
    gIni.factory = 1;
    // Pending without CalibByUser being set, which sets it apart from the button's request in the
    // test above.
    gModuleRecord[0].CalibRequest = 1;
    gModuleRecord[0].TestPulses = 1;
    bool stayed = false;
    const INT_PTR result = Run([&](HWND d) {
        HWND inspect = Inspect(d, "Inspect VEROR");
        ASSERT_NE(inspect, nullptr);
        EXPECT_TRUE(D::Click(inspect, IDC_IN_TESTUSB));
        EXPECT_TRUE(D::Click(inspect, IDOK));
        D::Text(d, IDC_HW_RANGE); // answered once the button's handler is done
        stayed = IsWindow(d) && hHardwDlg == d;
        D::Cancel(d);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gModuleRecord[0].CalibRequest, 0u) << "calibrated";
    EXPECT_EQ(gModuleRecord[0].TestPulses, 0u);
    // The 65536 is in the live settings although the dialog ended with Cancel: it was committed
    // after the inspection returned and before Cancel, which drops only uncommitted edits.
    EXPECT_EQ(gSetting[0].range, 65536u);
}

// The commit before the inspection is refused while a module acquires: no inspection opens.
TEST_F(InspectWindowTest, NoInspectionWhileAModuleAcquires)
{
    Start(2);
    // Only the second of the two modules runs, which is enough to refuse the commit.
    gStatus[1].state = StatusState::Running;
    bool returned = false;
    Run([&](HWND d) {
        DWORD_PTR r = 0;
        // Sent and not posted, with a limit of 20 seconds: a result other than 0 means that the
        // handler has returned. Had an inspection opened, its modal loop would hold the handler
        // and the call would time out with 0.
        returned = SendMessageTimeoutA(d, WM_COMMAND, MAKEWPARAM(IDC_HW_INSPECT, BN_CLICKED),
                                       reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_HW_INSPECT)), SMTO_NORMAL, 20000, &r) != 0;
        D::Cancel(d);
    });
    gStatus[1].state = 0;
    EXPECT_TRUE(returned) << "the inspection opened";
    EXPECT_EQ(hInspectDlg, nullptr);
    EXPECT_EQ(Messages("ShowWaitInfo Measurement is running! Please stop first!"), 1);
}

// The settings dialog committed and ended from outside while the inspection is open (the main
// window's IDOK at a start): after the inspection nothing more runs on it.
TEST_F(InspectWindowTest, NothingMoreRunsOnASettingsDialogEndedDuringTheInspection)
{
    Start(1);
    gIni.factory = 1;
    // Differs from the 65536 that a commit with the USB test on sets, so a second commit would
    // show.
    gSetting[0].range = 2048;
    const INT_PTR result = Run([&](HWND d) {
        HWND inspect = Inspect(d, "Inspect VEROR");
        ASSERT_NE(inspect, nullptr);
        EXPECT_TRUE(D::Click(inspect, IDC_IN_TESTUSB));
        // Picked after "Test USB", since a pattern is taken only while a test mode is on.
        D::Pick(inspect, IDC_IN_PATTERN, 2); // a pattern that the module programming keeps
        // The inspection's modal loop also dispatches messages for the settings dialog, as both
        // belong to one thread, so this IDOK is handled while the inspection is open. EndDialog
        // only marks the outer dialog as ended: its handle is cleared at once, but its
        // DialogBoxParamA returns after the inner loop has finished.
        SendMessageA(d, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(hHardwDlg, nullptr);
        EXPECT_TRUE(D::Click(inspect, IDOK));
        EXPECT_TRUE(D::WaitGone(d));
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(gModuleRecord[0].TestFlags, 1u);
    EXPECT_EQ(gSetting[0].range, 2048u) << "no second commit with the test range";
}

// The main window's commit of open dialogs (a start, the exit) ends the inspection with its OK
// before it commits the module settings dialog.
TEST_F(InspectWindowTest, TheMainWindowsCommitEndsTheInspectionFirst)
{
    Start(1);
    gIni.factory = 1;
    const INT_PTR result = Run([&](HWND d) {
        HWND inspect = Inspect(d, "Inspect VEROR");
        ASSERT_NE(inspect, nullptr);
        EXPECT_TRUE(D::Click(inspect, IDC_IN_TESTUSB));
        D::Pick(inspect, IDC_IN_PATTERN, 2);
        // Called from the script's thread, with no click on either OK: both windows have to go
        // through this call alone.
        CommitOpenSettingsDialogs();
        EXPECT_TRUE(D::WaitGone(inspect));
        EXPECT_TRUE(D::WaitGone(d));
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(hInspectDlg, nullptr);
    EXPECT_EQ(hHardwDlg, nullptr);
    EXPECT_EQ(gModuleRecord[0].TestFlags, 1u) << "the inspection's OK applied its test mode";
}

class EditCalRegsWindowTest : public InspectWindowTest {};

TEST_F(EditCalRegsWindowTest, OkStoresTheWordsAndEscapeNothing)
{
    Start(2);
    gModuleRecord[1].ModelType = 4;
    gModule[1].tofnum = 8;
    // A word holds two delays as signed bytes. Row 0 is the high byte of word 0 and row 1 the low
    // byte of word 1, so -1 in row 1 turns 0x0405 into 0x04FF and leaves the 04 alone.
    const uint16_t saved[4] = {0x0300, 0x0405, 0x0607, 0x0809};
    std::copy(saved, saved + 4, gModuleRecord[1].CalReg);
    std::string text;
    int result = 0;
    {
        DialogDriver driver([&](HWND d) {
            text = D::Text(d, IDC_CR_TEXT);
            D::Text(d, CalRowEdit(1), "-1");
            EXPECT_TRUE(D::Click(d, IDOK));
        });
        // Modal on this thread like the settings dialog: it returns once the script has ended it,
        // with 1 after OK and 0 after Escape.
        result = EditCalRegs(1, "Result:\n-2 0 ");
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(text, "Result:\n-2 0 ");
    EXPECT_EQ(gModuleRecord[1].CalReg[1], 0x04FF);

    {
        DialogDriver driver([&](HWND d) {
            D::Text(d, CalRowEdit(0), "7");
            PostMessageA(d, WM_COMMAND, IDCANCEL, 0); // the Escape key
            D::WaitGone(d);
        });
        result = EditCalRegs(1, "");
    }
    EXPECT_EQ(result, 0);
    // Had the 7 been stored, word 0 would read 0x0700.
    EXPECT_EQ(gModuleRecord[1].CalReg[0], 0x0300);
}

} // namespace
