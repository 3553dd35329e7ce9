// The peak dialogs "SINGLEVAL" and "SINGLGAUSSFIT" over the portable evaluation and fit.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "AnalysisDialogs.h"
#include "AnalysisIds.h"
#include "AnalysisSeam.h"
#include "CalibMath.h"
#include "DialogItems_win.h"
#include "FieldTables.h"
#include "FitEngine.h"
#include "FitLog.h"
#include "Frame.h"
#include "Geometry.h"
#include "Options.h"
#include "PeakEval.h"
#include "ServerData.h"

using DialogItems::ItemNumber;
using DialogItems::SetItemF;
using DialogItems::ShowItem;

namespace {

// What EvalRoi last returned. New replaces it, and Save passes it on to the log line.
int gLastEvalResult = 0;

// The region under the rubber band: the channels under its left and right edges.
void RubberChannels(const DisplayRecord& d, int32_t* left, int32_t* right)
{
    // The band can be dragged either way, so its x values are sorted first. Both edges are looked
    // up at the band's first y, and the row and value found are not used.
    const int32_t x1 = std::min(d.rubberRect[0], d.rubberRect[2]), x2 = std::max(d.rubberRect[0], d.rubberRect[2]);
    int32_t y = 0;
    double value = 0;
    *left = *right = 0;
    PixelToChannel(d, x1, d.rubberRect[1], left, &y, &value);
    PixelToChannel(d, x2, d.rubberRect[1], right, &y, &value);
}

void DrawOverlay(unsigned bits)
{
    if (DisplayRecord* d = PeakDisplay()) SeamDrawOverlay(*d, bits);
}

// The axis calibration at the peak, for the displays whose x axis the readouts calibrate.
PeakAxisCalib PeakCalib()
{
    const DisplayRecord* d = PeakDisplay();
    // The calibration is taken at the current peak position, so this has to be called after the
    // evaluation or fit has set it. Without a display a default calibration is returned.
    return d ? AxisCalibAt(*d, gPeakEval.position) : PeakAxisCalib{};
}

void ShowLogName(HWND dialog)
{
    // The limit of 80 matches PeakLogFields and the 81-byte buffer in SaveLogLine.
    SendDlgItemMessageA(dialog, IDC_PEAK_LOGFILE, EM_LIMITTEXT, 80, 0);
    SetDlgItemTextA(dialog, IDC_PEAK_LOGFILE, gOptions.logfile);
}

// WriteRoiLogLine is given only the result, so the evaluation bit and the file name are put into
// gOptions before it is called. If the name is not taken, neither is changed and no line is
// written.
void SaveLogLine(HWND dialog, bool evaluation, int result)
{
    if (!FieldsTaken(dialog, PeakLogFields())) return;
    if (evaluation)
        gOptions.lfoptions |= static_cast<int32_t>(LogOptionBits::Evaluation);
    else
        gOptions.lfoptions &= ~static_cast<int32_t>(LogOptionBits::Evaluation);
    char name[81] = {};
    GetDlgItemTextA(dialog, IDC_PEAK_LOGFILE, name, sizeof name);
    // The name is cut to the size of the options field if needed and is terminated in either case.
    std::snprintf(gOptions.logfile, sizeof gOptions.logfile, "%s", name);
    WriteRoiLogLine(result);
}

// The buttons both peak dialogs share: Save (an evaluation's or a fit's log line), Options...,
// OK and Cancel.
INT_PTR SharedPeakCommand(HWND dialog, int id, bool evaluation, int result)
{
    switch (id) {
    case IDC_PEAK_SAVE: SaveLogLine(dialog, evaluation, result); return TRUE;
    case IDC_PEAK_OPTIONS: LogfileOptionsDlg(dialog); return TRUE;
    case IDOK: EndDialog(dialog, 1); return TRUE;
    case IDCANCEL:
        // Cancel also takes the fitted peak's mode bit off the display, while OK leaves it set.
        if (DisplayRecord* d = PeakDisplay()) d->pixelModes &= ~PixelMode::FittedPeak;
        EndDialog(dialog, 0);
        return TRUE;
    default: return FALSE;
    }
}

void ShowAreaLine(HWND dialog)
{
    const PeakEvalState& e = gPeakEval;
    // The count rate and its relative error are added only for a positive rate; otherwise the line
    // holds just the area and its error.
    if (e.areaRate > 0)
        SetItemF(dialog, IDC_PEAK_AREA, "Area: %.0lf \xB1 %.0lf counts, %lg \xB1 %.2lf%c counts/s", e.area, e.areaError,
                 e.areaRate, e.areaRelError, '%');
    else
        SetItemF(dialog, IDC_PEAK_AREA, "Area: %.0lf \xB1 %.0lf", e.area, e.areaError);
}

} // namespace

// Reads the typed region, position and FWHM: false, nothing taken, when a field does not take
// its text. The end is taken at most at the spectrum's end, the FWHM at least as 0.2; a region
// too narrow is widened to three channels; a position outside the region keeps the previous.
bool ReadPeakDlgFields(HWND dialog, bool forFit)
{
    PeakEvalState& e = gPeakEval;
    // The spectrum's length bounds both the field limits and the corrections below.
    const int32_t range = SettingRange(e.spectrum);
    const std::vector<FieldRule> fields = PeakFields(range);
    if (!FieldsTaken(dialog, fields)) return false;
    double typed[4] = {};
    // The values come in the order of PeakFields: first channel, end, position, FWHM.
    for (int k = 0; k < 4; ++k) ItemNumber(dialog, fields[k], &typed[k]);
    const double first = typed[0], end = typed[1], position = typed[2], fwhm = typed[3];
    // The minimum is taken before the cast, so a large typed end becomes the end of the spectrum.
    e.endChannel = static_cast<int32_t>(std::min<double>(end, range));
    e.firstChannel = static_cast<int32_t>(first);
    // The start moves down first: 100 to 101 becomes 98 to 101.
    if (e.endChannel <= e.firstChannel + 2) e.firstChannel = std::max(0, e.endChannel - 3);
    // Near channel 0 the start has no room to move, so the end moves up: 0 to 1 becomes 0 to 3, as
    // far as the spectrum reaches.
    if (e.endChannel <= e.firstChannel + 2) e.endChannel = std::min(range, e.firstChannel + 3);
    // The fit takes at most the engine's 600 points.
    if (forFit && e.endChannel - e.firstChannel > kFitMaxPoints) e.endChannel = e.firstChannel + kFitMaxPoints;
    // A Gaussian's FWHM is 2.35482 times its sigma, and sigma is what is stored here: a typed
    // 4.70964 gives 2. The lower limit of 0.2 keeps the width above zero.
    e.width = std::max(fwhm, 0.2) / 2.35482;
    // Both bounds are exclusive, so a position exactly on an edge of the region is not taken
    // either.
    if (e.firstChannel < position && position < e.endChannel) e.position = position;
    return true;
}

// Besides filling the controls this sets gPeakEval.areaError and draws the evaluation overlay, so
// it belongs after EvalRoi.
void ShowEvalResults(HWND dialog)
{
    PeakEvalState& e = gPeakEval;
    // The full width at a tenth of the maximum is the distance between the two tenth points.
    const double fwtm = e.tenthRight - e.tenthLeft;
    SetItemF(dialog, IDC_PEAK_FIRST, "%d", e.firstChannel);
    SetItemF(dialog, IDC_PEAK_END, "%d", e.endChannel);
    SetItemF(dialog, IDC_PEAK_FWHM, "%.3lf", e.width);
    SetItemF(dialog, IDC_PEAK_FWTM, "%.3lf", fwtm);
    // A zero width would divide by zero. The ratio is blanked then, so that no earlier number
    // stays.
    if (e.width > 0)
        SetItemF(dialog, IDC_PEAK_RATIO, "%.3lf", fwtm / e.width);
    else
        SetDlgItemTextA(dialog, IDC_PEAK_RATIO, "");
    SetItemF(dialog, IDC_PEAK_POSITION, "%.0lf", e.position);
    const PeakAxisCalib cal = PeakCalib();
    const int calibrated[] = {IDC_PEAK_CAL_POSITION, IDC_PEAK_CAL_FWHM, IDC_PEAK_CAL_FWTM,
                              IDC_PEAK_UNIT1,        IDC_PEAK_UNIT2,    IDC_PEAK_UNIT3};
    // Without a calibration the controls are hidden, so their old texts need no clearing.
    for (int id : calibrated) ShowItem(dialog, id, cal.calibrated);
    if (cal.calibrated) {
        SetItemF(dialog, IDC_PEAK_CAL_POSITION, "%.3lf", cal.position);
        // Widths are differences, so they are scaled by the calibration's slope at the peak alone:
        // 4 channels at a slope of 0.5 give 2.
        SetItemF(dialog, IDC_PEAK_CAL_FWHM, "%.3lf", e.width * cal.slope);
        SetItemF(dialog, IDC_PEAK_CAL_FWTM, "%.3lf", fwtm * cal.slope);
        for (int id : {IDC_PEAK_UNIT1, IDC_PEAK_UNIT2, IDC_PEAK_UNIT3}) SetDlgItemTextA(dialog, id, cal.unit);
    }
    // The counting error is the square root of the area: 10000 counts give 100. The absolute value
    // keeps a negative net area from yielding no number. ShowAreaLine reads the result, so this
    // comes first.
    e.areaError = std::sqrt(std::fabs(e.area));
    ShowAreaLine(dialog);
    DrawOverlay(kOverlayEval);
}

void ShowGaussFitResults(HWND dialog)
{
    const PeakEvalState& e = gPeakEval;
    SetItemF(dialog, IDC_PEAK_FIRST, "%d", e.firstChannel);
    SetItemF(dialog, IDC_PEAK_END, "%d", e.endChannel);
    // The fit holds the width as sigma, so it is multiplied up to a FWHM for display.
    // ReadPeakDlgFields does the reverse for typed values.
    SetItemF(dialog, IDC_PEAK_FWHM, "%.3lf", e.width * kFwhmPerSigma);
    SetItemF(dialog, IDC_PEAK_POSITION, "%.3lf", e.position);
    const PeakAxisCalib cal = PeakCalib();
    for (int id : {IDC_PEAK_CAL_POSITION, IDC_PEAK_CAL_FWHM, IDC_PEAK_CAL_POS_ERROR, IDC_PEAK_CAL_FWHM_ERROR,
                   IDC_PEAK_UNIT1, IDC_PEAK_UNIT2})
        ShowItem(dialog, id, cal.calibrated);
    if (cal.calibrated) {
        SetItemF(dialog, IDC_PEAK_CAL_POSITION, "%.3lf", cal.position);
        SetItemF(dialog, IDC_PEAK_CAL_FWHM, "%.3lf", e.width * kFwhmPerSigma * cal.slope);
        SetDlgItemTextA(dialog, IDC_PEAK_UNIT1, cal.unit);
        SetDlgItemTextA(dialog, IDC_PEAK_UNIT2, cal.unit);
    }
    SetItemF(dialog, IDC_PEAK_ITERATIONS, "%d Iterations, Q = %.3lg", gFit.iterations, gFit.chi2);
    // Errors and area are shown only after at least one iteration; otherwise they are blanked, so
    // that those of an earlier fit do not remain.
    if (gFit.iterations > 0) {
        // Parameter 4 is the width and parameter 3 the position. The width's error needs the same
        // sigma to FWHM factor as the width itself.
        const double fwhmError = gFit.param[4].error * kFwhmPerSigma, posError = gFit.param[3].error;
        SetItemF(dialog, IDC_PEAK_FWHM_ERROR, "\xB1 %.2lg", fwhmError);
        SetItemF(dialog, IDC_PEAK_POS_ERROR, "\xB1 %.2lg", posError);
        ShowAreaLine(dialog);
        if (cal.calibrated) {
            SetItemF(dialog, IDC_PEAK_CAL_FWHM_ERROR, "\xB1 %.2lg", fwhmError * cal.slope);
            SetItemF(dialog, IDC_PEAK_CAL_POS_ERROR, "\xB1 %.2lg", posError * cal.slope);
        }
    } else {
        for (int id : {IDC_PEAK_FWHM_ERROR, IDC_PEAK_POS_ERROR, IDC_PEAK_AREA, IDC_PEAK_CAL_FWHM_ERROR,
                       IDC_PEAK_CAL_POS_ERROR})
            SetDlgItemTextA(dialog, id, "");
    }
    DrawOverlay(kOverlayFit);
}

// The region must be set from the rubber band before EvalRoi runs, and a zero result opens no
// dialog. The return value tells that the dialog was opened, not which button closed it.
int PeakEvalDlg(HWND frame, DisplayRecord* d)
{
    if (!d || d->viewKind != ViewSingle) return 0;
    int32_t left = 0, right = 0;
    RubberChannels(*d, &left, &right);
    SetPeakRegion(*d, left, right, false);
    gLastEvalResult = EvalRoi();
    if (!gLastEvalResult) return 0;
    DialogBoxParamA(gFrame.instance, "SINGLEVAL", frame, SinglEvalDlgProc, 0);
    return 1;
}

int GaussFitDlg(HWND frame, DisplayRecord* d)
{
    if (!d || d->viewKind != ViewSingle) return 0;
    int32_t left = 0, right = 0;
    RubberChannels(*d, &left, &right);
    // The last argument tells SetPeakRegion that the region is for a fit; the evaluation passes
    // false.
    SetPeakRegion(*d, left, right, true);
    // This must succeed before the dialog opens; the dialog then runs RunGaussFit itself while it
    // initialises.
    if (!FitRoiGauss()) return 0;
    DialogBoxParamA(gFrame.instance, "SINGLGAUSSFIT", frame, SinglGaussFitDlgProc, 0);
    return 1;
}

INT_PTR CALLBACK SinglEvalDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG:
        ShowEvalResults(dialog);
        ShowLogName(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PEAK_NEW:
            // On a refused field the previous evaluation stays on display and in gPeakEval.
            if (!ReadPeakDlgFields(dialog, false)) return TRUE;
            gLastEvalResult = EvalRoi();
            ShowEvalResults(dialog);
            return TRUE;
        // The flag marks the log line as an evaluation's; the fit dialog passes false and its own
        // result.
        default: return SharedPeakCommand(dialog, LOWORD(wParam), true, gLastEvalResult);
        }
    }
    return FALSE;
}

INT_PTR CALLBACK SinglGaussFitDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM)
{
    PeakEvalState& e = gPeakEval;
    switch (msg) {
    case WM_INITDIALOG:
        // Both fix flags live in gPeakEval, not in the dialog, so the boxes are set from there.
        CheckDlgButton(dialog, IDC_PEAK_FIX_WIDTH, e.fixWidth ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_PEAK_FIX_POSITION, e.fixPosition ? BST_CHECKED : BST_UNCHECKED);
        // The values at hand are shown before the fit runs, so the fields are filled even if it
        // does not finish. A finished fit then replaces them.
        ShowGaussFitResults(dialog);
        ShowLogName(dialog);
        e.lastFitResult = RunGaussFit(true);
        if (e.lastFitResult == kFitFinished) ShowGaussFitResults(dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_PEAK_NEW:
            // The region as taken (cut to the fit's 600 points) is shown whatever the fit gives.
            if (!ReadPeakDlgFields(dialog, true)) return TRUE;
            SetItemF(dialog, IDC_PEAK_FIRST, "%d", e.firstChannel);
            SetItemF(dialog, IDC_PEAK_END, "%d", e.endChannel);
            e.lastFitResult = RunGaussFit(true);
            if (e.lastFitResult == kFitFinished) ShowGaussFitResults(dialog);
            return TRUE;
        // This only flips the flag; no fit is run until New is pressed.
        case IDC_PEAK_FIX_WIDTH: e.fixWidth = !e.fixWidth; return TRUE;
        case IDC_PEAK_FIX_POSITION: e.fixPosition = !e.fixPosition; return TRUE;
        default: return SharedPeakCommand(dialog, LOWORD(wParam), false, e.lastFitResult);
        }
    }
    return FALSE;
}
