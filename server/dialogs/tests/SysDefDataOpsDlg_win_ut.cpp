// The System Definition templates and "LDATADLG" under Wine: their controls as the resource
// script makes them, and the dialogs run modally on this thread while a second thread drives
// them as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "DataOpsIds.h"
#include "DataOpsModel.h"
#include "DialogDriver_win.h"
#include "Dialogs.h"
#include "FakeRovud.h"
#include "HardwDlgFixture.h"
#include "ShellState.h"
#include "SysDefDlg.h"
#include "SysDefIds.h"
#include "SysDefModel.h"
#include "TemplateCheck_win.h"

namespace {

using D = DialogDriver;

// Builds the list of expected controls for each of the four templates from a shared part plus what
// depends on the module count, and beside it the ids that must be missing. CheckTemplate then
// fails on a wrong kind or text as well as on a control too many.
TEST(SysDefTemplates, EachModuleCountItsControlsAndTexts)
{
    const std::vector<Control> common = {
        {1059, Kind::Check, "&Invert"}, {1064, Kind::Check, "&Value incr. at Stop"}, {1181, Kind::Radio, "&Push-Pull"},
        {1182, Kind::Radio, "Open Drain"}, {1177, Kind::Check, "Dig &4"}, {1174, Kind::Check, "&Watch"},
        {1176, Kind::Check, "&Low at Stop"}, {1204, Kind::Check, "&Clear before Start"}, {149, Kind::Edit, nullptr},
        {103, Kind::Button, "Sa&ve Sett."}, {346, Kind::Button, "&Remote..."}, {1, Kind::Button, "OK"},
        {2, Kind::Button, "Cancel"}};
    // Indexed by system, 0 to 3. The ids of ">>" and "<< All" do not run on evenly, so they are
    // looked up here, while the list boxes are simply 1049 + k.
    const int adds[] = {1055, 1063, 1065, 1067}, removes[] = {1154, 1155, 1156, 1157}, alls[] = {1060, 1061, 1062, 1069};
    const struct {
        const char* name;
        int modules;
        const char* status;
    } templates[] = {{"SYS0DLG", 1, "&Status Dig 0"}, {"COMBDLG", 2, "&Status Dig 0..1"},
                     {"COMB3DLG", 3, "&Status Dig 0..3"}, {"COMB4DLG", 4, "&Status Dig 0..3"}};
    for (const auto& t : templates) {
        std::vector<Control> controls = common;
        std::vector<int> absent;
        controls.push_back({1053, Kind::Check, t.status});
        // One id, two captions: 1175 reads differently with a single module, and 1178 below is
        // "GO" up to three modules but "Dig &5" with four.
        controls.push_back({1175, Kind::Check, t.modules == 1 ? "&High when ON" : "&High at Start"});
        controls.push_back({1178, Kind::Check, t.modules == 4 ? "Dig &5" : "GO"});
        if (t.modules == 4) {
            controls.push_back({1179, Kind::Check, "Dig &6"});
            controls.push_back({1180, Kind::Check, "Dig &7"});
        } else {
            absent.insert(absent.end(), {1179, 1180});
        }
        // The same rule, two or three modules, that the commit follows when it keeps or drops the
        // any-preset bit.
        if (t.modules == 2 || t.modules == 3)
            controls.push_back({1340, Kind::Check, "Any Preset stops all"});
        else
            absent.push_back(1340);
        if (t.modules == 1) {
            controls.push_back({247, Kind::Button, "Apply"});
            absent.push_back(1056);
        } else {
            absent.push_back(247);
            controls.push_back({1056, Kind::ListBox, nullptr});
        }
        // Goes over four systems whatever the template has. For COMBDLG, k = 0 and 1 expect list
        // boxes 1049 and 1050 with their buttons, while k = 2 and 3 put theirs among the absent
        // ids. SYS0DLG fails the second condition even at k = 0, so it may hold none of them.
        for (int k = 0; k < 4; ++k) {
            if (k < t.modules && t.modules > 1) {
                controls.push_back({1049 + k, Kind::ListBox, nullptr});
                controls.push_back({adds[k], Kind::Button, ">>"});
                controls.push_back({removes[k], Kind::Button, "<<"});
                controls.push_back({alls[k], Kind::Button, "<< All"});
            } else {
                absent.insert(absent.end(), {1049 + k, adds[k], removes[k], alls[k]});
            }
        }
        CheckTemplate(t.name, "System Definition", controls, {}, absent);
    }
}

TEST(DataOpsTemplate, IdsKindsAndTexts)
{
    // Kind::List stands for a combo box of the drop-down-list style, not for a list box, so 1171,
    // 152 and 467 must not accept typed text.
    CheckTemplate("LDATADLG", "Data Operations",
                  {{1336, Kind::Radio, "&LUM"}, {1337, Kind::Radio, "Selected Spectra"}, {1338, Kind::Radio, "New Spectra"},
                   {642, Kind::Static, "S&pectra:"}, {1171, Kind::List, nullptr}, {110, Kind::Edit, nullptr},
                   {382, Kind::Button, "&Browse..."}, {108, Kind::Check, "Save at &Halt"}, {111, Kind::Check, "auto &incr."},
                   {291, Kind::Check, "calibr."}, {152, Kind::List, nullptr}, {643, Kind::Check, "Seperate Hea&der"},
                   {151, Kind::Button, "&Save"}, {155, Kind::Button, "&Load"}, {234, Kind::Button, "&Add"},
                   {289, Kind::Button, "S&ub"}, {644, Kind::Static, "Pts"}, {244, Kind::Edit, nullptr},
                   {290, Kind::Button, "Smooth"}, {645, Kind::Button, "&Erase"}, {646, Kind::Static, "Listmode"},
                   {167, Kind::Check, "&Write Listfile"}, {1342, Kind::Check, "&Replay..."},
                   {466, Kind::Static, "Status in listdata:"}, {467, Kind::List, nullptr}, {103, Kind::Button, "Sa&ve Sett."},
                   {1, Kind::Button, "OK"}, {2, Kind::Button, "Cancel"}},
                  {});
}

class SysDefDataOpsWindowTest : public RovudDlgTest {
protected:
    // The driver has to exist before the modal call, which does not return until the dialog has
    // ended. Each script therefore finishes with a click that closes its dialog. The result is the
    // value given to EndDialog, or -1 when the dialog could not be created.
    INT_PTR Run(const char* name, DLGPROC proc, std::function<void(HWND)> script)
    {
        DialogDriver driver(std::move(script));
        return DialogBoxParamA(GetModuleHandleA(nullptr), name, nullptr, proc, 0);
    }
};

TEST_F(SysDefDataOpsWindowTest, SystemDefinitionDrivenAsAUser)
{
    Start(2);
    // Both modules in system 1 agree with a system word of 0, because the word stores the system
    // number less one.
    for (int m = 0; m < 2; ++m) gTav[m].sysnum = 1;
    gDef.sysdef = 0;
    // Set beforehand so that the 0 expected after the dialog has closed shows that closing it
    // cleared the flag.
    gShell.ClientDialogOpen = 1;
    bool handleSet = false, refreshed = false;
    std::vector<std::string> system1, system2;
    const INT_PTR result = Run("COMBDLG", SysDefDlgProc, [&](HWND d) {
        handleSet = hSysDefDlg == d;
        // A refresh from outside shows the live records again.
        D::Text(d, IDC_SYS_STARTVALUE, "42");
        // Changes the record behind the dialog while the field still holds the typed 42. The
        // refresh must replace that text with 9, not keep the edit.
        gTav[0].digval = 9;
        InitSysDefDlg(d);
        refreshed = D::Text(d, IDC_SYS_STARTVALUE) == "9";
        system1 = D::List(d, IDC_SYS_LIST1);
        // Position 1 is module B. Removing it leaves it selected among the modules in no system,
        // so the Add button of system 2 can follow without another selection.
        D::Select(d, IDC_SYS_LIST1, 1);
        EXPECT_TRUE(D::Click(d, IDC_SYS_REMOVE1));
        EXPECT_TRUE(D::Click(d, IDC_SYS_ADD2));
        system2 = D::List(d, IDC_SYS_LIST2);
        EXPECT_TRUE(D::Click(d, IDC_SYS_REMOTE)) << "PORTEXDLG runs over it and the dialog stays";
        EXPECT_TRUE(D::Click(d, IDC_SYS_LOWSTOP));
        EXPECT_TRUE(D::Checked(d, IDC_SYS_HIGHSTART)) << "Low at Stop brings High at Start";
        EXPECT_TRUE(D::Click(d, IDC_SYS_HIGHSTART));
        EXPECT_FALSE(D::Checked(d, IDC_SYS_LOWSTOP)) << "and High at Start off takes it away";
        // The refresh put 9 into the field, so the value that OK is to commit is typed again.
        D::Text(d, IDC_SYS_STARTVALUE, "42");
        // High at Start was switched off just above. GO brings it back together with Watch, which
        // the flag check at the end relies on.
        EXPECT_TRUE(D::Click(d, IDC_SYS_GO));
        EXPECT_TRUE(D::Click(d, IDOK));
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(handleSet);
    EXPECT_TRUE(refreshed);
    EXPECT_EQ(system1, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(system2, (std::vector<std::string>{"B"}));
    EXPECT_EQ(LogCount("PortexDlgProc"), 1);
    EXPECT_EQ(hSysDefDlg, nullptr);
    EXPECT_EQ(gShell.ClientDialogOpen, 0);
    // Module B's two bits hold 2 - 1 = 1, shifted left by 2, which gives 4. Comparing the whole
    // word also shows that the any-preset bit stayed clear.
    EXPECT_EQ(gDef.sysdef, 0x4u);
    EXPECT_EQ(gTav[1].sysnum, 2);
    EXPECT_EQ(gTav[0].digval, 42u);
    // The mask picks bits 4, 5, 8 and 9, of which 0x320 has all but bit 4 set. Both modules are
    // compared because the dialog's flags go to each of them.
    for (int m = 0; m < 2; ++m) EXPECT_EQ(gTav[m].digio & 0x330u, 0x320u) << "GO, Watch, High at Start; no Dig 4";
}

TEST_F(SysDefDataOpsWindowTest, DataOperationsDrivenAsAUser)
{
    Start(1);
    gIni.replver = 0;
    std::strcpy(gDat.lumname, "RUN5");
    const std::string lum = (std::filesystem::current_path() / "RUN5.lum").string();
    // Kept from before the dialog, since the refused entry must leave this setting as it was.
    const int32_t points = gDat.smoothpts;
    bool singleHidden = false, singleShown = false, lumKept = false;
    const INT_PTR result = Run("LDATADLG", DataDlgProc, [&](HWND d) {
        // With LUM chosen, the controls for single spectra are hidden and the list file box shows.
        // Choosing Selected Spectra further down must turn this round.
        singleHidden = !D::Visible(d, IDC_DATA_SPECTRA) && !D::Visible(d, IDC_DATA_SMOOTH) && D::Visible(d, IDC_DATA_LISTFILE);
        EXPECT_EQ(D::Text(d, IDC_DATA_NAME), "RUN5.lum");
        EXPECT_TRUE(D::Click(d, IDC_DATA_SELECTED));
        singleShown = D::Visible(d, IDC_DATA_SPECTRA) && D::Visible(d, IDC_DATA_SMOOTH) && !D::Visible(d, IDC_DATA_LISTFILE);
        // Typed while the smoothing controls are visible. The script then goes back to LUM and
        // saves, so the bad number is still in its hidden field when the dialog closes.
        D::Text(d, IDC_DATA_POINTS, "30");
        // Coming back to LUM must show the LUM name again, whatever the other choice put into the
        // name field.
        EXPECT_TRUE(D::Click(d, IDC_DATA_LUM));
        lumKept = D::Text(d, IDC_DATA_NAME) == "RUN5.lum";
        EXPECT_TRUE(D::Click(d, IDC_DATA_SAVE));
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(singleHidden);
    EXPECT_TRUE(singleShown);
    EXPECT_TRUE(lumKept);
    EXPECT_EQ(gDat.smoothpts, points) << "30 points are more than the smoothing takes: not taken";
    EXPECT_EQ(hDataDlg, nullptr);
    EXPECT_TRUE(std::filesystem::exists(lum)) << lum;
}

} // namespace
