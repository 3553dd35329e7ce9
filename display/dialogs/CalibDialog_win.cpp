// The modeless calibration dialogs "DLGCALIB" and "DLGCALIB2", and the automatic calibration of
// the frame command.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "AnalysisDialogs.h"
#include "AnalysisIds.h"
#include "AnalysisSeam.h"
#include "CalibMath.h"
#include "Calibration.h"
#include "DialogItems_win.h"
#include "FieldTables.h"
#include "FileCommands.h"
#include "FitEngine.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "Options.h"
#include "PeakEval.h"
#include "ServerData.h"

using DialogItems::ItemNumber;
using DialogItems::SetItemF;
using DialogItems::ShowItem;

namespace {

// What the open dialog edits. Its axis, shift and offset are mirrored in gCalibWork, so code that
// replaces the target has to copy these three again.
CalibTarget gTarget;

// The stored handle doubles as the sign that a dialog is open: WM_INITDIALOG sets it and
// CloseCalibDialog clears it.
HWND Dialog()
{
    return static_cast<HWND>(gCalibWork.dialog);
}

// Kind 1 uses p2, kind 2 uses both p2 and p3; with another kind only p0 and p1 stay visible.
void ShowCoefFields(HWND dialog)
{
    const int kind = gCalibWork.kind;
    for (int id : {IDC_CAL_P2_LABEL, IDC_CAL_P2}) ShowItem(dialog, id, kind == 1 || kind == 2);
    for (int id : {IDC_CAL_P3_LABEL, IDC_CAL_P3}) ShowItem(dialog, id, kind == 2);
}

void ShowCalibCoefs(HWND dialog)
{
    const CalibWork& w = gCalibWork;
    SetItemF(dialog, IDC_CAL_P0, "%lg", w.p0);
    SetItemF(dialog, IDC_CAL_P1, "%lg", w.p1);
    SetItemF(dialog, IDC_CAL_P2, "%lg", w.p2);
    SetItemF(dialog, IDC_CAL_P3, "%lg", w.p3);
}

// The fit errors (scaled by the reduced chi-square), each only for a fitted coefficient.
void ShowCalibErrors(HWND dialog)
{
    const int kind = gCalibWork.kind;
    const int ids[4] = {IDC_CAL_E0, IDC_CAL_E1, IDC_CAL_E2, IDC_CAL_E3};
    const bool shown[4] = {true, true, kind == 1 || kind == 2, kind == 2};
    for (int k = 0; k < 4; ++k) {
        ShowItem(dialog, ids[k], shown[k]);
        if (shown[k]) SetItemF(dialog, ids[k], "\xB1 %.3lg", gFit.param[k].error);
    }
}

void ClearCalibErrors(HWND dialog)
{
    for (int id : {IDC_CAL_E0, IDC_CAL_E1, IDC_CAL_E2, IDC_CAL_E3, IDC_CAL_STATUS}) SetDlgItemTextA(dialog, id, "");
}

// The list text is where the points live while the dialog is open. ReadCalibDlg and
// RemoveCalibPoint scan it back, so a format has to keep a tab between the two numbers, and its
// decimals are the precision that survives.
void AppendPoint(HWND dialog, const char* format, double channel, double value)
{
    char line[80];
    std::snprintf(line, sizeof line, format, channel, value);
    SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
}

void LoadCalibToDlg(HWND dialog)
{
    const int s = gTarget.spectrum;
    char name[61] = {};
    // The texts are read only when the server's block is large enough for the structure and is
    // mapped; otherwise the name stays empty.
    if (gServer.bytes[s].text >= sizeof(SpectrumTexts) && gServer.views[s].textview)
        std::snprintf(name, sizeof name, "%.60s", static_cast<const SpectrumTexts*>(gServer.views[s].textview)->cmline[1]);
    char caption[100];
    std::snprintf(caption, sizeof caption, "Calibration of %s", name);
    SetWindowTextA(dialog, caption);
    // The working copy has to be loaded before the controls below are filled from it. SwitchAxis
    // runs this method again on the same window, which is why the list and the combo box are
    // emptied first.
    LoadCalibWork(s, true);
    SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < gCalibWork.pointCount; ++i)
        AppendPoint(dialog, "%8.2lf\t%lg", gCalibWork.pointChannel[i], gCalibWork.pointValue[i]);
    CheckDlgButton(dialog, IDC_CAL_USE, gCalibWork.use ? BST_CHECKED : BST_UNCHECKED);
    SendDlgItemMessageA(dialog, IDC_CAL_UNIT, EM_LIMITTEXT, kCalibUnitBytes - 1, 0);
    SetDlgItemTextA(dialog, IDC_CAL_UNIT, gCalibWork.unit);
    ShowCalibCoefs(dialog);
    ClearCalibErrors(dialog);
    SendDlgItemMessageA(dialog, IDC_CAL_FORMULA, CB_RESETCONTENT, 0, 0);
    for (const char* text : kCalibKindTexts)
        SendDlgItemMessageA(dialog, IDC_CAL_FORMULA, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(dialog, IDC_CAL_FORMULA, CB_SETCURSEL, static_cast<WPARAM>(gCalibWork.kind), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the fields that depend on the kind are adjusted
    // here.
    ShowCoefFields(dialog);
}

// The list's points and the coefficient edits into CalibWork (defaults p0 = 0, p1 = 1, p2 = p3
// = 0 for a hidden edit that does not take its text); false, nothing read, when a shown field
// does not take its text.
bool ReadCalibDlg(HWND dialog)
{
    const std::vector<FieldRule> fields = CalibFields();
    // The check comes before the first change to the working copy, so a refused field leaves the
    // old values whole.
    if (!FieldsTaken(dialog, fields)) return false;
    CalibWork& w = gCalibWork;
    w.p0 = 0.0, w.p1 = 1.0, w.p2 = 0.0, w.p3 = 0.0;
    w.pointCount = 0;
    const LRESULT lines = SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < lines && w.pointCount < kCalibMaxPoints; ++i) {
        char line[80] = {};
        // LB_GETTEXT takes no buffer size, so the length is asked first: 79 characters and the
        // terminator fit, a longer entry is skipped.
        if (SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof line)) continue;
        SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
        double channel = 0, value = 0;
        if (std::sscanf(line, "%lf\t%lf", &channel, &value) == 2) AddCalibWorkPoint(channel, value);
    }
    double* const coefs[4] = {&w.p0, &w.p1, &w.p2, &w.p3};
    // The first four rules of CalibFields have to stand in the order p0 to p3, as they are matched
    // to the coefficients by position.
    for (int k = 0; k < 4; ++k) ItemNumber(dialog, fields[k], coefs[k]);
    return true;
}

// False, nothing applied, when a field does not take its text.
bool ApplyCalibDlg(HWND dialog)
{
    if (!ReadCalibDlg(dialog)) return false;
    CalibWork& w = gCalibWork;
    // A p1 of 0 is replaced by 1, the same default that ReadCalibDlg starts from.
    if (w.p1 == 0.0) w.p1 = 1.0;
    w.use = IsDlgButtonChecked(dialog, IDC_CAL_USE) == BST_CHECKED ? 1 : 0;
    // The buffer is zeroed and copied whole, so a short unit leaves no tail of a longer earlier
    // one.
    char unit[kCalibUnitBytes] = {};
    GetDlgItemTextA(dialog, IDC_CAL_UNIT, unit, sizeof unit);
    std::memcpy(w.unit, unit, sizeof unit);
    StoreCalibPoints(gTarget.spectrum);
    StoreCalibCoefs(gTarget.spectrum);
    return true;
}

// Fits the points as they stand in the list and shows the result; storing it is left to
// ApplyCalibDlg. A fit that finished without converging still returns kFitFinished and shows its
// coefficients, with a note in the status line.
int FitCalibration(HWND dialog)
{
    if (!ReadCalibDlg(dialog)) return 0;
    // Cleared before the fit, so that one that does not finish leaves no errors of an earlier fit
    // beside the coefficients.
    ClearCalibErrors(dialog);
    if (FitCalibrationPoints(true) != kFitFinished) return 0;
    ShowCalibCoefs(dialog);
    ShowCalibErrors(dialog);
    if (!CalibFitConverged())
        SetItemF(dialog, IDC_CAL_STATUS, "The fit did not converge within %d iterations!", gFit.iterations);
    return kFitFinished;
}

void AddCalibPoint(HWND dialog)
{
    if (SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_GETCOUNT, 0, 0) >= kCalibMaxPoints) return;
    const std::vector<FieldRule> fields = CalibPointFields();
    if (!FieldsTaken(dialog, fields)) return;
    double channel = 0, value = 0;
    ItemNumber(dialog, fields[0], &channel);
    ItemNumber(dialog, fields[1], &value);
    // The edit holds a cell of the target axis while the list holds a channel; RemoveCalibPoint
    // converts the other way when it fills the edits.
    AppendPoint(dialog, "%8.3lf\t%lg", CellToChannel(channel, gTarget), value);
}

// The removed point goes back into the edits, so it can be corrected and added again. An entry
// that does not scan as two numbers is deleted without touching the edits.
void RemoveCalibPoint(HWND dialog)
{
    const LRESULT i = SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_GETCURSEL, 0, 0);
    if (i == LB_ERR) return;
    char line[80] = {};
    if (SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof line)) return;
    SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
    double channel = 0, value = 0;
    if (std::sscanf(line, "%lf\t%lf", &channel, &value) == 2) {
        SetItemF(dialog, IDC_CAL_CHANNEL, "%8.3lf", ChannelToCell(channel, gTarget));
        SetItemF(dialog, IDC_CAL_VALUE, "%lg", value);
    }
    SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_DELETESTRING, i, 0);
}

// The fitted centroid of the last peak fit into the point edits.
void TakeFittedPeak(HWND dialog)
{
    // The calibration fit reports through gFit too, so the model is checked before the peak
    // position is taken, and at least one iteration must have run.
    if (gFit.model != FitModelGauss || gFit.iterations < 1) return;
    SetItemF(dialog, IDC_CAL_CHANNEL, "%lg", gPeakEval.position);
    if (gServer.settings[gTarget.spectrum].caluse & 1)
        SetItemF(dialog, IDC_CAL_VALUE, "%lg", ChannelToCalib(gPeakEval.spectrum, gPeakEval.position));
}

void TakeCursor(HWND dialog)
{
    // The dialog is modeless, so its display can be gone by now; it is held as a reference and
    // looked up at each use.
    const DisplayRecord* d = Lookup(gCalibWork.display);
    if (!d) return;
    const uint16_t kind = d->derivedKind & ~DerivedKind::FormulaMask;
    // For axis 1 a plain display gives cursorChannel[1] and cursorCalY, but an XSlice or
    // YProjection display gives cursorChannel[0] and cursorCalX. The formula bits are masked off
    // above so that they do not upset this comparison.
    const bool x = gTarget.axis == 0 || kind == DerivedKind::XSlice || kind == DerivedKind::YProjection;
    SetItemF(dialog, IDC_CAL_CHANNEL, "%d", d->cursorChannel[x ? 0 : 1]);
    if (gServer.settings[gTarget.spectrum].caluse & 1) SetItemF(dialog, IDC_CAL_VALUE, "%lg", x ? d->cursorCalX : d->cursorCalY);
}

// Sends the settings of the target and, after an axis switch, those of the spectrum left behind.
// With previous 5 and target 6 both are stored; with previous equal to the target it is stored
// once. NewSetting follows when the data is in place.
void Publish(int previous)
{
    auto store = [](int s) {
        SettingData published = gServer.settings[s];
        KORV_ROVUD(StoreExtSettingData, &published, s);
    };
    store(gTarget.spectrum);
    if (previous != gTarget.spectrum && IsSpectrum(previous)) store(previous);
    KORV_ROVUD(NewSetting, gTarget.spectrum);
}

// The dialog was made by CreateDialogParamA, so it ends with DestroyWindow, not EndDialog.
// Clearing the handle lets the next command open a dialog again.
void CloseCalibDialog(HWND dialog)
{
    SendDlgItemMessageA(dialog, IDC_CAL_FORMULA, CB_RESETCONTENT, 0, 0);
    SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_RESETCONTENT, 0, 0);
    DestroyWindow(dialog);
    gCalibWork.dialog = nullptr;
}

void SwitchAxis(HWND dialog, int axis)
{
    if (!gTarget.twoParameter || axis == gTarget.axis) return;
    // The entries of the axis being left are applied first. If a field is refused, the click has
    // already moved the radio button, so it is set back to the axis still being edited.
    if (!ApplyCalibDlg(dialog)) {
        CheckRadioButton(dialog, IDC_CAL_X_AXIS, IDC_CAL_Y_AXIS, gTarget.axis ? IDC_CAL_Y_AXIS : IDC_CAL_X_AXIS);
        return;
    }
    // Has to be noted before gTarget is replaced, since Publish needs the spectrum of the axis
    // just left.
    gCalibWork.previousSpectrum = gTarget.spectrum;
    const DisplayRecord* d = Lookup(gCalibWork.display);
    // The target is derived again from the display's own spectrum, or from the working copy's when
    // the display is gone.
    gTarget = CalibTargetFor(d ? d->spectrum : gCalibWork.spectrum, 0, axis);
    gCalibWork.axis = gTarget.axis;
    gCalibWork.shift = gTarget.shift;
    gCalibWork.offset = gTarget.offset;
    LoadCalibToDlg(dialog);
}

} // namespace

INT_PTR CALLBACK CalibDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: {
        const int stops[2] = {10, 40};
        SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
        const DisplayRecord* d = reinterpret_cast<const DisplayRecord*>(lParam);
        // Set while CreateDialogParamA is still running, so Dialog() is valid as soon as that call
        // returns; AutoCalib depends on this.
        gCalibWork.dialog = dialog;
        gCalibWork.display = RefOf(d);
        // No axis is asked for here (-1), so the one chosen is read back from the target and the
        // radio buttons follow it.
        gTarget = CalibTargetFor(d ? d->spectrum : 0, d ? d->derivedKind : 0, -1);
        gCalibWork.axis = gTarget.axis;
        gCalibWork.shift = gTarget.shift;
        gCalibWork.offset = gTarget.offset;
        if (gTarget.twoParameter)
            CheckRadioButton(dialog, IDC_CAL_X_AXIS, IDC_CAL_Y_AXIS, gTarget.axis ? IDC_CAL_Y_AXIS : IDC_CAL_X_AXIS);
        gCalibWork.previousSpectrum = gTarget.spectrum;
        LoadCalibToDlg(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_CAL_ADD: AddCalibPoint(dialog); return TRUE;
        case IDC_CAL_REMOVE: RemoveCalibPoint(dialog); return TRUE;
        case IDC_CAL_CLEAR: SendDlgItemMessageA(dialog, IDC_CAL_LIST, LB_RESETCONTENT, 0, 0); return TRUE;
        case IDC_CAL_FORMULA:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                const LRESULT k = SendDlgItemMessageA(dialog, IDC_CAL_FORMULA, CB_GETCURSEL, 0, 0);
                // CB_GETCURSEL gives -1 without a selection; the kind then keeps its value.
                if (k >= 0 && k < 4) gCalibWork.kind = static_cast<int32_t>(k);
                ShowCoefFields(dialog);
            }
            return TRUE;
        case IDC_CAL_CALIBRATE: FitCalibration(dialog); return TRUE;
        case IDC_CAL_FIT: TakeFittedPeak(dialog); return TRUE;
        case IDC_CAL_CURSOR: TakeCursor(dialog); return TRUE;
        case IDC_CAL_X_AXIS: SwitchAxis(dialog, 0); return TRUE;
        case IDC_CAL_Y_AXIS: SwitchAxis(dialog, 1); return TRUE;
        case IDOK:
        case IDC_CAL_SAVE_AS:
            if (!ApplyCalibDlg(dialog)) return TRUE;
            // Publish sends what ApplyCalibDlg has just stored, so it must come second. A refused
            // field ends the command earlier, with the dialog still open.
            Publish(gCalibWork.previousSpectrum);
            if (LOWORD(wParam) == IDC_CAL_SAVE_AS) {
                // The calibration as a control file; the dialog stays open.
                SaveCalibCtl(gTarget.spectrum);
                return TRUE;
            }
            CloseCalibDialog(dialog);
            return TRUE;
        case IDCANCEL: CloseCalibDialog(dialog); return TRUE;
        }
        break;
    case WM_CLOSE: CloseCalibDialog(dialog); return TRUE;
    }
    return FALSE;
}

// Allows one calibration dialog at a time. The target is worked out here only to choose the
// template; WM_INITDIALOG works it out again with the display's derived kind.
void CalibrationDlg(HWND frame, DisplayRecord* d)
{
    if (Dialog()) return;
    const CalibTarget t = CalibTargetFor(d ? d->spectrum : 0, 0, 0);
    CreateDialogParamA(gFrame.instance, t.twoParameter ? "DLGCALIB2" : "DLGCALIB", frame, CalibDlgProc,
                       reinterpret_cast<LPARAM>(d));
}

// A spectrum named by number is calibrated without a dialog. Otherwise the active display's peaks
// are collected and stored as points, then the dialog is opened on them and the fit started.
void AutoCalib(DisplayRecord* d, int spectrum)
{
    if (spectrum >= 0) {
        AutoCalibSilent(spectrum, ReadingDisplayFor(spectrum, d));
        return;
    }
    if (!d) return;
    const int s = d->spectrum;
    if (!IsSpectrum(s) || !gServer.views[s].countsview) return;
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    LoadCalibWork(s, false);
    gPeakEval.display = RefOf(d);
    // The fitted curve of each accepted peak is drawn while the points are collected.
    static DisplayRef shown;
    shown = RefOf(d);
    // The lambda captures nothing and so reaches the display through the static reference. Looking
    // it up for each peak skips the drawing once the display is gone.
    const int points = CollectAutoCalibPoints(s, [] {
        if (DisplayRecord* D = Lookup(shown)) SeamDrawOverlay(*D, kOverlayFit);
    });
    SetCursor(previous);
    if (points < 1) return;
    // Stored before the dialog is created, because its list is filled from the spectrum and
    // FitCalibration then reads the points from that list.
    StoreCalibPoints(s);
    if (Dialog()) return;
    CreateDialogParamA(gFrame.instance, "DLGCALIB", gFrame.frame, CalibDlgProc, reinterpret_cast<LPARAM>(d));
    if (HWND dialog = Dialog()) FitCalibration(dialog);
}
