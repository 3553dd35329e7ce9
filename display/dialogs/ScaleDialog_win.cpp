// The SCALE dialog: a display's count scale (limits, linear or log, autoscale, colour scale), or
// every base display's when none is active.
#include "ViewDialogs.h"

#include <algorithm>
#include <cstdint>

#include "DisplayRules.h"
#include "Frame.h"
#include "Options.h"
#include "ViewDialogCommon_win.h"
#include "ViewRules.h"

namespace {

// Loads a count scale into the dialog's controls, keeps the linear/log choice consistent with the
// automatic minimum while the user clicks, and on OK hands scale and limits to the target display
// or, without one, to the base displays. ScaleDlgProc passes ShowScaleDialog and ScaleCommand to
// ViewDialogMessage. They share gScaleDialog, which ShowScaleDialog must fill before a command
// reads it.
constexpr UINT kIdsMaxScale = 37; // "Maximal scale value must be greater than minimal"

struct ScaleDialogState {
    DisplayTarget display;
    ScaleParams scale;
};
ScaleDialogState gScaleDialog{};

void ShowScaleDialog(HWND dialog, DisplayRecord* d)
{
    ScaleParams& s = gScaleDialog.scale;
    gScaleDialog.display = DisplayTarget(d);
    double upper = gOptions.maxval;
    int32_t lower = gOptions.minval;
    if (d) {
        s = d->scale;
        upper = d->view.upper;
        lower = d->view.lower;
    } else {
        // The values are matched to ScaleParams by position, so their order has to follow its
        // declaration.
        s = {gOptions.autoscale, gOptions.autoscmin, 1, gOptions.colsctype, gOptions.scaletype};
    }
    SendDlgItemMessageA(dialog, 504, EM_LIMITTEXT, 10, 0);
    SendDlgItemMessageA(dialog, 505, EM_LIMITTEXT, 10, 0);
    // The upper limit travels as a double because it can exceed INT32_MAX; 4294967295 still fits
    // the ten characters allowed.
    SetItemF(dialog, 504, "%.0lf", upper);
    SetItemInt(dialog, 505, lower);
    Check(dialog, 506, s.scaletype == kScaleLinear);
    Check(dialog, 507, s.scaletype != kScaleLinear);
    Check(dialog, 509, s.autoscale);
    Check(dialog, 508, s.autoscmin);
    Check(dialog, 1257, s.colsctype & 1);
    Check(dialog, 1258, !(s.colsctype & 1));
    Check(dialog, 1256, s.colsctype & 2);
}

// OK: the limits read (false, nothing taken, when a field does not take its text or the minimum
// is not below the maximum), the scale applied to the display or to every
// base display, and kept as the scope's or the spectra's option.
bool ApplyScaleDialog(HWND dialog)
{
    ScaleParams& s = gScaleDialog.scale;
    const std::vector<FieldRule> fields = ScaleFields();
    if (!FieldsTaken(dialog, fields)) return false;
    double typedUpper = 0, typedLower = 0;
    ItemNumber(dialog, fields[0], &typedUpper);
    ItemNumber(dialog, fields[1], &typedLower);
    uint32_t upper = 0;
    int32_t lower = 0;
    if (!TakeScaleLimits(typedUpper, typedLower, &upper, &lower)) {
        ResMessageBox(MB_ICONSTOP, kIdsMaxScale);
        return false;
    }
    s.autoscale = Checked(dialog, 509);
    s.autoscmin = Checked(dialog, 508);
    s.scaletype = Checked(dialog, 507) ? kScaleLog : kScaleLinear;
    // Bit 0 is the 1257/1258 choice and bit 1 the separate box 1256: with 1257 and 1256 both
    // checked the value is 1 | 2 = 3.
    s.colsctype = (Checked(dialog, 1257) ? 1 : 0) | (Checked(dialog, 1256) ? 2 : 0);
    DisplayRecord* const d = gScaleDialog.display.Record();
    if (d) {
        d->scale = s;
        ApplyScale(*d, lower, upper);
    } else {
        for (int b = 0; b < gDisplays.baseCount; ++b)
            if (DisplayRecord* base = DisplayAt(b)) {
                base->scale = s;
                ApplyScale(*base, lower, upper);
            }
    }
    if (IsScopeDisplay(d)) {
        gOptions.autoscalescope = s.autoscale;
        gOptions.autoscminscope = s.autoscmin;
        gOptions.scaletypescope = s.scaletype;
        gOptions.minvalscope = lower;
        // The option is signed, so an upper limit of 3000000000 is kept as 2147483647, while the
        // display itself was given the full value.
        gOptions.maxvalscope = static_cast<int32_t>(std::min<uint32_t>(upper, INT32_MAX));
    } else {
        gOptions.autoscale = s.autoscale;
        gOptions.autoscmin = s.autoscmin;
        gOptions.scaletype = s.scaletype;
    }
    gOptions.colsctype = s.colsctype;
    return true;
}

INT_PTR ScaleCommand(HWND dialog, int id)
{
    ScaleParams& s = gScaleDialog.scale;
    switch (id) {
    // The automatic minimum and the log scale exclude each other: checking 508 forces linear, and
    // choosing log (507) clears 508.
    case 508:
        s.autoscmin = Checked(dialog, 508);
        if (s.autoscmin) {
            s.scaletype = kScaleLinear;
            Check(dialog, 506, true);
            Check(dialog, 507, false);
        }
        return TRUE;
    case 506: s.scaletype = kScaleLinear; return TRUE;
    case 507:
        s.scaletype = kScaleLog;
        s.autoscmin = 0;
        Check(dialog, 508, false);
        return TRUE;
    case 509: s.autoscale = s.scalegrow = Checked(dialog, 509); return TRUE;
    // A refused OK returns TRUE without ending the dialog, so the user can correct the fields.
    case IDOK: return ApplyScaleDialog(dialog) ? EndWith(dialog, 1) : TRUE;
    }
    return FALSE;
}

} // namespace

// The last entry is null because clicks change only gScaleDialog; displays and options stay
// untouched until OK.
INT_PTR CALLBACK ScaleDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ViewDialogMessage({ShowScaleDialog, gScaleDialog.display, ScaleCommand, nullptr}, dialog, msg, wParam,
                             lParam);
}
