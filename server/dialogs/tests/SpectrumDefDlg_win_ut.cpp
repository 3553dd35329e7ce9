// "SETDISPLAY" and its definition dialogs under Wine: their templates, and the dialog run
// modally on this thread while a second thread drives it and the dialogs it opens as a user
// would.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "DialogDriver_win.h"
#include "Dialogs.h"
#include "HardwDlgFixture.h"
#include "ShellState.h"
#include "SpectrumDefDlg.h"
#include "SpectrumDefIds.h"
#include "SpectrumDefModel.h"
#include "TemplateCheck_win.h"

namespace {

using D = DialogDriver;

// Checks the dialog templates against a table of expected controls, then runs the real SETDISPLAY
// dialog. The template test hands each row of kTemplates to CheckTemplate. The fixture's Run
// starts a DialogDriver with a script and then blocks in the modal call on the test thread, so a
// script has to end by closing the dialog. Scripts store what they see in locals of the test,
// which are checked after Run returns together with the globals the dialog leaves behind:
// hSetDisplayDlg, gShell, gSetting and gDef.
struct TemplateRow {
    const char* name;
    const char* caption;
    std::vector<Control> controls;
    std::vector<const char*> labels; // statics without an id of their own
};

// Controls placed beside their labels: SCALERTOF's 263 is the static "Sx range:" beside the
// x range combo 216; "Capture at Start event" is a static without id; 209 is the
// static "Compr. by 2^n:" and 180 its edit; 267 and 266 are the read-only offset edits beside
// "Sx &Offset:" and 265 "Sy Offset:"; 268 is the bin-size edit beside "Scaler &Bin size:".
const TemplateRow kTemplates[] = {
    {"SETDISPLAY", "Dualparameter and Calculated spectra",
     {{187, Kind::ListBox, nullptr}, {1, Kind::Button, "OK"}, {2, Kind::Button, "Cancel"},
      {188, Kind::Button, "Add &Multi..."}, {189, Kind::Button, "Add &Calc. ..."}, {200, Kind::Button, "Add &Tof. ..."},
      {258, Kind::Button, "Add &Scaler. ..."}, {192, Kind::Button, "&Interleaved..."}, {190, Kind::Button, "&Edit..."},
      {191, Kind::Button, "&Delete"}, {207, Kind::Button, "Delete &All"}, {208, Kind::Button, "C&onditions..."}},
     {"No.      CHN      Range        Type          Name           Condition"}},
    {"CALCSPEC", "Calculated Spectrum Setting",
     {{805, Kind::Radio, "Sum = left + right "}, {806, Kind::Radio, "Diff = Range + left - right "},
      {807, Kind::Radio, "Copy = left "}, {808, Kind::Radio, "Sweep History (left) "}, {809, Kind::Radio, "DLL function "},
      {271, Kind::Button, "Edit..."}, {815, Kind::Check, "wrap around"}, {816, Kind::Check, "16bit truncate"},
      {193, Kind::List, nullptr}, {171, Kind::List, nullptr}, {182, Kind::Edit, nullptr}, {183, Kind::Edit, nullptr},
      {216, Kind::Combo, nullptr}, {174, Kind::Edit, nullptr}, {270, Kind::List, nullptr}, {1171, Kind::List, nullptr},
      {647, Kind::Static, "Mo&dule:"}, {1, Kind::Button, "OK"}, {2, Kind::Button, "Cancel"}},
     {"Param.:", "P&aram.:", "&Threshold:", "T&hreshold:", "&Range:", "&Name:", "&Condition:"}},
    {"CALCSPEC3", "Interleaved  40psec Spectra",
     {{817, Kind::Check, "STOP2 + STOP3"}, {818, Kind::Check, "STOP4 + STOP5"}, {819, Kind::Check, "STOP6 + STOP7"},
      {184, Kind::Edit, nullptr}, {182, Kind::Edit, nullptr}, {185, Kind::Edit, nullptr}, {186, Kind::Edit, nullptr},
      {174, Kind::Edit, nullptr}, {197, Kind::Edit, nullptr}, {199, Kind::Edit, nullptr}, {1, Kind::Button, "OK"},
      {2, Kind::Button, "Cancel"}},
     {"START + STOP1", "Max distance between edges (*80 psec)"}},
    {"CALCSPEC4", "Interleaved  40psec Spectra",
     {{817, Kind::Check, "STOP3 + STOP4"}, {818, Kind::Check, "STOP5 + STOP6"}, {819, Kind::Check, "STOP7 + STOP8"},
      {184, Kind::Edit, nullptr}, {182, Kind::Edit, nullptr}, {185, Kind::Edit, nullptr}, {186, Kind::Edit, nullptr},
      {174, Kind::Edit, nullptr}, {197, Kind::Edit, nullptr}, {199, Kind::Edit, nullptr}, {1, Kind::Button, "OK"},
      {2, Kind::Button, "Cancel"}},
     {"STOP1 + STOP2", "Max distance between edges (*80 psec)"}},
    {"LISTMAP", "Multi Display Setting",
     {{193, Kind::List, nullptr}, {216, Kind::List, nullptr}, {171, Kind::List, nullptr}, {172, Kind::List, nullptr},
      {174, Kind::Edit, nullptr}, {270, Kind::List, nullptr}, {175, Kind::Check, "x Offset:"}, {176, Kind::Edit, nullptr},
      {177, Kind::Edit, nullptr}, {178, Kind::Check, "y Offset:"}, {179, Kind::Edit, nullptr}, {180, Kind::Edit, nullptr},
      {182, Kind::Edit, nullptr}, {183, Kind::Edit, nullptr}, {1171, Kind::List, nullptr}, {647, Kind::Static, "Mo&dule:"},
      {1, Kind::Button, "OK"}, {2, Kind::Button, "Cancel"}},
     {"&Param.:", "&Range:", "P&aram.:", "Ran&ge:", "&Name :", "&Condition:", "Compr. by 2^n:", "&Threshold:", "T&hreshold:"}},
    {"CALCTOF", "TOF Spectrum Setting",
     {{193, Kind::List, nullptr}, {216, Kind::Combo, nullptr}, {174, Kind::Edit, nullptr}, {270, Kind::List, nullptr},
      {1171, Kind::List, nullptr}, {647, Kind::Static, "Mo&dule:"}, {133, Kind::List, nullptr}, {1, Kind::Button, "OK"},
      {2, Kind::Button, "Cancel"}},
     {"Param.:", "&Range:", "&Name:", "&Condition:", "&Binwidth:"}},
    {"SCALERTOF", "Scaler Display Setting",
     {{1171, Kind::List, nullptr}, {647, Kind::Static, "&Module:"}, {193, Kind::List, nullptr}, {216, Kind::List, nullptr},
      {263, Kind::Static, "Sx range:"}, {267, Kind::Edit, nullptr}, {268, Kind::Edit, nullptr}, {174, Kind::Edit, nullptr},
      {270, Kind::List, nullptr}, {274, Kind::Check, "Zoom"}, {177, Kind::Edit, nullptr}, {264, Kind::Static, "Sy range:"},
      {265, Kind::Static, "Sy Offset:"}, {266, Kind::Edit, nullptr}, {275, Kind::Check, "Zoom"},
      {209, Kind::Static, "Compr. by 2^n:"}, {180, Kind::Edit, nullptr}, {172, Kind::List, nullptr},
      {1, Kind::Button, "OK"}, {2, Kind::Button, "Cancel"}},
     {"&Param.:", "Sx &Offset:", "Scaler &Bin size:", "&Name :", "&Condition:", "Capture at Start event"}},
};

TEST(SpectrumDefTemplates, IdsKindsAndTexts)
{
    // CheckTemplate gets the whole row, so a control that is added to or renamed in a template
    // needs its row changed too.
    for (const TemplateRow& t : kTemplates) CheckTemplate(t.name, t.caption, t.controls, t.labels);
    // The list's tab stops and the scaler offsets that OK never reads.
    HWND d = CreateDialogParamA(GetModuleHandleA(nullptr), "SETDISPLAY", nullptr, BareDlgProc, 0);
    // Each line of the list holds its columns separated by tab characters. A list box without this
    // style does not expand them, and the columns would not line up.
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(d, IDC_SD_LIST), GWL_STYLE) & LBS_USETABSTOPS);
    DestroyWindow(d);
    d = CreateDialogParamA(GetModuleHandleA(nullptr), "SCALERTOF", nullptr, BareDlgProc, 0);
    // A read-only edit still takes text set by the program; the style only keeps the user from
    // typing into it.
    for (int id : {IDC_SC_XOFFSET, IDC_SC_YOFFSET}) EXPECT_TRUE(GetWindowLongA(GetDlgItem(d, id), GWL_STYLE) & ES_READONLY) << id;
    DestroyWindow(d);
}

// A button that opens a modal dialog is posted: a sent click would wait for that dialog.
void Post(HWND dialog, int id)
{
    // The message has the form of a real button notification: id in the low word of wParam,
    // BN_CLICKED in the high word, the button's window in lParam.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Finds an entry by its exact text, so scripts need not know the order in which a combo is filled.
// The first match counts.
int Index(HWND d, int combo, const std::string& entry)
{
    const auto entries = D::ComboEntries(d, combo);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == entry) return static_cast<int>(i);
    // The function returns a value, so a fatal ASSERT cannot be used here. The failure is recorded
    // and the script goes on with entry 0.
    ADD_FAILURE() << entry;
    return 0;
}

class SpectrumDefWindowTest : public HardwDlgTest {
protected:
    // Returns what the dialog ended with: 1 after OK and 0 after Cancel in the tests below.
    INT_PTR Run(std::function<void(HWND)> script)
    {
        // The driver has to exist before the modal call, which does not return until the dialog is
        // closed. It is destroyed after the result has been taken.
        DialogDriver driver(std::move(script));
        return DialogBoxParamA(GetModuleHandleA(nullptr), "SETDISPLAY", nullptr, SetDisplayDlgProc, 0);
    }
};

TEST_F(SpectrumDefWindowTest, SumAndMapAddedThroughTheirDialogsAndApplied)
{
    Start(1);
    // Set to 1 beforehand so that the 0 expected after the run shows that closing the dialog
    // cleared it.
    gShell.ClientDialogOpen = 1;
    bool handleSet = false;
    std::vector<std::string> lines;
    std::string sumName;
    const INT_PTR result = Run([&](HWND d) {
        // Checked while the dialog is open, because the handle is null again once Run has
        // returned.
        handleSet = hSetDisplayDlg == d;
        Post(d, IDC_SD_ADDCALC);
        HWND calc = D::WaitForDialog("Calculated Spectrum Setting");
        // A failed ASSERT leaves only this lambda: the remaining steps, with the OK that closes
        // the dialog, are then skipped.
        ASSERT_NE(calc, nullptr);
        EXPECT_FALSE(D::Visible(calc, IDC_CS_DLL));
        // With one module there is nothing to choose, so the module list stays hidden.
        EXPECT_FALSE(D::Visible(calc, IDC_DEF_MODULE));
        // Only the right source is chosen. The left one keeps its proposal A1, which gives the
        // name SUMA1_A3.
        D::Pick(calc, IDC_DEF_SOURCE2, Index(calc, IDC_DEF_SOURCE2, "A3"));
        // Read before OK, since the window and its text are gone afterwards.
        sumName = D::Text(calc, IDC_DEF_NAME);
        D::Ok(calc);
        // The third dialog below has the same caption as this one. Waiting for this window to go
        // keeps WaitForDialog from finding it again.
        ASSERT_TRUE(D::WaitGone(calc));
        Post(d, IDC_SD_ADDMULTI);
        HWND map = D::WaitForDialog("Multi Display Setting");
        ASSERT_NE(map, nullptr);
        D::Pick(map, IDC_DEF_SOURCE1, Index(map, IDC_DEF_SOURCE1, "A1"));
        D::Pick(map, IDC_DEF_SOURCE2, Index(map, IDC_DEF_SOURCE2, "A2"));
        D::Ok(map);
        ASSERT_TRUE(D::WaitGone(map));
        // A cancelled definition dialog adds nothing.
        Post(d, IDC_SD_ADDCALC);
        HWND again = D::WaitForDialog("Calculated Spectrum Setting");
        ASSERT_NE(again, nullptr);
        D::Cancel(again);
        ASSERT_TRUE(D::WaitGone(again));
        // Read before OK closes the dialog and destroys the list box.
        lines = D::List(d, IDC_SD_LIST);
        EXPECT_TRUE(D::Click(d, IDOK));
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(handleSet);
    EXPECT_EQ(sumName, "SUMA1_A3");
    // Lines show numbers counted from 1: slot 8 appears as 9, and inputs 0 and 2 as 1/3.
    EXPECT_EQ(lines, (std::vector<std::string>{"9\t1/3\t4096\tSUM\tSUMA1_A3", "10\t1/2\t256x256\tMAP\tA1 x A2"}));
    EXPECT_EQ(hSetDisplayDlg, nullptr);
    EXPECT_EQ(gShell.ClientDialogOpen, 0);
    // The low four bits of active hold the kind; higher bits carry shifts and the condition, so
    // they are masked off.
    EXPECT_EQ(gSetting[8].active & 0xF, KindSum);
    EXPECT_EQ(gSetting[9].active & 0xF, KindMap);
    EXPECT_STREQ(SpecTexts(8)->cmline[kCmlineName], "SUMA1_A3");
    // A counts section for slot 9 shows that OK laid out the spectra and did not merely store the
    // definitions.
    EXPECT_NE(SpecCounts(9), nullptr);
    // Eight inputs in slots 0 to 7 plus the sum in 8 and the map in 9 make 10.
    EXPECT_EQ(gDef.nused, 10);
}

TEST_F(SpectrumDefWindowTest, CancelAppliesNothingAndADestroyedDialogLeavesNoHandle)
{
    Start(1);
    const INT_PTR result = Run([&](HWND d) {
        Post(d, IDC_SD_ADDCALC);
        HWND calc = D::WaitForDialog("Calculated Spectrum Setting");
        ASSERT_NE(calc, nullptr);
        D::Ok(calc);
        ASSERT_TRUE(D::WaitGone(calc));
        // The sum is in the dialog's list before Cancel, so the unchanged live records below are
        // due to Cancel and not to a failed Add.
        EXPECT_EQ(D::List(d, IDC_SD_LIST).size(), 1u);
        D::Cancel(d);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gSetting[8].active, 0u);
    EXPECT_EQ(gDef.nused, 8);
    EXPECT_EQ(hSetDisplayDlg, nullptr);

    // Created without a modal loop, so that the window can be destroyed without OK or Cancel. The
    // handle and the flag must then be cleared by the destruction itself.
    HWND d = CreateDialogParamA(GetModuleHandleA(nullptr), "SETDISPLAY", nullptr, SetDisplayDlgProc, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(hSetDisplayDlg, d);
    // Set after creation, so that the 0 below can come only from DestroyWindow.
    gShell.ClientDialogOpen = 1;
    DestroyWindow(d);
    EXPECT_EQ(hSetDisplayDlg, nullptr);
    EXPECT_EQ(gShell.ClientDialogOpen, 0);
}

} // namespace
