// What the view dialogs, the view switches and the frame's view commands share.
#include "ViewDialogCommon_win.h"

#include <algorithm>

#include "FrameLibraries.h"
#include "Redraw.h"
#include "ServerData.h"

// Holds the steps that more than one view dialog or view change needs: filling and reading combo
// boxes, one message path for dialogs, and the layout, bitmap and redraw steps of a display.
// ViewDialogMessage leaves a dialog's contents to the callbacks in its steps and ends the dialog
// itself on Cancel. The display helpers change the record they are given in place.
void FillCombo(HWND dialog, int id, std::initializer_list<const char*> items, int selection)
{
    HWND combo = GetDlgItem(dialog, id);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const char* item : items) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

int Selection(HWND dialog, int id)
{
    return std::max(DialogItems::ComboSelection(dialog, id), 0);
}

int DialogCommand(const DisplayTarget& target, WPARAM wParam)
{
    return target.Gone() ? IDCANCEL : LOWORD(wParam);
}

INT_PTR ViewDialogMessage(const ViewDialogSteps& steps, HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_INITDIALOG: steps.show(dialog, reinterpret_cast<DisplayRecord*>(lParam)); return TRUE;
    case WM_COMMAND: {
        const int id = DialogCommand(steps.display, wParam);
        // A closed display has already been turned into IDCANCEL, so the callback runs only while
        // its display is not gone.
        if (id != IDCANCEL) return steps.command(dialog, id);
        if (steps.cancel) steps.cancel();
        return EndWith(dialog, 2);
    }
    }
    return FALSE;
}

void PublishView(DisplayRecord& d)
{
    const int s = d.spectrum;
    if (!IsSpectrum(s)) return;
    // The view kind fills the low 16 bits and the derived kind the high 16.
    gServer.settings[s].viewword = static_cast<uint32_t>(d.viewKind) | static_cast<uint32_t>(d.derivedKind) << 16;
    gServer.settings[s].xdim = d.rowLength;
    KORV_ROVUD(StoreExtSettingData, &gServer.settings[s], s);
}

// Odd graph types draw at plot size, even ones at cell size and are stretched; every type but
// "bitmap dot" is plot-sized.
void MapDrawingByType(DisplayRecord& d)
{
    d.drawKind = (d.mapView.graphType & 1) ? 1 : 2;
    const bool plotSized = d.mapView.graphType != MapBitmapDot;
    d.mapView.width = plotSized ? d.full.xPixels : d.full.xCount;
    d.mapView.height = plotSized ? d.full.yPixels : d.full.yCount;
}

void LayOutAndClear(DisplayRecord& d)
{
    LayoutDisplay(d);
    if (d.window) InvalidateRect(d.window, nullptr, TRUE);
}

void DropDataBitmap(DisplayRecord& d)
{
    if (d.dataBitmap) DeleteObject(d.dataBitmap);
    // Nulled so that the deleted handle is not deleted a second time.
    d.dataBitmap = nullptr;
}

void Refresh(DisplayRecord& d, int mode)
{
    d.fullRedraw = 1;
    RedrawDisplay(d, mode);
    if (d.window) {
        InvalidateRect(d.window, nullptr, TRUE);
        UpdateWindow(d.window);
    }
}
