// The status dialog in the main window (in process, the program's resources): the template
// chosen for the modules, the window fitted around it, the values, state texts, greyed starts
// fields and data name, and the module combo of the four-module templates.
#include "MainWindowFixture.h"

#include <cstdio>
#include <string>

#include "Doubles.h"
#include "MainCommands_win.h"
#include "ModuleRecord.h"
#include "Messages.h"
#include "ServerState.h"
#include "Settings.h"
#include "Shell.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "StatusDlgIds.h"
#include "StatusRecords.h"

namespace {

// Each test gets plain memory in place of the spectrum sections, so values written through
// SetValue are there for the dialog code to print.
class StatusDialogTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        MapPlainSections(&sections);
    }
    void TearDown() override
    {
        // The base is torn down while the sections are still mapped; the mapping is dropped before
        // `sections` goes with the fixture object.
        MainWindowTest::TearDown();
        MapPlainSections(nullptr);
    }
    // The server with `devices` modules of word format `timePatch` and `base` base spectra,
    // whose dialog command 250 then creates.
    HWND Open(int devices, int base, uint16_t timePatch)
    {
        // Counts and word formats must stand before the command is sent, because the template is
        // chosen from them.
        SetModules(devices);
        gDef.nbase = base;
        gDef.nused = base;
        for (int m = 0; m < devices; ++m) {
            gModuleRecord[m].time_patch = timePatch;
            gModuleRecord[m].ModelType = 4;
            gModule[m].tofnum = 8;
        }
        // Sent, not posted: the command has been handled on return, so the handle read next is the
        // new dialog's.
        SendMessageA(window, WM_COMMAND, CmdFitStatusDialog, 0);
        return static_cast<HWND>(gShell.hStatusDlg);
    }
    static std::string Text(HWND dialog, int id)
    {
        // Zeroed first, so a missing control reads as an empty text.
        char text[256] = {};
        GetDlgItemTextA(dialog, id, text, sizeof text);
        return text;
    }
    static void SetValue(int s, int index, double v) { SpecValues(s)[index] = v; }
    PlainSections sections{};
};

} // namespace

TEST_F(StatusDialogTest, TwoModulesShowTheirInputsInSpectrumOrderInAFittedWindow)
{
    HWND dialog = Open(2, 4, 0x01);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetParent(dialog), window);
    // "STATUS2X2DLG": the full form, rows 0..3, no fifth row.
    EXPECT_NE(GetDlgItem(dialog, kStatusRowIds[3][0]), nullptr);
    EXPECT_EQ(GetDlgItem(dialog, kStatusRowIds[4][1]), nullptr);
    EXPECT_EQ(GetDlgItem(dialog, kStatusModuleCombo), nullptr);
    RECT inner, status;
    GetClientRect(window, &inner);
    GetClientRect(dialog, &status);
    // Client areas are compared, so the frame and caption of the window don't enter into the
    // margin of 3.
    EXPECT_EQ(inner.right, status.right + 3);
    EXPECT_EQ(inner.bottom, status.bottom + 3);

    // Totals and rates print without decimals, times and sweeps with two: 1234.6 gives "1235",
    // 3.14159 gives "3.14".
    SetValue(1, SpectrumValue::totalsum, 1234.6);
    SetValue(1, SpectrumValue::roirate, 7.25);
    SetValue(1, SpectrumValue::realtime, 3.14159);
    SetValue(1, SpectrumValue::sweeps, 10);
    gStatus[1].state = 3;
    ShowStatusValues(dialog, 1);
    EXPECT_EQ(Text(dialog, kStatusRowIds[1][1]), "1235"); // row 1 is B1
    EXPECT_EQ(Text(dialog, kStatusRowIds[1][3]), "7");
    EXPECT_EQ(Text(dialog, kStatusTimeIds[1]), "3.14");
    EXPECT_EQ(Text(dialog, kStatusSweepsIds[1]), "10.00");
    EXPECT_EQ(Text(dialog, kStatusStateIds[1]), "READ OUT");
    EXPECT_EQ(Text(dialog, kStatusStateIds[0]), "OFF");
    // A restored window snaps back to the dialog.
    MoveWindow(window, 10, 10, 900, 700, TRUE);
    // `status` still holds the size measured before the move, so this also needs the dialog to
    // have kept its width.
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, 0);
    Pump(50);
    GetClientRect(window, &inner);
    EXPECT_EQ(inner.right, status.right + 3);
}

TEST_F(StatusDialogTest, StartsFieldsFollowStartCountingAndTheDataNameTheState)
{
    // Open calls SetModules again, so the sweep modes and the name set here have to survive that
    // second call.
    SetModules(2);
    // Bit 0x80 decides for each module: A has it and keeps its starts field and label enabled, B
    // lacks it and gets both greyed.
    gTav[0].sweepmode = 0x80;
    gTav[1].sweepmode = 0;
    std::snprintf(gDat.lumname, sizeof gDat.lumname, "%s", "C:\\data\\RUN007.lum");
    HWND dialog = Open(2, 4, 0x00);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetDlgItem(dialog, kStatusRowIds[0][0]), nullptr); // short form: no "Fifofull:"
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kStatusStartsIds[0])));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, kStatusStartsLabelIds[0])));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kStatusStartsIds[1])));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kStatusStartsLabelIds[1])));
    EXPECT_EQ(Text(dialog, kStatusDataNameIds[0]), "RUN007");
    // lumname is unchanged; the state alone replaces the name by the waiting text.
    gStatus[0].state = 8;
    EnableStatusControls(dialog, 0);
    ShowStatusValues(dialog, 0);
    EXPECT_EQ(Text(dialog, kStatusDataNameIds[0]), "Please wait...");
    EXPECT_EQ(Text(dialog, kStatusStateIds[0]), "Initializing...");
}

TEST_F(StatusDialogTest, FourModulesShowTheChosenModulesInputs)
{
    HWND dialog = Open(4, 32, 0x01);
    ASSERT_NE(dialog, nullptr);
    HWND combo = GetDlgItem(dialog, kStatusModuleCombo);
    ASSERT_NE(combo, nullptr);
    // Asserted, because the text of item 3 is fetched next and `item` is filled only if that entry
    // exists.
    ASSERT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 4);
    char item[8];
    SendMessageA(combo, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "D");
    EXPECT_EQ(Text(dialog, kStatusChannelGroup0 + 7), "A8");
    // Each total carries its spectrum number, so a row's text tells which spectrum it was read
    // from.
    for (int s = 0; s < 32; ++s) SetValue(s, SpectrumValue::totalsum, 100 + s);
    for (int m = 0; m < 4; ++m) SetValue(m, SpectrumValue::realtime, m + 0.5);

    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the test delivers the notification a user's choice
    // would cause.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kStatusModuleCombo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(gShell.StatusSelectedModule, 2);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(Text(dialog, kStatusChannelGroup0 + k), "C" + std::to_string(k + 1));
        // Spectra run through the modules first, then the inputs: C4 is k = 3, spectrum 4 * 3 + 2
        // = 14, total "114".
        EXPECT_EQ(Text(dialog, kStatusRowIds[k][1]), std::to_string(100 + 4 * k + 2)) << "C" << k + 1;
    }
    // The times of all four modules stay visible whichever one is selected.
    for (int m = 0; m < 4; ++m) EXPECT_EQ(Text(dialog, kStatusTimeIds[m]), std::to_string(m) + ".50");
    // A spectrum of another module leaves the rows alone; the selection stays across a rebuild.
    SetValue(5, SpectrumValue::totalsum, 999);
    // Spectrum 5 = 4 * 1 + 1 is B2. With C selected, row 1 keeps C2's 100 + 6 = "106" instead of
    // 999.
    ShowStatusValues(dialog, 5);
    EXPECT_EQ(Text(dialog, kStatusRowIds[1][1]), "106");
    RebuildStatusDialog();
    // The rebuild may replace the window, so the dialog and its combo are looked up afresh.
    dialog = static_cast<HWND>(gShell.hStatusDlg);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, kStatusModuleCombo), CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Text(dialog, kStatusChannelGroup0), "C1");
}
