// Every edit field of VORLIX's dialogs (the ROI editors have their own test) against every slip
// of typing, enumerated from the dialogs' own tables (FieldTables.h, FileRules.h,
// PrintSettings.h) and FieldSlips.h: the button that reads the fields takes nothing, a message
// names the field and what it takes, the field holds the focus with its text selected and the
// dialog stays open. The texts a dialog shows when it opens are texts its fields take, and a
// valid text is taken exactly. The dialogs run in-process, modeless, against the test's server
// stand-in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AnalysisDialogs.h"
#include "AnalysisIds.h"
#include "AnalysisState.h"
#include "ColorDialogs.h"
#include "CustomTransform.h"
#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayTexts.h"
#include "DisplayWindows.h"
#include "FieldSlips.h"
#include "FieldTables.h"
#include "FileCommands.h"
#include "Frame.h"
#include "InProcessServer.h"
#include "Options.h"
#include "PeakEval.h"
#include "PrintQueueIds.h"
#include "Printing.h"
#include "ServerData.h"
#include "TextDialogs.h"
#include "ViewDialogs.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=1\r\nreplver=1\r\n";

// Copies raw memory, padding and embedded zeros included, so two snapshots compare byte for byte.
// Where the object holds a pointer, only the address is captured, not what it points to.
std::string Bytes(const void* p, size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

// Text beyond 255 characters is cut off; a missing control gives an empty string.
std::string Text(HWND dialog, int id)
{
    char text[256] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// LB_GETTEXT has no length argument and would write past the buffer, so the length is asked for
// first. That length leaves out the terminator, hence "less than", not "at most". For a line that
// does not exist both messages return LB_ERR and the result is an empty string; the cast keeps the
// comparison with -1 signed.
std::string ListLine(HWND dialog, LRESULT line)
{
    char text[256] = {};
    if (SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_GETTEXTLEN, line, 0) < static_cast<LRESULT>(sizeof text))
        SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_GETTEXT, line, reinterpret_cast<LPARAM>(text));
    return text;
}

// Sends the dialog the notification a pressed button would send. The call returns only after the
// dialog procedure has handled it, so callers can check results on the next line. Unlike BM_CLICK
// it leaves the button's own state and the focus alone.
void Click(HWND dialog, int id)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// A hidden dialog counts as closed too: EndDialog on a modeless dialog hides the window without
// destroying it. That is why the tests still call DestroyWindow after seeing a dialog close.
bool Open(HWND dialog)
{
    return IsWindow(dialog) && IsWindowVisible(dialog);
}

// Each test gets a freshly started frame with a display of spectrum 0 (single_) and one of
// spectrum 1 (map_). A test opens a dialog, lets CheckEverySlip try the bad texts against a
// snapshot of the state, then enters valid texts and checks where they were stored.
class DialogFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _putenv("KORV_UI_AUTO=1");
        ResetAnalysisState();
        FixtureLayout l;
        l.nbase = 2;
        l.nused = 2;
        // The 6000 of spectrum 0 is repeated in the tests as PeakFields(6000), so the two have to
        // change together.
        l.spectra = {{0, 6000, 1, 0, "Peaks", PeakCounts(6000)}, {1, 4096, 1, 64, "Map", std::vector<uint32_t>(4096, 3)}};
        server_.Publish(l);
        run_ = std::make_unique<FrameRun>();
        ASSERT_TRUE(run_->started);
        for (HWND window : run_->Displays()) {
            // The conditional selects which pointer is assigned: spectrum 0 goes to single_, any
            // other to map_. With several displays of one kind the last one stays.
            DisplayRecord* d = RecordOfWindow(window);
            (d->spectrum == 0 ? single_ : map_) = d;
        }
        ASSERT_NE(single_, nullptr);
        // The map need not have a display right after the start. The command then opens one, and
        // the windows are searched again.
        if (!map_) {
            SendMessageA(gFrame.frame, WM_COMMAND, 121, 0); // Open All
            for (HWND window : run_->Displays())
                if (RecordOfWindow(window)->spectrum == 1) map_ = RecordOfWindow(window);
        }
        ASSERT_NE(map_, nullptr);
    }
    // Also runs when an ASSERT in SetUp or in the test stopped early, so the calibration dialog
    // may still be open and run_ may be null. The dialog goes before the frame that owns it, and
    // the shared state is reset last so nothing carries over to the next test.
    void TearDown() override
    {
        if (HWND d = static_cast<HWND>(gCalibWork.dialog)) DestroyWindow(d);
        run_.reset();
        ResetAnalysisState();
    }

    // The dialog is modeless, so the call returns at once and the test can drive it. lParam
    // reaches the procedure with WM_INITDIALOG: a display record, the address of a colour, or 0.
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and null
    // returned.
    HWND OpenDialog(const char* name, DLGPROC proc, LPARAM lParam = 0)
    {
        HWND dialog = CreateDialogParamA(gFrame.instance, name, gFrame.frame, proc, lParam);
        EXPECT_NE(dialog, nullptr) << name;
        // Needed for the checks: the controls of a hidden dialog are not visible either, so
        // CheckEverySlip would skip every field and return 0.
        if (dialog) ShowWindow(dialog, SW_SHOW);
        return dialog;
    }

    // Every usable field of `rules` x every slip, each typed into the dialog as it opened,
    // then `take` pressed: nothing of `state` changes, the message names the field and what it
    // takes, the field has the focus with all its text selected, and the dialog stays open. The
    // texts the dialog showed are put back afterwards; the count of fields checked is returned.
    int CheckEverySlip(HWND dialog, const std::vector<FieldRule>& rules, int take, const std::function<std::string()>& state)
    {
        // The texts of all rules are kept, usable or not, because they are the known starting
        // point that is put back before each slip.
        std::map<int, std::string> shown;
        for (const FieldRule& rule : rules) {
            shown[rule.id] = Text(dialog, rule.id);
            if (IsWindowVisible(GetDlgItem(dialog, rule.id)) && IsWindowEnabled(GetDlgItem(dialog, rule.id))) {
                EXPECT_TRUE(FieldTakes(rule, shown[rule.id])) << rule.name << " shows \"" << shown[rule.id] << "\"";
            }
        }
        int checked = 0;
        for (const FieldRule& rule : rules) {
            const HWND item = GetDlgItem(dialog, rule.id);
            // A hidden or disabled field is not counted, so the exact count a caller expects also
            // proves that the dialog offered all the fields meant to be tested.
            if (!IsWindowVisible(item) || !IsWindowEnabled(item)) continue;
            ++checked;
            for (const std::string& slip : FieldSlips(rule)) {
                // Putting every field back first leaves exactly one wrong text in the dialog.
                // Otherwise the slip of an earlier field could be the one reported.
                for (const FieldRule& r : rules) SetDlgItemTextA(dialog, r.id, shown[r.id].c_str());
                SetDlgItemTextA(dialog, rule.id, slip.c_str());
                // Taken after the typing, so that only changes made by pressing the button count.
                const std::string before = state();
                const size_t messages = ui_.requests.size();
                Click(dialog, take);
                const std::string where = std::string(rule.name) + " \"" + slip + "\"";
                // Compared inside EXPECT_TRUE so that a failure does not print the raw bytes of
                // both snapshots.
                EXPECT_TRUE(state() == before) << where << ": something changed";
                EXPECT_TRUE(Open(dialog)) << where;
                EXPECT_EQ(ui_.requests.size(), messages + 1) << where;
                // Without a new message, back() would be an older one or, on an empty list,
                // undefined. The missing message has already been recorded as a failure.
                if (ui_.requests.size() == messages) continue;
                const std::string& message = ui_.requests.back();
                // The bar before the name and the colon after it make the whole name match: a
                // field whose name merely begins or ends the same way is not accepted.
                EXPECT_NE(message.find(std::string("|VORLIX|") + rule.name + ": "), std::string::npos) << message;
                EXPECT_NE(message.find(" is not " + FieldAccepts(rule)), std::string::npos) << message;
                const HWND focus = GetFocus();
                // In a combo box the focus sits in its edit child, so the parent of the focused
                // window is accepted as well.
                EXPECT_TRUE(focus == item || GetParent(focus) == item) << where << ": the focus is elsewhere";
                // The start values cannot pass by themselves: if EM_GETSEL wrote nothing, first
                // would still be 1. The end is the position after the last selected character, so
                // a fully selected text gives its length, and an empty slip gives 0 and 0.
                DWORD first = 1, last = 0;
                SendMessageA(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
                EXPECT_EQ(first, 0u) << where;
                EXPECT_EQ(last, slip.size()) << where;
            }
        }
        // Callers go on to fill in only some of the fields, so the last slip must not remain in
        // the dialog.
        for (const FieldRule& r : rules) SetDlgItemTextA(dialog, r.id, shown[r.id].c_str());
        return checked;
    }

    // The options belong to the snapshot because a view dialog can write there too: SINGLVIEW
    // stores its threshold in gOptions, not in the record.
    std::string Display(const DisplayRecord* d) const
    {
        return Bytes(d, sizeof *d) + Bytes(&gOptions, sizeof gOptions);
    }

    // Members are built in this order, so the folder, the message recorder and the server exist
    // before SetUp starts the frame. The two record pointers own nothing.
    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    InProcessServer server_;
    std::unique_ptr<FrameRun> run_;
    DisplayRecord* single_ = nullptr;
    DisplayRecord* map_ = nullptr;
};

TEST_F(DialogFieldsTest, TheViewDialogsTakeTheirFieldsWholeOrNothing)
{
    // AXIS.
    HWND dialog = OpenDialog("AXIS", AxisDlgProc, reinterpret_cast<LPARAM>(single_));
    EXPECT_EQ(CheckEverySlip(dialog, AxisFields(), IDOK, [&] { return Display(single_); }), 8);
    // Field i gets i + 11, that is 11 to 18. All values differ, so two fields stored in each
    // other's place would be noticed.
    for (int i = 0; i < 8; ++i) SetDlgItemTextA(dialog, kAxisFields[i].rule.id, std::to_string(i + 11).c_str());
    Click(dialog, IDOK);
    EXPECT_FALSE(Open(dialog));
    for (int i = 0; i < 8; ++i) EXPECT_EQ(single_->axis.*kAxisFields[i].field, i + 11) << kAxisFields[i].rule.name;
    DestroyWindow(dialog);

    // SCALE.
    dialog = OpenDialog("SCALE", ScaleDlgProc, reinterpret_cast<LPARAM>(single_));
    EXPECT_EQ(CheckEverySlip(dialog, ScaleFields(), IDOK, [&] { return Display(single_); }), 2);
    // 4294967295 is the largest unsigned 32-bit value and must arrive undiminished; the blanks
    // around -7 must be accepted.
    SetDlgItemTextA(dialog, 504, "4294967295");
    SetDlgItemTextA(dialog, 505, " -7 ");
    Click(dialog, IDOK);
    EXPECT_FALSE(Open(dialog));
    EXPECT_EQ(single_->view.upper, 4294967295.0);
    EXPECT_EQ(single_->view.lower, -7);
    DestroyWindow(dialog);

    // SINGLVIEW: OK and ">> MAP" read the same fields.
    dialog = OpenDialog("SINGLVIEW", SingleViewDlgProc, reinterpret_cast<LPARAM>(single_));
    const std::vector<FieldRule> single = SingleViewFields(single_->channels);
    EXPECT_EQ(CheckEverySlip(dialog, single, IDOK, [&] { return Display(single_); }), 3);
    // CheckEverySlip pressed only OK, so the other button gets its own bad text: the dialog must
    // stay and the display must remain a single view. A valid text is then put back, since OK
    // would refuse this one as well.
    SetDlgItemTextA(dialog, 1245, "60x");
    Click(dialog, 3);
    EXPECT_TRUE(Open(dialog));
    EXPECT_EQ(single_->viewKind, ViewSingle);
    SetDlgItemTextA(dialog, 1245, "0");
    SetDlgItemTextA(dialog, 503, "7");
    SetDlgItemTextA(dialog, 1122, "-3");
    Click(dialog, IDOK);
    EXPECT_FALSE(Open(dialog));
    EXPECT_EQ(single_->symbolSize, 7u);
    EXPECT_EQ(gOptions.threshold, -3);
    DestroyWindow(dialog);

    // MAPVIEW and ISOVIEW of the map.
    dialog = OpenDialog("MAPVIEW", MapViewDlgProc, reinterpret_cast<LPARAM>(map_));
    EXPECT_EQ(CheckEverySlip(dialog, MapViewFields(map_->channels), IDOK, [&] { return Display(map_); }), 1);
    SetDlgItemTextA(dialog, 1245, "32");
    Click(dialog, IDOK);
    EXPECT_FALSE(Open(dialog));
    EXPECT_EQ(map_->rowLength, 32);
    DestroyWindow(dialog);
    dialog = OpenDialog("ISOVIEW", IsoViewDlgProc, reinterpret_cast<LPARAM>(map_));
    EXPECT_EQ(CheckEverySlip(dialog, IsoViewFields(), IDOK, [&] { return Display(map_); }), 3);
    SetDlgItemTextA(dialog, 1248, "90");
    SetDlgItemTextA(dialog, 1249, "30.25");
    SetDlgItemTextA(dialog, 1250, "60.5");
    Click(dialog, IDOK);
    EXPECT_FALSE(Open(dialog));
    EXPECT_EQ(map_->iso.precession, 90);
    EXPECT_EQ(map_->iso.tilt, 30.25);
    // Typed as a percentage and stored as a fraction, 60.5 becoming 0.605, which has no exact
    // binary form; hence the tolerant comparison. 30.25 is exact and is compared directly.
    EXPECT_DOUBLE_EQ(map_->iso.heightFraction, 0.605);
    DestroyWindow(dialog);
}

TEST_F(DialogFieldsTest, ThePeakCalibrationAndTransformDialogsTakeTheirFieldsWholeOrNothing)
{
    // SINGLEVAL and SINGLGAUSSFIT: New Eval and New Fit read the region, Save the log's name.
    const auto peak = [] { return Bytes(&gPeakEval, sizeof gPeakEval) + Bytes(&gOptions, sizeof gOptions); };
    SetPeakRegion(*single_, 940, 1060, false);
    ASSERT_EQ(EvalRoi(), 1);
    HWND dialog = OpenDialog("SINGLEVAL", SinglEvalDlgProc);
    // The dialog has two groups of fields with a button each, so each group is checked with the
    // button that reads it.
    EXPECT_EQ(CheckEverySlip(dialog, PeakFields(6000), IDC_PEAK_NEW, peak), 4);
    EXPECT_EQ(CheckEverySlip(dialog, PeakLogFields(), IDC_PEAK_SAVE, peak), 1);
    // Differs from the region 940 to 1060 set above, so the checks cannot pass on values left
    // unchanged.
    SetDlgItemTextA(dialog, IDC_PEAK_FIRST, "900");
    SetDlgItemTextA(dialog, IDC_PEAK_END, "1100");
    Click(dialog, IDC_PEAK_NEW);
    EXPECT_EQ(gPeakEval.firstChannel, 900);
    EXPECT_EQ(gPeakEval.endChannel, 1100);
    SetDlgItemTextA(dialog, IDC_PEAK_LOGFILE, "PEAKS.LOG");
    Click(dialog, IDC_PEAK_SAVE);
    EXPECT_STREQ(gOptions.logfile, "PEAKS.LOG");
    DestroyWindow(dialog);
    SetPeakRegion(*single_, 940, 1060, true);
    ASSERT_EQ(FitRoiGauss(), 1);
    dialog = OpenDialog("SINGLGAUSSFIT", SinglGaussFitDlgProc);
    EXPECT_EQ(CheckEverySlip(dialog, PeakFields(6000), IDC_PEAK_NEW, peak), 4);
    SetDlgItemTextA(dialog, IDC_PEAK_FIRST, "950");
    SetDlgItemTextA(dialog, IDC_PEAK_END, "1050");
    Click(dialog, IDC_PEAK_NEW);
    EXPECT_EQ(gPeakEval.firstChannel, 950);
    EXPECT_EQ(gPeakEval.endChannel, 1050);
    DestroyWindow(dialog);

    // PROMPTLOGF.
    dialog = OpenDialog("PROMPTLOGF", PromptLogfDlgProc);
    EXPECT_EQ(CheckEverySlip(dialog, LogNameFields(), IDOK, [] { return Bytes(&gOptions, sizeof gOptions); }), 1);
    // A name with a blank in it is valid, and it differs from the PEAKS.LOG stored earlier in this
    // test.
    SetDlgItemTextA(dialog, IDC_LOG_NAME, "RUN 7.TXT");
    Click(dialog, IDOK);
    EXPECT_FALSE(Open(dialog));
    EXPECT_STREQ(gOptions.logfile, "RUN 7.TXT");
    DestroyWindow(dialog);

    // DLGCALIB of a cubic, every coefficient shown: "<< Add" reads a point, OK the rest.
    CalibrationDlg(gFrame.frame, single_);
    dialog = static_cast<HWND>(gCalibWork.dialog);
    ASSERT_NE(dialog, nullptr);
    SendDlgItemMessageA(dialog, IDC_CAL_FORMULA, CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL sends no notification, so the change is announced by hand. Without it the
    // dialog would not react to the new formula.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CAL_FORMULA, CBN_SELCHANGE), 0);
    // Covers both buttons: a refused "<< Add" must add no line to the list, and a refused OK must
    // leave the spectrum's settings, values and texts as they were.
    const auto calibration = [&] {
        std::string points;
        const LRESULT n = SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) points += ListLine(dialog, i);
        return points + Bytes(&gServer.settings[0], sizeof gServer.settings[0]) +
               Bytes(gServer.views[0].valueview, 64 * sizeof(double)) + Bytes(gServer.views[0].textview, 800);
    };
    // CheckEverySlip requires the texts shown at its start to be valid, so both fields of the
    // point are filled first.
    SetDlgItemTextA(dialog, IDC_CAL_CHANNEL, "0");
    SetDlgItemTextA(dialog, IDC_CAL_VALUE, "0");
    EXPECT_EQ(CheckEverySlip(dialog, CalibPointFields(), IDC_CAL_ADD, calibration), 2);
    EXPECT_EQ(CheckEverySlip(dialog, CalibFields(), IDOK, calibration), 5);
    SetDlgItemTextA(dialog, IDC_CAL_CHANNEL, "12.5");
    SetDlgItemTextA(dialog, IDC_CAL_VALUE, "-3e2");
    Click(dialog, IDC_CAL_ADD);
    EXPECT_EQ(ListLine(dialog, 0), "  12.500\t-300");
    const char* coefs[4] = {"1.5", "-0.25", "2e-6", "7"};
    const int ids[4] = {IDC_CAL_P0, IDC_CAL_P1, IDC_CAL_P2, IDC_CAL_P3};
    for (int k = 0; k < 4; ++k) SetDlgItemTextA(dialog, ids[k], coefs[k]);
    SetDlgItemTextA(dialog, IDC_CAL_UNIT, "MeV");
    Click(dialog, IDOK);
    EXPECT_EQ(gCalibWork.dialog, nullptr);
    const double* v = gServer.views[0].valueview;
    // The expected value is read from the same text with strtod, so equality is exact even for
    // 2e-6. The four coefficients lie one after another from caloff.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[SpectrumValue::caloff + k], std::strtod(coefs[k], nullptr)) << coefs[k];
    EXPECT_STREQ(static_cast<const SpectrumTexts*>(gServer.views[0].textview)->calunit, "MeV");

    // CUSTTRANS of formula 1 (two parameters).
    ASSERT_NE(gCustom.library, nullptr);
    CustTransDlg(gFrame.frame, single_);
    dialog = static_cast<HWND>(gCustom.dialog);
    ASSERT_NE(dialog, nullptr);
    const auto custom = [] {
        return std::to_string(gDisplays.windowCount) + Bytes(gCustom.forms, sizeof gCustom.forms);
    };
    const CustomFormEntry& f = gCustom.forms[0];
    // The formula's own labels serve as the field names, which is why the message further down
    // speaks of "Divisor D".
    const char* labels[4] = {f.label[0], f.label[1], f.label[2], f.label[3]};
    EXPECT_EQ(CheckEverySlip(dialog, CustomFields(labels), IDC_CUST_CREATE, custom), 4);
    // A refused field keeps the formula it belongs to.
    SetDlgItemTextA(dialog, IDC_CUST_PARAM2, "3.5");
    // This moves the selection to the second formula before the dialog is told. Finding 0
    // afterwards therefore means the dialog moved it back when it refused the 3.5.
    SendDlgItemMessageA(dialog, IDC_CUST_FORMULA, CB_SETCURSEL, 1, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_CUST_FORMULA, CBN_SELCHANGE), 0);
    EXPECT_EQ(gCustom.current, 0);
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_CUST_FORMULA, CB_GETCURSEL, 0, 0), 0);
    EXPECT_NE(ui_.requests.back().find("Divisor D: \"3.5\""), std::string::npos) << ui_.requests.back();
    SetDlgItemTextA(dialog, IDC_CUST_TITLE, "Scaled");
    SetDlgItemTextA(dialog, IDC_CUST_LENGTH, "5000");
    SetDlgItemTextA(dialog, IDC_CUST_PARAM1, "-6");
    SetDlgItemTextA(dialog, IDC_CUST_PARAM2, "4");
    const int before = gDisplays.windowCount;
    Click(dialog, IDC_CUST_CREATE);
    ASSERT_EQ(gDisplays.windowCount, before + 1);
    // Window records follow the baseCount base records, so with the earlier window count in
    // before, the new display is at baseCount + before.
    const CustomFormParams p = CustomParamsOf(*DisplayAt(gDisplays.baseCount + before));
    EXPECT_EQ(p.length, 5000);
    EXPECT_EQ(p.param1, -6);
    EXPECT_EQ(p.param2, 4);
    EXPECT_STREQ(gCustom.forms[0].title, "Scaled");
}

TEST_F(DialogFieldsTest, TheTextColourKeyAndPrintDialogsTakeTheirFieldsWholeOrNothing)
{
    // PALETTE1: OK hands back the colour of the three fields or nothing.
    uint32_t color = 0x02010203;
    // The dialog writes through this address, so the variable has to live until the dialog is
    // closed. Its top byte is the palette flag, which the comparison below masks out.
    HWND dialog = OpenDialog("PALETTE1", PaletteDlgProc, reinterpret_cast<LPARAM>(&color));
    EXPECT_EQ(CheckEverySlip(dialog, PaletteFields(), IDOK, [&] { return std::to_string(color); }), 3);
    for (int k = 0; k < 3; ++k) SetDlgItemTextA(dialog, kPaletteFirstEdit + k, std::to_string(10 * (k + 1)).c_str());
    Click(dialog, IDOK);
    EXPECT_FALSE(Open(dialog));
    EXPECT_EQ(color & 0xFFFFFF, static_cast<uint32_t>(RGB(10, 20, 30)));
    DestroyWindow(dialog);

    // COMMENTS of the active display's spectrum.
    SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(single_->window), 0);
    const char* labels[13];
    for (int i = 0; i < 13; ++i) labels[i] = gOptions.commentLabels[i];
    const auto texts = [] { return Bytes(gServer.views[0].textview, 1020); };
    // No record is passed, so the display activated above decides whose texts are edited.
    dialog = OpenDialog("COMMENTS", CommentsDlgProc);
    EXPECT_EQ(CheckEverySlip(dialog, CommentFields(labels), IDOK, texts), 13);
    for (int i = 0; i < 13; ++i) SetDlgItemTextA(dialog, kCommentTextIds[i], ("line " + std::to_string(i)).c_str());
    Click(dialog, IDOK);
    EXPECT_FALSE(Open(dialog));
    for (int i = 0; i < 13; ++i)
        EXPECT_STREQ(static_cast<const char*>(gServer.views[0].textview) + kCommentOffsets[i], ("line " + std::to_string(i)).c_str());
    DestroyWindow(dialog);

    // SLICE of the map.
    SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(map_->window), 0);
    SendMessageA(gFrame.frame, WM_COMMAND, 1075, 0);
    dialog = gFrame.sliceDialog;
    ASSERT_NE(dialog, nullptr);
    // The window count shows whether a refused number still opened a slice display.
    const auto slices = [] { return std::to_string(gDisplays.windowCount) + Bytes(&gSliceDialog, sizeof gSliceDialog); };
    EXPECT_EQ(CheckEverySlip(dialog, SliceFields(), 1273, slices), 1);
    SetDlgItemTextA(dialog, kSliceEdit, "5");
    Click(dialog, 1273);
    ASSERT_NE(RecordOfWindow(gSliceDialog.target), nullptr);
    EXPECT_EQ(RecordOfWindow(gSliceDialog.target)->derivedParam, 5);
    SendMessageA(dialog, WM_CLOSE, 0, 0);

    // FCMDS.
    dialog = OpenDialog("FCMDS", FcmdsDlgProc);
    EXPECT_EQ(CheckEverySlip(dialog, FcmdsFields(), IDOK, [] { return Bytes(&gOptions, sizeof gOptions); }), 12);
    const std::string longest(38, 'c');
    // The fields run from 1213 to 1224 for fkeys[0] to fkeys[11]; the first and the last are
    // tried, the first with 38 characters that must be kept whole.
    SetDlgItemTextA(dialog, 1213, longest.c_str());
    SetDlgItemTextA(dialog, 1224, "run last.ctl");
    Click(dialog, IDOK);
    EXPECT_FALSE(Open(dialog));
    EXPECT_EQ(std::string(gOptions.fkeys[0]), longest);
    EXPECT_STREQ(gOptions.fkeys[11], "run last.ctl");
    DestroyWindow(dialog);

    // PRINTQUEUE: "&Change " the entry (without zones), "Chang&e" the margins (with zones), OK
    // the font; lengths in inch at 600 pixels per inch.
    dialog = OpenDialog("PRINTQUEUE", PrintQueueDlgProc);
    gPrintSettings.xPixPerInch = gPrintSettings.yPixPerInch = 600;
    gPrintSettings.xOffset = gPrintSettings.yOffset = 0;
    gPrintSettings.Units = 1;
    // Clicked rather than assigned, so that the dialog's controls follow the setting. BM_CLICK
    // toggles, hence the test beforehand.
    if (gPrintSettings.Enable) SendDlgItemMessageA(dialog, IDC_PQ_ENABLE, BM_CLICK, 0, 0);
    ASSERT_EQ(gPrintSettings.Enable, 0);
    SendDlgItemMessageA(dialog, IDC_PQ_DISPLAYS, LB_SETCURSEL, 0, 0);
    Click(dialog, IDC_PQ_ADD);
    ASSERT_EQ(gPrintQueue.count, 1);
    SendDlgItemMessageA(dialog, IDC_PQ_QUEUE, LB_SETCURSEL, 0, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_PQ_QUEUE, LBN_SELCHANGE), 0);
    const auto print = [] { return Bytes(&gPrintSettings, sizeof gPrintSettings) + Bytes(&gPrintQueue, sizeof gPrintQueue); };
    EXPECT_EQ(CheckEverySlip(dialog, PrintEntryFields(), IDC_PQ_CHANGE_ENTRY, print), 5);
    const char* entry[5] = {"2", "0.5", "1", "2.25", "3"};
    for (int k = 0; k < 5; ++k) SetDlgItemTextA(dialog, IDC_PQ_PAGE + k, entry[k]);
    Click(dialog, IDC_PQ_CHANGE_ENTRY);
    const PrintQueueEntry& e = gPrintQueue.entries[0];
    EXPECT_EQ(e.page, 2);
    // Lengths are stored in pixels: 0.5 inch x 600 = 300, and likewise 1 gives 600, 2.25 gives
    // 1350 and 3 gives 1800. The page number is not scaled.
    EXPECT_EQ(e.left, 300);
    EXPECT_EQ(e.top, 600);
    EXPECT_EQ(e.width, 1350);
    EXPECT_EQ(e.height, 1800);
    SendDlgItemMessageA(dialog, IDC_PQ_ENABLE, BM_CLICK, 0, 0);
    ASSERT_EQ(gPrintSettings.Enable, 1);
    EXPECT_EQ(CheckEverySlip(dialog, PrintMarginFields(), IDC_PQ_CHANGE_MARGINS, print), 6);
    // The unit buttons read the margins too: a refused one keeps the unit.
    SetDlgItemTextA(dialog, IDC_PQ_HOR_MARGIN, "1,5");
    Click(dialog, IDC_PQ_CM);
    EXPECT_EQ(gPrintSettings.Units, 1);
    // The first two are lengths, 0.5 x 600 = 300 and 0.25 x 600 = 150 pixels. The other four are
    // percentages stored as fractions, 12.5 becoming 0.125, with 100 and 0 both accepted.
    const char* margins[6] = {"0.5", "0.25", "10", "12.5", "100", "0"};
    for (int k = 0; k < 6; ++k) SetDlgItemTextA(dialog, IDC_PQ_HOR_MARGIN + k, margins[k]);
    Click(dialog, IDC_PQ_CHANGE_MARGINS);
    EXPECT_EQ(gPrintSettings.HorMargin, 300);
    EXPECT_EQ(gPrintSettings.VertMargin, 150);
    EXPECT_DOUBLE_EQ(gPrintSettings.LeftMargin, 0.10);
    EXPECT_DOUBLE_EQ(gPrintSettings.TopMargin, 0.125);
    EXPECT_DOUBLE_EQ(gPrintSettings.RightMargin, 1.0);
    EXPECT_DOUBLE_EQ(gPrintSettings.BottomMargin, 0.0);
    EXPECT_EQ(CheckEverySlip(dialog, PrintFontFields(), IDOK, print), 1);
    SetDlgItemTextA(dialog, IDC_PQ_FONTSIZE, "1.75");
    Click(dialog, IDOK);
    EXPECT_FALSE(Open(dialog));
    EXPECT_EQ(gPrintSettings.Fontsize, 1.75);
    DestroyWindow(dialog);
}

} // namespace
