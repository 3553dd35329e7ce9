// "HARDWDLG2" under Wine: its template control by control, and the dialog run modally on this
// thread while a second thread drives it as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "DialogDriver_win.h"
#include "Dialogs.h"
#include "HardwDlg.h"
#include "HardwDlgFixture.h"
#include "HardwDlgIds.h"
#include "ShellState.h"
#include "TemplateCheck_win.h"

namespace {

using D = DialogDriver;

// Every control of the template: id, kind and, where it has one, its text.
TEST(HardwDlgTemplate, IdsKindsAndTexts)
{
    const std::vector<Control> controls = {
        {647, Kind::Static, "Mo&dule:"}, {1171, Kind::Combo, nullptr}, {505, Kind::Button, "In&puts..."},
        {599, Kind::Button, "Test, &Inspect..."}, {701, Kind::Button, "Sc&aler..."}, {126, Kind::List, nullptr},
        {127, Kind::List, nullptr}, {145, Kind::Check, "invert"}, {146, Kind::Check, "invert"},
        {1203, Kind::Static, nullptr}, {135, Kind::Check, "So&ftw.-Start"}, {112, Kind::Check, "&Endless"},
        {167, Kind::Check, "Write &Listfile (ASCII)"}, {168, Kind::Check, "No &Histogram"},
        {196, Kind::Check, "Time di&fferences"}, {1222, Kind::Radio, "Ref.Ch1"}, {1223, Kind::Radio, "Ch2"},
        {1224, Kind::Radio, "Start"}, {495, Kind::Check, "Start e&vent generation"},
        {148, Kind::Check, "&Starts preset:"}, {131, Kind::Check, "S&weep preset:"}, {130, Kind::Edit, nullptr},
        {465, Kind::Check, "Ta&g bits:"}, {1293, Kind::List, nullptr}, {1294, Kind::Radio, "one hot"},
        {1295, Kind::Radio, "binary"}, {1296, Kind::Radio, "don't show"}, {159, Kind::Check, "Pulse width"},
        {501, Kind::Check, "Se&quential cycles"}, {503, Kind::Edit, nullptr}, {1205, Kind::Static, "Sequences"},
        {510, Kind::Edit, nullptr}, {1227, Kind::Check, "Sweepcounter in data not needed"},
        {1168, Kind::Check, "Use only 1 Decoder"}, {144, Kind::Check, "&Timepreset:"}, {143, Kind::Edit, nullptr},
        {133, Kind::List, nullptr}, {138, Kind::Edit, nullptr}, {198, Kind::Static, "Fifosi&ze::"},
        {129, Kind::List, nullptr}, {252, Kind::Check, "Folded"}, {254, Kind::Static, "Periods:"},
        {251, Kind::Edit, nullptr}, {253, Kind::Check, "Interleaved"}, {195, Kind::Edit, nullptr},
        {147, Kind::Edit, nullptr}, {169, Kind::Edit, nullptr}, {245, Kind::Edit, nullptr},
        {246, Kind::Button, "Load Settings"}, {247, Kind::Button, "Apply"}, {103, Kind::Button, "Save Settings"},
        {1, Kind::Button, "OK"}, {2, Kind::Button, "Cancel"}, {1165, Kind::Static, "Time Res."},
        {1206, Kind::Radio, "80 ps"}, {1207, Kind::Radio, "100 ps"}, {153, Kind::Check, "Auto&correlation"},
    };
    const std::vector<const char*> labels = {"Sync&1 (Fast NIM):", "Sync&2 (TTL):", "y-Range:", "&Binwidth:", "&Range:",
                            "E&nd of Sweep (s):", "Acq. &Delay (ns):", "H&old aft.Sweep (ns):", "Set&up name:"};
    CheckTemplate("HARDWDLG2", "KORV Settings", controls, labels);
}

class HardwDlgWindowTest : public HardwDlgTest {
protected:
    // "HARDWDLG2" on this thread, the script on a second one; the end code.
    INT_PTR Run(std::function<void(HWND)> script)
    {
        // The driver is made before the modal call because DialogBoxParamA does not return until
        // the dialog has ended. The script therefore has to finish with OK or Cancel.
        DialogDriver driver(std::move(script));
        return DialogBoxParamA(GetModuleHandleA(nullptr), "HARDWDLG2", nullptr, HardwDlgProc, 0);
    }
};

TEST_F(HardwDlgWindowTest, DrivenAsAUser)
{
    Start(2);
    gTav[0].sweepmode |= SweepMode::TimeDiff;
    // With six digits 1234567 becomes 1.23457e+06, which reads back as 1234570. To survive Apply
    // and OK, the value must not be taken from that text.
    gModule[0].lstchan = 1234567; // shown "%lg" with six digits: its own text must not move it
    gTav[0].timepreset = 1.23456;
    gSetting[1].range = 2048;
    // Set by hand so that the 0 expected after the run has to come from the closing dialog and not
    // from a value that was 0 all along.
    gShell.ClientDialogOpen = 1;
    bool handleSet = false, moduleShown = false, applyStaysOpen = false;
    std::string rangeB, rangeA, setup;
    const INT_PTR result = Run([&](HWND d) {
        handleSet = hHardwDlg == d;
        moduleShown = D::Visible(d, IDC_HW_MODULE);
        setup = D::Text(d, IDC_HW_SETUP);
        EXPECT_TRUE(D::Click(d, IDC_HW_APPLY));
        // Apply commits without ending the dialog: the window and its global handle must both
        // still be there, or the steps that follow would have nothing to act on.
        applyStaysOpen = IsWindow(d) && hHardwDlg == d;
        // The typed 777 is not yet committed when the module is switched. Going to module 1 must
        // show its 2048, and coming back must show 777 again, so the edit has to be kept per
        // module and not read afresh from gSetting[0].
        D::Text(d, IDC_HW_RANGE, "777");
        D::Pick(d, IDC_HW_MODULE, 1);
        rangeB = D::Text(d, IDC_HW_RANGE);
        D::Pick(d, IDC_HW_MODULE, 0);
        rangeA = D::Text(d, IDC_HW_RANGE);
        EXPECT_TRUE(D::Click(d, IDOK));
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(handleSet);
    EXPECT_TRUE(moduleShown);
    EXPECT_EQ(setup, "KORV");
    EXPECT_TRUE(applyStaysOpen);
    EXPECT_EQ(rangeB, "2048");
    EXPECT_EQ(rangeA, "777");
    EXPECT_EQ(hHardwDlg, nullptr);
    EXPECT_EQ(gShell.ClientDialogOpen, 0);
    EXPECT_EQ(gSetting[0].range, 777u);
    EXPECT_EQ(gModule[0].lstchan, 1234567);
    // Compared exactly: a value rounded on its way through the edit field would fail here.
    EXPECT_EQ(gTav[0].timepreset, 1.23456);
    EXPECT_STREQ(SettingsFileName[0], "VEROR.SET");
}

TEST_F(HardwDlgWindowTest, CancelDropsTheEditsAndADestroyedDialogLeavesNoHandle)
{
    Start(1);
    const uint32_t range = gSetting[0].range;
    const INT_PTR result = Run([&](HWND d) {
        D::Text(d, IDC_HW_RANGE, "999");
        D::Cancel(d);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gSetting[0].range, range);
    EXPECT_EQ(hHardwDlg, nullptr);

    // Destroyed with its owner, not ended.
    HWND d = CreateDialogParamA(GetModuleHandleA(nullptr), "HARDWDLG2", nullptr, HardwDlgProc, 0);
    ASSERT_NE(d, nullptr);
    // WM_INITDIALOG is handled inside CreateDialogParamA, so the handle is already set when the
    // call returns.
    EXPECT_EQ(hHardwDlg, d);
    // Set after the creation, so the 0 below has to be the work of the destruction.
    gShell.ClientDialogOpen = 1;
    // No EndDialog is involved here, so the cleanup has to be reached from the window's
    // destruction and not just from the OK and Cancel commands.
    DestroyWindow(d);
    EXPECT_EQ(hHardwDlg, nullptr);
    EXPECT_EQ(gShell.ClientDialogOpen, 0);
}

TEST_F(HardwDlgWindowTest, EditChangeHelpers)
{
    Start(1);
    HWND d = CreateDialogParamA(GetModuleHandleA(nullptr), "HARDWDLG2", nullptr, BareDlgProc, 0);
    ASSERT_NE(d, nullptr);
    // Built as WM_COMMAND delivers it: control id in the low word, notification code in the high
    // word, the control's window in lParam.
    const WPARAM change = MAKEWPARAM(IDC_HW_RANGE, EN_CHANGE);
    const LPARAM edit = reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_HW_RANGE));
    // Text without a number leaves the preset 5 alone instead of storing 0. "-2.5" gives -2 as an
    // integer, the part before the point, and -2.5 as a double.
    const struct { const char* text; int i; double v; } cases[] = {
        {"", 5, 5.0}, {"abc", 5, 5.0}, {"42", 42, 42.0}, {"-2.5", -2, -2.5},
    };
    for (const auto& c : cases) {
        SetDlgItemTextA(d, IDC_HW_RANGE, c.text);
        int i = 5;
        double v = 5.0;
        OnEditChangeInt(d, change, edit, &i);
        // The return value tells that the notification was a change, not that a number was found:
        // it is 1 for "" and "abc" too.
        EXPECT_EQ(OnEditChangeDouble(d, change, edit, &v), 1) << c.text;
        EXPECT_EQ(i, c.i) << c.text;
        EXPECT_EQ(v, c.v) << c.text;
    }
    int i = 5;
    double v = 5.0;
    // The edit still holds "-2.5" from the last case, so values that stay at 5 show that the
    // notification code is what stops the helpers.
    OnEditChangeInt(d, MAKEWPARAM(IDC_HW_RANGE, EN_KILLFOCUS), edit, &i);
    EXPECT_EQ(OnEditChangeDouble(d, MAKEWPARAM(IDC_HW_RANGE, EN_KILLFOCUS), edit, &v), 0);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(v, 5.0);
    DestroyWindow(d);
}

} // namespace
