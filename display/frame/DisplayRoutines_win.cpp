// The routines the frame's commands, the dialogs and the file commands share with the display
// windows: the record of a window, paused updates, the region shape, region updates and zoom
// out, closing, labels, colours and the next ROI.
#include <algorithm>

#include "Autoscale.h"
#include "ColorTable.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameLibraries.h"
#include "Geometry.h"
#include "Layout.h"
#include "Redraw.h"
#include "Regions.h"
#include "RoiShapes.h"
#include "RoiSums.h"
#include "ServerData.h"
#include "UpdateState.h"
#include "resource.h"

namespace {

void ShowScrollBar(HWND bar, bool show)
{
    if (bar) ShowWindow(bar, show ? SW_SHOWNA : SW_HIDE);
}

void Refresh(DisplayRecord& d, int mode)
{
    d.fullRedraw = 1;
    RedrawDisplay(d, mode);
    PaintDisplay(d);
}

} // namespace

DisplayRecord* RecordOfWindow(HWND window)
{
    if (!window || !IsWindow(window)) return nullptr;
    DisplayRecord* d = DisplayAt(static_cast<int>(GetWindowLongPtrA(window, 0)));
    return d && d->window == window ? d : nullptr;
}

SuspendUpdates::SuspendUpdates() : live_(gUpdate.liveUpdate), running_(gUpdate.runningAtTick)
{
    gUpdate.liveUpdate = gUpdate.runningAtTick = 0;
}

SuspendUpdates::~SuspendUpdates()
{
    gUpdate.liveUpdate = live_;
    gUpdate.runningAtTick = running_;
}

void CheckRegShapeItem(int shape, bool check)
{
    static constexpr UINT kItems[7] = {CmdShapeRectangle, CmdShapeXSlice, CmdShapeYSlice, CmdShapePolygon,
                                       CmdShapeCircle, CmdShapeAnnulus, CmdShapePie};
    // "/regshape=" comes from option files: a value outside 0..6 acts as 1.
    if (shape < 0 || shape > 6) shape = 1;
    CheckMenuItem(GetMenu(gFrame.frame), kItems[shape], MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
}

void SetRegShape(HWND, int shape)
{
    DisplayRecord* d = GetActiveDisplay();
    if (d && d->viewKind == ViewSingle && shape > 2) shape = 1;
    CheckRegShapeItem(gOptions.regshape, false);
    gOptions.regshape = shape;
    if (d) d->regShape = shape;
    CheckRegShapeItem(shape, true);
    UpdateViewButtons(d);
}

void UpdateDisplayRegion(DisplayRecord& d, bool invalidate, bool redraw)
{
    d.rubberFlags &= static_cast<uint8_t>(~2u);
    d.rubberRect[0] = d.full.xPixStart;
    d.rubberRect[1] = d.full.yPixStart;
    d.rubberRect[2] = d.full.xPixStart + d.full.xPixels - 1;
    d.rubberRect[3] = d.full.yPixStart + d.full.yPixels - 1;
    SetRoiSegments(d);
    CalcScrollPos(d, true, true, true);
    SetScrollBars(d, 1, d.viewKind != ViewSingle, 1);
    if (invalidate && d.window) InvalidateRect(d.window, nullptr, TRUE);
    if (redraw) RedrawDisplay(d, 2);
}

void ZoomOutDisplay(DisplayRecord& d, DisplayRegion& region, const DisplayRegion& home)
{
    const ZoomResult z = ZoomOutRegion(d, region, home);
    if (z.xHome) ShowScrollBar(d.xScroll, false);
    if (d.viewKind == ViewSingle) return;
    if (z.yHome) ShowScrollBar(d.yScroll, false);
    if (z.becameFull) return;
    UpdateDisplayRegion(d, false, false);
    RedrawDisplay(d, 0);
    ClearDisplayLabel(d);
    PaintDisplay(d);
}

void AutoscaleView(DisplayRecord& d)
{
    if (d.scale.autoscale) {
        d.view.upper = 4.0;
        d.view.lower = 0;
    }
    AutoscaleDisplays(d.displayIndex, d.displayIndex + 1);
}

void HideBandAfterViewChange(DisplayRecord& d)
{
    if (!(d.rubberFlags & 4)) d.rubberFlags &= static_cast<uint8_t>(~2u);
}

int QueryCloseDisplays()
{
    for (HWND child = GetWindow(gFrame.mdiClient, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindow(child, GW_OWNER)) continue;
        // A display that answers 0 refuses to close (every display window agrees by default).
        if (SendMessageA(child, WM_QUERYENDSESSION, 0, 0) == 0) return 0;
    }
    return 1;
}

void ClearDisplayLabel(DisplayRecord& d)
{
    if (!d.windowDC) return;
    SIZE size{};
    GetTextExtentPoint32A(d.windowDC, "0", 1, &size);
    RECT client{};
    GetClientRect(d.window, &client);
    RECT r = client;
    r.top = d.axis.FramexDepth + d.full.yPixels + d.full.yPixStart + (d.viewKind == ViewSingle ? 10 : 0);
    r.bottom = r.top + 4 + size.cy;
    FillBackground(d.windowDC, &r);
}

void ApplyColorsToDisplays()
{
    if (!GetActiveDisplay()) return;
    SuspendUpdates pause;
    ForEachWindowRecord([](DisplayRecord& d) {
        const HWND window = d.window;
        SetSegmentColors(d);
        Refresh(d, 0);
        if (window) InvalidateRect(window, nullptr, FALSE);
    });
}

void ClearIsoDepthLabels(DisplayRecord& d, HDC dc)
{
    if (!dc) return;
    int32_t a = 0, b = 0;
    GetIsoOrigin(d, &a, &b);
    const int32_t L = d.full.xPixStart, T = d.full.yPixStart;
    const int32_t R = L + d.full.xPixels - 1, E = T + d.full.yPixels;
    const POINT outline[8] = {{L + a + 1, E + 10}, {R, E + 10},          {R, T + b + 14}, {R + 30, T + b + 14},
                              {R + 30, T + b + 1}, {R, T + b + 1},       {L + a + 1, E + 1}, {L + a + 1, E + 10}};
    HBRUSH brush = CreateSolidBrush(gColors.Window);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, outline, 8);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    SelectClipRgn(dc, nullptr);
}

void SelectNextRoi(DisplayRecord& d, int direction)
{
    const int s = d.spectrum;
    if (!IsSpectrum(s)) return;
    const int count = std::clamp(gServer.settings[s].roicount, 0, 128);
    const bool twoParameter = d.viewKind != ViewSingle;
    // The library's table is what holds the shaped ROIs: the setting's count is a copy that
    // the server's records bring back as 0 after a restart, while the ROIs are back.
    const bool shaped = ProiLoaded() && gFrame.proi.GetRoiCnt(s) > 0;
    // The keys walk one ring: no selection, the rectangular ROIs, then the shaped ROIs in the
    // library's table order, and back to no selection; + goes round it one way, - the other.
    // The spectrum's first or last shaped ROI, or none (-1). The key of the group carries the
    // number 99, which no ROI has (a display holds the numbers 0..98): the library answers
    // the group's first ROI for it, and a step back from the first gives the last.
    const auto endShaped = [&](bool last) {
        if (!ProiLoaded()) return -1;
        ProiEntry* entry = nullptr;
        int step = 0;
        int handle = gFrame.proi.FindNextRoi(((s + 1) * 100 + 99) << 16, &entry, &step);
        if (handle >= 0 && last) {
            step = -1;
            handle = gFrame.proi.FindNextRoi(handle, &entry, &step);
        }
        return handle >= 0x10000 ? handle : -1;
    };
    const auto selectShaped = [&](bool last) {
        d.selectedShapeRoi = endShaped(last);
        if (d.selectedShapeRoi >= 0) d.rubberFlags |= 2;
        else d.rubberFlags &= static_cast<uint8_t>(~2u);
    };
    const auto selectRect = [&](int index) {
        d.selectedShapeRoi = 0;
        d.selectedRoi = index;
        if (twoParameter) d.rubberFlags |= 2;
        else d.rubberFlags &= static_cast<uint8_t>(~2u);
    };
    // Past either end of the ring: no selection, of either kind, so that no reader takes a
    // rectangular index left behind for a selected ROI.
    const auto selectNone = [&]() {
        d.selectedShapeRoi = -1;
        d.selectedRoi = -1;
        d.rubberFlags &= static_cast<uint8_t>(~2u);
    };
    if (d.selectedShapeRoi >= 0x10000) {
        if (direction != 0 && ProiLoaded()) {
            int step = direction;
            ProiEntry* entry = nullptr;
            const int handle = gFrame.proi.FindNextRoi(d.selectedShapeRoi, &entry, &step);
            // A step past either end wraps (the library answers direction 0).
            if (handle >= 0x10000 && step != 0) d.selectedShapeRoi = handle;
            else if (direction < 0 && count > 0) selectRect(count - 1);
            else selectNone();
        }
    } else if (d.selectedShapeRoi < 0) {
        // A rectangular index with no mode yet (a display just opened, an editor's choice)
        // takes up rectangular mode; no selection stays so through zooms and refreshes.
        if (direction == 0) {
            if (d.selectedRoi >= 0) d.selectedShapeRoi = 0;
        }
        else if (direction > 0 && count > 0) selectRect(0);
        else if (shaped) selectShaped(direction < 0);
        else if (count > 0) selectRect(count - 1);
    } else if (count > 0) {
        if (twoParameter) d.rubberFlags |= 2;
        else d.rubberFlags &= static_cast<uint8_t>(~2u);
        const int next = d.selectedRoi + direction;
        if (next >= 0 && next < count) d.selectedRoi = next;
        else if (direction > 0 && shaped) selectShaped(false);
        else if (direction == 0 && twoParameter && shaped) d.selectedRoi = 0; // a ROI gone: the first
        else selectNone();
    } else if (shaped && (twoParameter || direction != 0)) {
        selectShaped(direction < 0);
    }
    // A shaped ROI's outline: its region copied into the display's shape and put into pixels;
    // the shape drawn last is no longer what the display shows. A shape being drawn stays.
    if (!(d.rubberFlags & 4)) {
        d.rubberFlags &= static_cast<uint8_t>(~1u);
        if (d.selectedShapeRoi >= 0x10000 && ProiLoaded() &&
            gFrame.proi.CopyRegFromRoi(d.selectedShapeRoi, &d.shape) >= 0) {
            // The region channels: the ROI's surrounding rectangle; the round shapes lie one
            // row above their points.
            const ProiRect& b = d.shape.bounds;
            const bool round = d.shape.shape != ProiPolygon;
            d.rubberChannels[0] = b.left;
            d.rubberChannels[2] = b.right - 1;
            d.rubberChannels[1] = round ? b.bottom + 1 : b.bottom;
            d.rubberChannels[3] = round ? b.top : b.top - 1;
            RoiToPixels(d);
            d.rubberFlags |= 2;
        }
        ShowSelectedRoi(d);
    }
    DeleteRoiMask(d);
    BuildRoiMask(d);
    Refresh(d, 3);
}
