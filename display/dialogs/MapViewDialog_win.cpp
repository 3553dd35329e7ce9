// The MAPVIEW dialog: a MAP view's graph type, row length and ROI pixels, and the switches to the
// single, overlapped and isometric views.
#include "ViewDialogs.h"

#include <algorithm>
#include <vector>

#include "DisplayRules.h"
#include "Options.h"
#include "ViewDialogCommon_win.h"

namespace {

DisplayTarget gMapDisplay;

void ShowMapViewDialog(HWND dialog, DisplayRecord* d)
{
    gMapDisplay = DisplayTarget(d);
    MapViewBlock block = gOptions.mapTemplate;
    if (d && d->viewKind == ViewMap && d->derivedKind == DerivedKind::Plain) block = d->mapView;
    FillCombo(dialog, 1244, {"bitmap dot", "vector dot", "bitmap contour", "vector contour"},
              std::clamp(block.graphType, 0, 3));
    SetItemInt(dialog, 1245, d ? d->rowLength : 0);
    Check(dialog, 1269, block.invroipix);
    ShowWindow(GetDlgItem(dialog, 11), d && d->rowLength * 2 == d->channels ? SW_SHOW : SW_HIDE);
}

// OK: the graph type and ROI pixels kept as the template; a new row length (0 keeps the display's),
// or a display that is no plain MAP yet, makes the display a MAP view anew; a new graph type alone
// changes its drawing. Nothing when the row length does not take its text.
INT_PTR ApplyMapViewDialog(HWND dialog, DisplayRecord* d)
{
    const std::vector<FieldRule> fields = MapViewFields(d ? d->channels : 0);
    if (!FieldsTaken(dialog, fields)) return TRUE;
    double typedRow = 0;
    ItemNumber(dialog, fields[0], &typedRow);
    const int type = Selection(dialog, 1244);
    const int invert = Checked(dialog, 1269);
    gOptions.mapTemplate.graphType = type;
    gOptions.mapTemplate.invroipix = invert;
    if (!d) return EndWith(dialog, 2);
    const int row = typedRow > 0 ? static_cast<int>(typedRow) : d->rowLength;
    const bool plainMap = d->viewKind == ViewMap && d->derivedKind == DerivedKind::Plain;
    const int oldType = d->mapView.graphType;
    d->mapView.invroipix = invert;
    if (!plainMap || (row != d->rowLength && row > 0)) {
        if (row > 0) d->rowLength = row;
        InitMapView(*d);
        d->mapView.graphType = type;
        d->mapView.invroipix = invert;
        PublishView(*d);
        LayOutAndClear(*d);
    } else if (type == oldType) {
        return EndWith(dialog, 1);
    } else {
        d->mapView.graphType = type;
        MapDrawingByType(*d);
        LayOutAndClear(*d);
        d->fullRedraw = 1;
    }
    Refresh(*d, 3);
    return EndWith(dialog, 1);
}

INT_PTR MapViewCommand(HWND dialog, int id)
{
    DisplayRecord* d = gMapDisplay.Record();
    switch (id) {
    case IDOK: return ApplyMapViewDialog(dialog, d);
    case 10:
    case 11:
    case 3:
        EndDialog(dialog, id);
        if (d) {
            if (id == 10)
                SwitchToSingle(*d);
            else if (id == 11)
                SwitchToOverlapped(*d);
            else
                SwitchMapToIso(*d);
        }
        return TRUE;
    }
    return FALSE;
}

} // namespace

INT_PTR CALLBACK MapViewDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return ViewDialogMessage({ShowMapViewDialog, gMapDisplay, MapViewCommand, nullptr}, dialog, msg, wParam, lParam);
}
