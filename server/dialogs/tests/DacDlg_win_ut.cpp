// The threshold dialogs under Wine: all sixteen templates against the row tables and the texts
// of each model and input count, and the dialog opened from "KORV Settings" by "In&puts..." and
// driven on a second thread as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "DacCodes.h"
#include "DacDlg.h"
#include "DacDlgIds.h"
#include "DacDlgModel.h"
#include "DialogDriver_win.h"
#include "Dialogs.h"
#include "HardwDlg.h"
#include "HardwDlgFixture.h"
#include "HardwDlgIds.h"
#include "TemplateCheck_win.h"

namespace {

using D = DialogDriver;

// OpenInputs waits for the threshold dialog by this title, and the template test requires the same
// title of each template. A changed title therefore shows up both as a failed wait and as a failed
// template check.
constexpr char kCaption[] = "Input Thresholds and ROI Presets";

bool IsScrollBar(HWND w)
{
    // SBS_HORZ is 0, so a horizontal bar can be told only by the missing SBS_VERT bit. The class
    // name is compared without regard to case.
    return _stricmp(ClassOf(w).c_str(), "ScrollBar") == 0 && (GetWindowLongA(w, GWL_STYLE) & SBS_VERT) == 0;
}

bool HasGroupBox(HWND d, const std::string& text)
{
    for (HWND w = GetWindow(d, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        char buffer[128] = {};
        GetWindowTextA(w, buffer, sizeof buffer);
        // The button type is a number in the low style bits, not a flag, so it is masked out and
        // compared whole.
        if ((GetWindowLongA(w, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX && text == buffer) return true;
    }
    return false;
}

// One control that the template must hold (text null: any text), or must not hold (absent).
struct Expect {
    // With present false, the check ends at the id; kind and text are then ignored.
    int id;
    Kind kind;
    const char* text;
    bool present;
};

void CheckControl(HWND d, const Expect& e, const std::string& name)
{
    HWND w = GetDlgItem(d, e.id);
    if (!e.present) {
        EXPECT_EQ(w, nullptr) << name << " holds " << e.id;
        return;
    }
    // A fatal assertion leaves this function alone, so a missing control is reported and the
    // caller goes on to its next entry.
    ASSERT_NE(w, nullptr) << name << " lacks " << e.id;
    EXPECT_TRUE(HasKind(w, e.kind)) << name << " " << e.id << " " << ClassOf(w);
    if (e.text) {
        EXPECT_EQ(D::Text(d, e.id), e.text) << name << " " << e.id;
    }
}

TEST(DacDlgTemplate, SixteenTemplatesHoldTheRowsOfTheirInputs)
{
    // Indexed by threshold word. For model 6 word 0 has no check of its own, so "Start" is not
    // compared there.
    const char* const ch[] = {"Start", "CH 1", "CH 2", "CH 3", "CH 4", "CH 5", "CH 6", "CH 7"};
    const char* const input[] = {"Input 1:", "Input 2:", "Input 3:", "Input 4:", "Input 5:", "Input 6:", "Input 7:", "Input 8:"};
    for (const bool veror : {false, true}) {
        for (int n = 1; n <= 8; ++n) {
            const std::string name = DacTemplateName(veror ? 6 : 4, n);
            SCOPED_TRACE(name);
            // BareDlgProc stands in for DacDlgProc because the template's own texts are compared:
            // control 999 must still read "Start", where the opened dialog shows a title such as
            // "START (A8)".
            HWND d = CreateDialogParamA(GetModuleHandleA(nullptr), name.c_str(), nullptr, BareDlgProc, 0);
            ASSERT_NE(d, nullptr);
            ShowWindow(d, SW_HIDE);
            EXPECT_EQ(D::Caption(d), kCaption);
            std::vector<Expect> expect;
            // Threshold rows: models 4 and 5 the start row and n - 1 stops, model 6 n stops with
            // "CH 8" on word 0 and the start threshold in its group.
            for (int k = 0; k < kThresholdWords; ++k) {
                const DacWordIds& r = kDacWordIds[k];
                // For n = 3, models 4 and 5 have rows for words 0 to 2 and model 6 for words 1 to
                // 3. Model 6 then still has the edit, level list and bar of word 0, but its edge
                // and pulse lists appear only at n = 8, where that word also serves "CH 8".
                const bool row = veror ? k >= 1 && k <= n : k < n;
                const bool level = row || (veror && k == 0);
                const bool edges = row || (veror && k == 0 && n == 8);
                expect.push_back({r.check, Kind::Check, ch[k], row});
                expect.push_back({r.edit, Kind::Edit, nullptr, level});
                expect.push_back({r.level, Kind::List, nullptr, level});
                expect.push_back({r.edge, Kind::List, nullptr, edges});
                expect.push_back({r.pulse, Kind::List, nullptr, edges});
                HWND bar = GetDlgItem(d, r.bar);
                // The bar is checked apart from the table, by IsScrollBar. A missing one is
                // reported here and the loop continues.
                EXPECT_EQ(bar != nullptr, level) << r.bar;
                if (bar) {
                    EXPECT_TRUE(IsScrollBar(bar)) << r.bar;
                }
            }
            expect.push_back({IDC_DAC_CH8, Kind::Check, "CH 8", veror && n == 8});
            // ROI rows, one per input; models 4 and 5 below eight inputs end with the start's.
            for (int i = 0; i < kThresholdWords; ++i) {
                const DacInputIds& r = kDacInputIds[i];
                const bool row = i < n;
                // With three inputs on models 4 and 5 the labels run "Input 1:", "Input 2:",
                // "Start:". With eight, the last one stays "Input 8:", as it does on model 6.
                const char* label = !veror && n < 8 && i == n - 1 ? "Start:" : input[i];
                expect.push_back({r.check, Kind::Check, label, row});
                for (int edit : {r.count, r.roimin, r.roimax, r.cftlow, r.cfthigh}) expect.push_back({edit, Kind::Edit, nullptr, row});
            }
            expect.push_back({IDC_DAC_STARTRISING, Kind::Check, "Start with rising edge", true});
            // On models 4 and 5, n = 2 means the start and a single stop, which leaves no other
            // stop to copy to. Model 6 has the button even with one input, since its word 0 takes
            // a copy of "CH 1" too.
            expect.push_back({IDC_DAC_COPYALL, Kind::Button, "Copy to All", veror || n > 2});
            expect.push_back({IDC_DAC_TOFDELAY, Kind::List, nullptr, !veror && n == 1});
            expect.push_back({IDC_DAC_STARTINPUT, Kind::Radio, "Start Input", veror});
            // Texts are compared exactly, and the one-input template spells this caption with an
            // underscore.
            expect.push_back({IDC_DAC_MULTISTART, Kind::Radio, n == 1 ? "CH 1 (Multi_Start)" : "CH 1 (Multi-Start)", veror});
            expect.push_back({IDC_DAC_SHOWSTARTS, Kind::Check, "Show Start Events in spectrum", veror});
            expect.push_back({IDOK, Kind::Button, "OK", true});
            expect.push_back({IDCANCEL, Kind::Button, "Cancel", true});
            expect.push_back({IDC_DAC_APPLY, Kind::Button, "Apply", true});
            for (const Expect& e : expect) CheckControl(d, e, name);
            for (const char* head : {"Threshold (V)", "Edge:", "Pulse width mode:", "ROI Presets", "CFT",
                                     "Time after Peak/ Time to Peak:", "Max. Width:"})
                EXPECT_TRUE(HasStatic(d, head)) << head;
            EXPECT_EQ(HasStatic(d, "Additional Delay to all TOF inputs:"), !veror && n == 1);
            EXPECT_EQ(HasStatic(d, "(equal to CH6 threshold)"), veror && n == 8);
            EXPECT_EQ(HasStatic(d, "Start Sweep:"), veror);
            EXPECT_EQ(HasGroupBox(d, "Start Input discriminator"), veror);
            // The dialog is modeless, so it is ended by DestroyWindow; it must go before the next
            // template is created.
            DestroyWindow(d);
        }
    }
}

class DacDlgWindowTest : public HardwDlgTest {
protected:
    // "HARDWDLG2" on this thread, the script on a second one; the end code.
    INT_PTR Run(std::function<void(HWND)> script)
    {
        // The driver has to exist before the modal call, because DialogBoxParamA does not return
        // until the dialog has ended.
        DialogDriver driver(std::move(script));
        return DialogBoxParamA(GetModuleHandleA(nullptr), "HARDWDLG2", nullptr, HardwDlgProc, 0);
    }
    // "In&puts..." pressed; the threshold dialog it opened, or null.
    static HWND OpenInputs(HWND settings)
    {
        // Posted, not sent: the command opens a modal dialog, and a sent message would hold the
        // script until that dialog closed, leaving nobody to drive it.
        PostMessageA(settings, WM_COMMAND, MAKEWPARAM(IDC_HW_INPUTS, BN_CLICKED), 0);
        return D::WaitForDialog(kCaption);
    }
};

TEST_F(DacDlgWindowTest, OpenedByInputsDrivenAndCommitted)
{
    Start(1);
    gModuleRecord[0].ModelType = 4;
    gModuleRecord[0].DacOffsets[1] = 4;
    const int s0 = InputSpectrum(0, 0);
    // Filled in by the script while the dialogs are open and checked after Run has returned.
    bool handleSet = false, nimDisabled = false, handleCleared = false, settingsRefilled = false;
    std::string title, scrolled;
    const INT_PTR result = Run([&](HWND settings) {
        HWND dac = OpenInputs(settings);
        ASSERT_NE(dac, nullptr);
        handleSet = hDacDlg == dac;
        title = D::Text(dac, 999);
        D::Text(dac, kDacWordIds[1].edit, "0.5");
        HWND bar = GetDlgItem(dac, kDacWordIds[2].bar);
        // A thumb position counts down from 4095: 1500 gives code 4095 - 1500 = 2595, shown as
        // (2048 - 2595) / 1000 = -0.547 V.
        SendMessageA(dac, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 1500), reinterpret_cast<LPARAM>(bar));
        scrolled = D::Text(dac, kDacWordIds[2].edit);
        // Entry 1 is "Fast NIM", which stores NimDacCode and disables the row's edit.
        D::Pick(dac, kDacWordIds[3].level, 1);
        nimDisabled = !D::Enabled(dac, kDacWordIds[3].edit);
        D::Ok(dac);
        ASSERT_TRUE(D::WaitGone(dac));
        handleCleared = hDacDlg == nullptr;
        // Cancel keeps the edits of the working copy for the settings dialog's commit.
        dac = OpenInputs(settings);
        ASSERT_NE(dac, nullptr);
        D::Text(dac, kDacInputIds[0].roimin, "33");
        D::Cancel(dac);
        ASSERT_TRUE(D::WaitGone(dac));
        // The settings dialog must have outlived both threshold dialogs, with its handle
        // unchanged, or the OK below would have nothing to commit.
        settingsRefilled = IsWindow(settings) && hHardwDlg == settings;
        EXPECT_TRUE(D::Click(settings, IDOK));
    });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(handleSet);
    // The letter stands for module 0, and the number is the module's input count, as the start is
    // its last input.
    EXPECT_EQ(title, "START (A8)");
    EXPECT_EQ(scrolled, "-0.547");
    EXPECT_TRUE(nimDisabled);
    EXPECT_TRUE(handleCleared);
    EXPECT_TRUE(settingsRefilled);
    EXPECT_EQ(hDacDlg, nullptr);
    // The mask keeps the 14-bit code and drops the edge in bits 14 and 15 and the flags above. The
    // typed 0.5 V becomes 2048 - 500 = 1548.
    EXPECT_EQ(gTav[0].vdac[1] & 0x3FFF, 1548u);
    EXPECT_EQ(gTav[0].vdac[2] & 0x3FFF, 2595u);
    EXPECT_EQ(gTav[0].vdac[3] & 0x3FFF, NimDacCode);
    // The stored word stays 1548; the offset of 4 enters only in what the DAC is given, 1552.
    EXPECT_EQ(DacCodes(0).at(1), 1548 + 4) << "the last programming of the DACs, offset added";
    EXPECT_EQ(gSetting[s0].roimin, 33);
}

// The main window's commit of open dialogs (a start, the exit) applies an open threshold
// dialog with its OK before it commits the module settings dialog.
TEST_F(DacDlgWindowTest, TheMainWindowsCommitAppliesAnOpenThresholdDialogFirst)
{
    Start(1);
    gModuleRecord[0].ModelType = 4;
    const INT_PTR result = Run([&](HWND settings) {
        HWND dac = OpenInputs(settings);
        ASSERT_NE(dac, nullptr);
        D::Text(dac, kDacWordIds[1].edit, "0.5");
        // The script presses OK in neither dialog, so both closing and the stored threshold must
        // come from this call.
        CommitOpenSettingsDialogs();
        EXPECT_TRUE(D::WaitGone(dac));
        EXPECT_TRUE(D::WaitGone(settings));
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(hDacDlg, nullptr);
    EXPECT_EQ(hHardwDlg, nullptr);
    EXPECT_EQ(gTav[0].vdac[1] & 0x3FFF, 1548u);
}

TEST_F(DacDlgWindowTest, ADestroyedDialogLeavesNoHandle)
{
    Start(1);
    gModuleRecord[0].ModelType = 6;
    gModule[0].tofnum = 3;
    // No settings dialog is open here to take the working copies, so the test does it, after
    // setting model and input count and before the dialog is created on DlgModule.
    CopySettingsToDlg();
    DlgModule = 0;
    HWND d = CreateDialogParamA(GetModuleHandleA(nullptr), DacTemplateOf(0).c_str(), nullptr, DacDlgProc, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(D::Caption(d), kCaption);
    EXPECT_NE(GetDlgItem(d, IDC_DAC_MULTISTART), nullptr) << "the model 6 template";
    // Word 4 is "CH 4" on model 6; three inputs end at word 3.
    EXPECT_EQ(GetDlgItem(d, kDacWordIds[4].edit), nullptr) << "three inputs";
    EXPECT_EQ(hDacDlg, d);
    // Destroyed without OK or Cancel, so the handle has to be cleared by the destruction itself
    // and not by the buttons' handling.
    DestroyWindow(d);
    EXPECT_EQ(hDacDlg, nullptr);
}

} // namespace
