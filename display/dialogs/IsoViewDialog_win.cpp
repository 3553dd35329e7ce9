// The ISOVIEW dialog: an isometric view's style, angles and height, or the template's, and the
// switch back to the MAP view.
#include "ViewDialogs.h"

#include <vector>

#include "Options.h"
#include "ViewDialogCommon_win.h"
#include "ViewRules.h"

namespace {

struct IsoDialogState {
    DisplayTarget display;
    IsoParams saved;
};
IsoDialogState gIsoDialog{};

void ShowIsoViewDialog(HWND dialog, DisplayRecord* d)
{
    IsoParams& iso = gOptions.isoTemplate;
    gIsoDialog = {DisplayTarget(d), iso};
    if (d && d->viewKind == ViewIso) iso = d->iso;
    FillCombo(dialog, 1253, {"spline", "histogram"}, static_cast<int>(iso.style & 1));
    Check(dialog, 1246, iso.style & 0x80);
    Check(dialog, 1247, iso.style & 0x40);
    for (int id : {1248, 1249, 1250}) SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 7, 0);
    SetItemF(dialog, 1248, "%6.2f", iso.precession);
    SetItemF(dialog, 1249, "%6.2f", iso.tilt);
    SetItemF(dialog, 1250, "%6.2f", iso.heightFraction * 100);
}

// OK: the values read into the template, and the display (keeping its bitmap size) drawn as an
// isometric view of them from the start; false, nothing taken, when a field does not take its
// text.
bool ApplyIsoViewDialog(HWND dialog, DisplayRecord* d)
{
    const std::vector<FieldRule> fields = IsoViewFields();
    if (!FieldsTaken(dialog, fields)) return false;
    double v[3] = {};
    for (int k = 0; k < 3; ++k) ItemNumber(dialog, fields[k], &v[k]);
    IsoParams& iso = gOptions.isoTemplate;
    TakeIsoValues(v[0], v[1], v[2], &iso);
    iso.style = (iso.style & 0xFC) | static_cast<uint32_t>(Selection(dialog, 1253) & 3);
    if (!d) return true;
    const int32_t width = d->iso.width, height = d->iso.height;
    d->iso = iso;
    d->iso.width = width;
    d->iso.height = height;
    d->viewKind = ViewIso;
    d->drawKind = 1;
    DropDataBitmap(*d);
    LayOutAndClear(*d);
    d->iso.restart = 1;
    Refresh(*d, 3);
    return true;
}

// Cancel and the MAP button leave the template as it was at the opening.
void RestoreIsoTemplate()
{
    gOptions.isoTemplate = gIsoDialog.saved;
}

INT_PTR IsoViewCommand(HWND dialog, int id)
{
    IsoParams& iso = gOptions.isoTemplate;
    DisplayRecord* d = gIsoDialog.display.Record();
    switch (id) {
    case 1246: iso.style ^= 0x80; return TRUE;
    case 1247: iso.style ^= 0x40; return TRUE;
    case IDOK: return ApplyIsoViewDialog(dialog, d) ? EndWith(dialog, 1) : TRUE;
    case 3:
        RestoreIsoTemplate();
        EndDialog(dialog, 3);
        if (d) SwitchIsoToMap(*d);
        return TRUE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK IsoViewDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ViewDialogMessage({ShowIsoViewDialog, gIsoDialog.display, IsoViewCommand, RestoreIsoTemplate}, dialog, msg,
                             wParam, lParam);
}
