// The view switches (single, overlapped, MAP, isometric), a display's scale, and opening and
// closing displays for the frame's commands.
#include "ViewDialogs.h"

#include <vector>

#include "Autoscale.h"
#include "DisplayRules.h"
#include "Frame.h"
#include "Redraw.h"
#include "ReadoutLines.h"
#include "Regions.h"
#include "ServerData.h"
#include "ViewDialogCommon_win.h"

namespace {

// The end of every view switch: the display laid out, its window cleared, the cursor placed
// again, its bitmaps rebuilt.
void FinishSwitch(DisplayRecord& d)
{
    // The switch functions set the view kind, derived kind and scroll bars before they call this,
    // so the layout and the forced full redraw work on the new view.
    LayOutAndClear(d);
    UpdateCursorPos(d);
    d.fullRedraw = 1;
    RedrawDisplay(d, 3);
}

// Bit 2 guards the reset, but the reset clears the whole flag byte; without that bit the other
// flags stay as they are.
void ClearPlacedCursor(DisplayRecord& d)
{
    if (d.cursorFlags & 2) d.cursorFlags = 0;
}

void ShowBar(HWND bar, bool show)
{
    if (bar) ShowWindow(bar, show ? SW_SHOWNA : SW_HIDE);
}

// Folds a placed cursor back into one channel number. Clearing the flags with it keeps a later
// switch from adding the row base a second time.
void ToSingle(DisplayRecord& d, uint16_t derivedIfNotPlain)
{
    d.cursorChannel[1] = 0;
    if (d.cursorFlags & 2) {
        d.cursorChannel[0] += d.cursorRowBase;
        d.cursorFlags = 0;
    }
    // A display that is already a plain single view keeps its derived kind whatever was passed,
    // and is neither initialised nor published again.
    if (!(d.viewKind == ViewSingle && d.derivedKind == DerivedKind::Plain)) {
        d.derivedKind = derivedIfNotPlain;
        InitSingleView(d);
        PublishView(d);
    }
    SetRegShape(gFrame.frame, 1);
    ShowBar(d.scaleScroll, true);
    ShowBar(d.xScroll, false);
    ShowBar(d.yScroll, false);
    FinishSwitch(d);
}

} // namespace

void ApplyScale(DisplayRecord& d, int32_t lower, double upper)
{
    if (d.scale.autoscmin) {
        // With autoscmin set, both limits passed in are ignored; the half-open range covers just
        // this display.
        AutoscaleDisplays(d.displayIndex, d.displayIndex + 1);
    } else {
        d.view.lower = lower;
        d.view.upper = upper;
        // Both limits belong to the view: lower -47 and upper 52 span 100 values.
        d.view.span = upper - lower + 1;
    }
    CalcScrollPos(d, true, true, true);
    SetScrollBars(d, 1, d.viewKind != ViewSingle, 1);
}

void SwitchSingleToMap(DisplayRecord& d)
{
    if (d.cursorFlags & 2) {
        // The row is taken before channel 0 is overwritten by the remainder. Channel 200 with rows
        // of 64 becomes row 3, column 8; a row length of 0 gives row 0 and leaves the channel
        // alone.
        const int32_t row = d.rowLength > 0 ? d.cursorChannel[0] / d.rowLength : 0;
        d.cursorChannel[0] = d.rowLength > 0 ? d.cursorChannel[0] % d.rowLength : d.cursorChannel[0];
        d.cursorChannel[1] = row;
        d.cursorFlags = 0;
    }
    InitMapView(d);
    PublishView(d);
    ShowBar(d.xScroll, false);
    SetRegShape(gFrame.frame, 0);
    d.rubberFlags &= static_cast<uint8_t>(~2u);
    FinishSwitch(d);
}

void SwitchToSingle(DisplayRecord& d)
{
    ToSingle(d, DerivedKind::Plain);
}

void SwitchToOverlapped(DisplayRecord& d)
{
    ToSingle(d, DerivedKind::FirstHalf);
}

void SwitchMapToIso(DisplayRecord& d)
{
    ClearPlacedCursor(d);
    DropDataBitmap(d);
    d.rubberFlags &= static_cast<uint8_t>(~2u);
    d.viewKind = ViewIso;
    d.drawKind = 1;
    d.iso.restart = 1;
    ShowBar(d.scaleScroll, true);
    FinishSwitch(d);
}

void SwitchIsoToMap(DisplayRecord& d)
{
    // The cursor is dropped rather than converted, as on the way from map to isometric.
    ClearPlacedCursor(d);
    d.viewKind = ViewMap;
    d.derivedKind = DerivedKind::Plain;
    MapDrawingByType(d);
    ShowBar(d.scaleScroll, false);
    FinishSwitch(d);
}

void OpenAllDisplays()
{
    bool opened = false;
    // Last spectrum first, as at the start-up: the tiling takes the newest window first, so the
    // first spectrum comes top left.
    for (int b = gDisplays.baseCount - 1; b >= 0; --b) {
        // A base display that already has a window is skipped, so repeating the command opens just
        // what is absent.
        bool shown = false;
        ForEachWindowRecord([&](DisplayRecord& w) { shown = shown || w.sourceDisplay == b; });
        if (shown) continue;
        OpenSpectrumDisplay(b);
        opened = true;
    }
    if (opened) SendMessageA(gFrame.mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
}

void CloseSpectrumDisplays(LPARAM lParam)
{
    // Spectra are numbered from 100 in the command: 100 is spectrum 0, 103 is spectrum 3. Values
    // outside the spectra in use are ignored.
    const int64_t s = static_cast<int64_t>(lParam) - 100;
    if (s < 0 || s >= gServer.compact.spectraInUse || s >= kMaxSpectra) return;
    // Handles are gathered first, so that no window is destroyed while the records are being
    // walked.
    std::vector<HWND> doomed;
    ForEachWindowRecord([&](DisplayRecord& d) {
        if (d.spectrum == s) doomed.push_back(d.window);
    });
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        if (IsWindow(*it)) SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(*it), 0);
    if (!doomed.empty()) SendMessageA(gFrame.mdiClient, WM_MDITILE, MDITILE_HORIZONTAL, 0);
}
