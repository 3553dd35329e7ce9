// The SINGLVIEW dialog: a single view's curve style, symbols, pixel modes and halves, and the
// switches to a MAP view and to the custom formula.
#include "ViewDialogs.h"

#include <algorithm>
#include <vector>

#include "DeviceFamily.h"
#include "DisplayRules.h"
#include "Frame.h"
#include "Options.h"
#include "Redraw.h"
#include "ServerData.h"
#include "ViewDialogCommon_win.h"
#include "ViewRules.h"

namespace {

constexpr UINT kCmdCustomFormulaDialog = 184;

struct SingleDialogState {
    DisplayTarget display;
    uint32_t modes;
    uint16_t derived;
    int32_t rowLength;
    int32_t sgraphtype, sgraphsize; // at the opening, for Cancel and the buttons
};
SingleDialogState gSingleDialog{};

constexpr int kPixelBoxes[4] = {544, 1120, 1118, 789}; // bits 0..3

void ShowPixelModes(HWND dialog, uint32_t modes)
{
    for (int i = 0; i < 4; ++i) Check(dialog, kPixelBoxes[i], modes & (1u << i));
}

// The half buttons' labels by the polarity bit of the spectrum's input threshold word.
void LabelHalves(HWND dialog, const DisplayRecord& d)
{
    if (gOptions.family < FamilyPeln || !(gServer.tav[0].sweepmode & 0x800)) return;
    const int base = gServer.cdef.def.nbaseslots;
    const int lum4 = gOptions.family == FamilyLum4 ? 2 : 1;
    const int modules = base < 7 * lum4 ? 1 : base < 13 * lum4 ? 2 : base < 17 ? 3 : 0;
    if (modules == 0) return; // four modules: the rule names no input word
    const int input = d.spectrum / modules, module = d.spectrum % modules;
    if (input > 5 || module >= kModuleRecords) return;
    const uint32_t word = gServer.tav[module].vdac[input < 5 ? input + 1 : 0];
    const HalfLabels l = HalfButtonLabels((word & 0x20000) != 0);
    SetDlgItemTextA(dialog, 957, l.low);
    SetDlgItemTextA(dialog, 958, l.high);
}

void RestoreGraphOptions()
{
    gOptions.sgraphtype = gSingleDialog.sgraphtype;
    gOptions.sgraphsize = gSingleDialog.sgraphsize;
}

// The halves of a spectrum whose row is half its channels, shown only for such a display.
void ShowHalves(HWND dialog, const DisplayRecord* d)
{
    const bool halves = d && d->channels > 0 && d->rowLength * 2 == d->channels &&
                        (d->derivedKind & (DerivedKind::FirstHalf | DerivedKind::SecondHalf));
    for (int id : {956, 957, 958}) ShowWindow(GetDlgItem(dialog, id), halves ? SW_SHOW : SW_HIDE);
    if (halves) {
        Check(dialog, 957, d->derivedKind == DerivedKind::FirstHalf);
        Check(dialog, 958, d->derivedKind == DerivedKind::SecondHalf);
        LabelHalves(dialog, *d);
    }
}

void ShowSingleViewDialog(HWND dialog, DisplayRecord* d)
{
    SingleDialogState& st = gSingleDialog;
    st = {DisplayTarget(d),   static_cast<uint32_t>(gOptions.sgraphmnmx + 2), 0, 0, gOptions.sgraphtype,
          gOptions.sgraphsize};
    if (d) {
        st.modes = d->pixelModes;
        st.derived = d->derivedKind;
        st.rowLength = d->rowLength;
    }
    const uint32_t style = static_cast<uint32_t>(gOptions.sgraphtype);
    FillCombo(dialog, 929, {"Dot", "Histogram", "Spline I", "Lines"}, static_cast<int>(style & kCurveTypeMask));
    FillCombo(dialog, 930, {"None", "Circle", "Triangle down", "Triangle up", "Cross", "Snow-flake", "Diamond"},
              std::min(static_cast<int>((style >> kCurveSymbolShift) & 0x7), 6));
    FillCombo(dialog, 503, {"1", "2", "3", "4", "5", "6", "8", "10"}, -1);
    SendDlgItemMessageA(dialog, 503, CB_LIMITTEXT, 2, 0);
    SetItemInt(dialog, 503, gOptions.sgraphsize);
    Check(dialog, 932, style & kCurveFill);
    Check(dialog, 931, style & kCurveErrorBars);
    ShowPixelModes(dialog, st.modes);
    SetItemInt(dialog, 1122, gOptions.threshold);
    SetItemInt(dialog, 1245, st.rowLength);
    ShowHalves(dialog, d);
    // Without the formula library there is no custom formula to offer.
    ShowWindow(GetDlgItem(dialog, 184), gFrame.formulaLibrary ? SW_SHOW : SW_HIDE);
}

// The half that the buttons chose, when it differs from the display's, makes the display a
// single view of that half (keeping its view between two halves); else the display is redrawn.
void ApplyHalf(HWND dialog, DisplayRecord& d)
{
    const uint16_t half = Checked(dialog, 957)   ? DerivedKind::FirstHalf
                          : Checked(dialog, 958) ? DerivedKind::SecondHalf
                                                 : d.derivedKind;
    if (IsWindowVisible(GetDlgItem(dialog, 957)) && half != d.derivedKind) {
        const DisplayRegion view = d.view;
        const bool bothHalves = (d.derivedKind & (DerivedKind::FirstHalf | DerivedKind::SecondHalf)) != 0;
        d.derivedKind = half;
        InitSingleView(d);
        if (bothHalves) d.view = view;
        SwitchToSingle(d);
    } else {
        Refresh(d, 3);
    }
}

// The dialog's fields for its display (any row length without one).
std::vector<FieldRule> Fields()
{
    const DisplayRecord* d = gSingleDialog.display.Record();
    return SingleViewFields(d ? d->channels : 0);
}

// The value of a field that takes its text.
double FieldValue(HWND dialog, int id)
{
    double v = 0;
    const std::vector<FieldRule> fields = Fields();
    ItemNumber(dialog, *FieldRuleOf(fields, id), &v);
    return v;
}

// OK: the curve style, symbol size, threshold and pixel modes kept as options and given to the
// display; false, nothing taken, when a field does not take its text.
bool ApplySingleViewDialog(HWND dialog)
{
    if (!FieldsTaken(dialog, Fields())) return false;
    DisplayRecord* d = gSingleDialog.display.Record();
    const uint32_t size = SymbolSizeOf(static_cast<int64_t>(FieldValue(dialog, 503)));
    gOptions.threshold = static_cast<int32_t>(FieldValue(dialog, 1122));
    const uint32_t style =
        CurveStyleOf(Selection(dialog, 929), Selection(dialog, 930), Checked(dialog, 931), Checked(dialog, 932));
    gOptions.sgraphtype = static_cast<int32_t>(style);
    gOptions.sgraphsize = static_cast<int32_t>(size);
    gOptions.sgraphmnmx = gSingleDialog.modes == 0 ? 0 : static_cast<int32_t>(gSingleDialog.modes) - 2;
    if (!d) return true;
    d->curveStyle = style;
    d->symbolSize = size;
    d->pixelModes = static_cast<PixelModes>(gOptions.sgraphmnmx + 2);
    d->fullRedraw = 1;
    ApplyHalf(dialog, *d);
    return true;
}

// The MAP button: the dialog ends and the display becomes a MAP view of the row length given (0
// keeps its own); nothing when a field does not take its text.
void SwitchDialogToMap(HWND dialog)
{
    if (!FieldsTaken(dialog, Fields())) return;
    const int32_t row = static_cast<int32_t>(FieldValue(dialog, 1245));
    RestoreGraphOptions();
    DisplayRecord* d = gSingleDialog.display.Record();
    EndDialog(dialog, 3);
    if (!d) return;
    if (row > 0) d->rowLength = row;
    SwitchSingleToMap(*d);
}

INT_PTR SingleViewCommand(HWND dialog, int id)
{
    SingleDialogState& st = gSingleDialog;
    for (int i = 0; i < 4; ++i)
        if (id == kPixelBoxes[i]) {
            st.modes = PixelModesAfterClick(st.modes, 1u << i, Checked(dialog, id));
            ShowPixelModes(dialog, st.modes);
            return TRUE;
        }
    switch (id) {
    case 957:
    case 958:
        if (Checked(dialog, id)) Check(dialog, id == 957 ? 958 : 957, false);
        EnableWindow(GetDlgItem(dialog, 3), !Checked(dialog, 957) && !Checked(dialog, 958));
        return TRUE;
    case IDOK: return ApplySingleViewDialog(dialog) ? EndWith(dialog, 1) : TRUE;
    case 3: SwitchDialogToMap(dialog); return TRUE;
    case 184:
        RestoreGraphOptions();
        EndDialog(dialog, 184);
        PostMessageA(gFrame.frame, WM_COMMAND, kCmdCustomFormulaDialog, 0);
        return TRUE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK SingleViewDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ViewDialogMessage({ShowSingleViewDialog, gSingleDialog.display, SingleViewCommand, RestoreGraphOptions},
                             dialog, msg, wParam, lParam);
}
