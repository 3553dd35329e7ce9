// Display windows: the three scroll bars and the mouse zoom (middle button, wheel, first extra
// button), and the keys that step through the ROIs.
#include "DisplayInput.h"
#include "RoiShapes.h"

#include "ReadoutLines.h"

#include "Autoscale.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "Geometry.h"
#include "ReadoutLines.h"
#include "Redraw.h"
#include "RoiSums.h"
#include "Regions.h"
#include "UpdateState.h"
#include "UpdateTimer.h"
#include "resource.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The display updates and the autoscale paused while a scroll redraws the display.
class PauseForScroll {
public:
    PauseForScroll(DisplayRecord& d, bool autoscaleToo)
        : d_(d), live_(gUpdate.liveUpdate), running_(gUpdate.runningAtTick), autoscale_(d.scale.autoscale),
          autoscaleToo_(autoscaleToo)
    {
        gUpdate.liveUpdate = gUpdate.runningAtTick = 0;
        if (autoscaleToo_) d.scale.autoscale = 0;
    }
    ~PauseForScroll()
    {
        gUpdate.liveUpdate = live_;
        gUpdate.runningAtTick = running_;
        if (autoscaleToo_) d_.scale.autoscale = autoscale_;
    }
    PauseForScroll(const PauseForScroll&) = delete;
    PauseForScroll& operator=(const PauseForScroll&) = delete;

private:
    DisplayRecord& d_;
    int32_t live_;
    int32_t running_;
    int32_t autoscale_;
    bool autoscaleToo_;
};

void ShowBar(HWND bar)
{
    if (bar) ShowWindow(bar, SW_SHOWNA);
}

// After a mouse zoom: regions, sums, the ROI selection, a full redraw.
void RefreshAfterZoom(DisplayRecord& d)
{
    UpdateDisplayRegion(d, false, false);
    SumVisibleRange(d.displayIndex);
    SelectNextRoi(d, 0);
    HideBandAfterViewChange(d);
    d.fullRedraw = 1;
    RedrawDisplay(d, 3);
    PaintDisplay(d);
}

// A wheel position is in screen coordinates.
POINT WheelPoint(HWND hwnd, LPARAM lParam)
{
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ScreenToClient(hwnd, &p);
    return p;
}

} // namespace

void OnXScroll(DisplayRecord& d, int code, int thumb)
{
    ScrollViewX(d, code, thumb);
    UpdateDisplayRegion(d, false, false);
    // The scale of the counts scrolled into sight; the redraw keeps it.
    AutoscaleView(d);
    PauseForScroll pause(d, true);
    SumVisibleRange(d.displayIndex);
    RedrawDisplay(d, 2);
    ClearDisplayLabel(d);
    d.fullRedraw = 1;
    PaintDisplay(d);
    // The band keeps its pixels: its channels follow the view.
    CalcRegionBounds(d);
    DrawRegionLine(d);
    DrawCountsLine(d);
}

void OnYScroll(DisplayRecord& d, int code, int thumb)
{
    if (!ScrollViewY(d, code, thumb)) return;
    UpdateDisplayRegion(d, false, false);
    AutoscaleView(d);
    PauseForScroll pause(d, true);
    d.fullRedraw = 1;
    SumVisibleRange(d.displayIndex);
    RedrawDisplay(d, 2);
    if (d.viewKind == ViewIso) {
        ClearIsoDepthLabels(d, d.windowDC);
        if (d.yScroll) SetScrollPos(d.yScroll, SB_CTL, d.yPos, TRUE);
    }
    PaintDisplay(d);
}

void OnScaleScroll(DisplayRecord& d, int code, int thumb)
{
    if (!ScrollScale(d, code, thumb)) {
        // Refused: the bar shows the position the scale still has.
        if (d.scaleScroll) SetScrollPos(d.scaleScroll, SB_CTL, d.scalePos, TRUE);
        return;
    }
    PauseForScroll pause(d, false);
    if (d.scaleScroll) SetScrollPos(d.scaleScroll, SB_CTL, d.scalePos, TRUE);
    d.fullRedraw = 1;
    RedrawDisplay(d, 0);
    PaintDisplay(d);
}

void ZoomInAt(DisplayRecord& d, int32_t x, int32_t y)
{
    int32_t channel = 0, row = 0;
    double value = 0;
    PixelToChannel(d, x, y, &channel, &row, &value);
    const ZoomResult z = ZoomInRegion(d, channel, row);
    if (z.showX) ShowBar(d.xScroll);
    if (d.viewKind == ViewSingle) return;
    if (z.showY) ShowBar(d.yScroll);
    if (z.becameFull) return;
    UpdateDisplayRegion(d, false, false);
    RedrawDisplay(d, 0);
    ClearDisplayLabel(d);
    PaintDisplay(d);
}

bool DisplayMouseZoom(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DisplayRecord* d = RecordOfWindow(hwnd);
    if (!d || d->viewKind == ViewIso) return false;
    bool zoomIn = false;
    POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (msg) {
    case WM_MBUTTONDOWN:
        zoomIn = true;
        break;
    case WM_MOUSEWHEEL:
        p = WheelPoint(hwnd, lParam);
        zoomIn = GET_WHEEL_DELTA_WPARAM(wParam) < 0;
        break;
    case WM_XBUTTONDOWN:
        if (GET_XBUTTON_WPARAM(wParam) != XBUTTON1) return false;
        break;
    default:
        return false;
    }
    // The extra button zooms out wherever it is pressed; the others only inside the plot.
    if (msg != WM_XBUTTONDOWN && !PointInPlot(*d, p.x, p.y)) return true;
    d->back = d->view;
    if (zoomIn) {
        ZoomInAt(*d, p.x, p.y);
        d = RecordOfWindow(hwnd);
        if (!d) return true;
    } else {
        ZoomOutDisplay(*d, d->view, d->full);
    }
    // Either way the view shows other counts: the live-update state stays what the acquisition
    // makes it (the live rule would scale an idle display to twice its maximum).
    d->fullRedraw = 1;
    AutoscaleView(*d);
    RefreshAfterZoom(*d);
    return true;
}

bool DisplayScroll(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DisplayRecord* d = RecordOfWindow(hwnd);
    if (!d || (msg != WM_HSCROLL && msg != WM_VSCROLL)) return false;
    const HWND bar = reinterpret_cast<HWND>(lParam);
    const int code = LOWORD(wParam);
    const int thumb = static_cast<short>(HIWORD(wParam));
    if (msg == WM_HSCROLL && bar == d->xScroll) OnXScroll(*d, code, thumb);
    else if (msg == WM_VSCROLL && bar == d->scaleScroll) OnScaleScroll(*d, code, thumb);
    else if (msg == WM_VSCROLL && bar == d->yScroll) OnYScroll(*d, code, thumb);
    else return false;
    return true;
}

namespace {

bool Drawing(const DisplayRecord& d)
{
    return (d.rubberFlags & 4) != 0;
}

// The mouse pointer confined to the plot while a drag runs.
void ClipCursorToPlot(const DisplayRecord& d)
{
    if (!d.window) return;
    RECT r{d.full.xPixStart, d.full.yPixStart, d.full.xPixStart + d.full.xPixels, d.full.yPixStart + d.full.yPixels};
    MapWindowPoints(d.window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    ClipCursor(&r);
}

// The cursor moved to a channel and row, or to a plot pixel: the marker lifted off the old
// place and drawn at the new one, the cursor lines redrawn.
void PlaceCursor(DisplayRecord& d, int32_t channel, int32_t row)
{
    if (d.cursorFlags & 2) DrawCursorMarker(d, 0);
    MoveCursor(d, channel, row, 0);
    DrawCursorMarker(d, 1);
}

void PlaceCursorAt(DisplayRecord& d, int32_t x, int32_t y)
{
    if (d.cursorFlags & 2) DrawCursorMarker(d, 0);
    MoveCursor(d, x, y, 1);
    DrawCursorMarker(d, 1);
}

// The cursor hidden: its marker lifted first.
void HideCursor(DisplayRecord& d)
{
    if (d.cursorFlags & 2) DrawCursorMarker(d, 0);
    d.cursorFlags = 0;
}

// The status bar painted again: the hint of a shape being drawn, or the state once it ended.
void RepaintStatusBar()
{
    if (gFrame.statusBar) InvalidateRect(gFrame.statusBar, nullptr, TRUE);
}

// The end of a region drag (right button up for bands; End, Esc, a right double-click): the
// band or shape stays shown, the pointer free, the live redraw resumed. A ring or pie with
// fewer than three points is not finished yet (false).
bool FinishRegionDrag(DisplayRecord& d)
{
    const bool shape = DrawingShape(d);
    if (!FinishShape(d)) return false;
    d.rubberFlags |= 2u;
    ResumeAfterRegionDrag(gUpdate);
    if (shape) RepaintStatusBar();
    return true;
}

// The window records drawing a shape now (one at a time, as the mouse is captured).
std::vector<HWND> ShapesBeingDrawn()
{
    std::vector<HWND> windows;
    ForEachWindowRecord([&](DisplayRecord& d) {
        if (DrawingShape(d)) windows.push_back(d.window);
    });
    return windows;
}

// The position of the mouse pointer in the window's client pixels.
POINT PointerPos(HWND hwnd)
{
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(hwnd, &p);
    return p;
}

bool Repeat(LPARAM lParam)
{
    return (lParam & (1 << 30)) != 0;
}

} // namespace

void OnCursorKey(DisplayRecord& d, WPARAM key)
{
    if (!d.cursorFlags) return;
    CursorKey k;
    switch (key) {
    case VK_LEFT: k = CursorKey::Left; break;
    case VK_UP: k = CursorKey::Up; break;
    case VK_RIGHT: k = CursorKey::Right; break;
    case VK_DOWN: k = CursorKey::Down; break;
    case VK_DELETE:
        HideCursor(d);
        return;
    default:
        return;
    }
    int32_t channel = 0, row = 0;
    if (CursorKeyMove(d, k, &channel, &row)) PlaceCursor(d, channel, row);
}

bool DisplayKey(HWND hwnd, WPARAM key, LPARAM lParam)
{
    DisplayRecord* d = RecordOfWindow(hwnd);
    if (!d) return false;
    if (Drawing(*d) && !Repeat(lParam) && (key == VK_END || key == VK_ESCAPE)) {
        FinishRegionDrag(*d);
        return true;
    }
    if (Drawing(*d) && !Repeat(lParam) && key == VK_TAB) {
        const POINT p = PointerPos(hwnd);
        AddPolygonPoint(*d, p.x, p.y);
        return true;
    }
    if (!Drawing(*d) && key == VK_ADD) SelectNextRoi(*d, 1);
    else if (!Drawing(*d) && key == VK_SUBTRACT) SelectNextRoi(*d, -1);
    else OnCursorKey(*d, key);
    return true;
}

bool DisplayMouse(HWND hwnd, UINT msg, WPARAM, LPARAM lParam)
{
    DisplayRecord* d = RecordOfWindow(hwnd);
    if (!d) return false;
    const int32_t x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    const bool inside = PointInPlot(*d, x, y) != 0;
    switch (msg) {
    case WM_MOUSEMOVE:
        if (Drawing(*d)) {
            TrackShape(*d, x, y);
            UpdateRegionReadout(*d, std::clamp(x, d->full.xPixStart, d->full.xPixStart + d->full.xPixels - 1),
                                std::clamp(y, d->full.yPixStart, d->full.yPixStart + d->full.yPixels - 1));
        }
        else if (d->cursorFlags & 4) PlaceCursorAt(*d, std::clamp(x, d->full.xPixStart, d->full.xPixStart + d->full.xPixels - 1),
                                                   std::clamp(y, d->full.yPixStart, d->full.yPixStart + d->full.yPixels - 1));
        return true;
    case WM_LBUTTONDOWN:
        if (gDisplayWindows.ignoreNextClick || !inside) return true;
        PauseForCursorDrag(gUpdate);
        ClipCursorToPlot(*d);
        d->cursorFlags |= 4;
        if (!(d->cursorFlags & 2)) d->cursorFlags = 5; // shown and dragged; the marker comes with the move
        PlaceCursorAt(*d, x, y);
        SetCapture(hwnd);
        return true;
    case WM_LBUTTONUP:
        if (gDisplayWindows.ignoreNextClick) {
            gDisplayWindows.ignoreNextClick = 0;
            return true;
        }
        if (int32_t roi = -1; HitTestRoiBar(*d, x, y, &roi)) {
            d->selectedRoi = d->selectedShapeRoi = roi;
            ShowSelectedRoi(*d);
            RedrawDisplay(*d, 0);
            CalcRoiSums(*d, 1);
            InvalidateRect(hwnd, nullptr, FALSE);
            return true;
        }
        if (!Drawing(*d)) {
            ClipCursor(nullptr);
            ResumeAfterCursorDrag(gUpdate);
            if (GetCapture() == hwnd) ReleaseCapture();
        }
        d->cursorFlags &= static_cast<uint8_t>(~4u);
        return true;
    case WM_LBUTTONDBLCLK: {
        // A ROI of the ROI bar: the view becomes the ROI's channels.
        int32_t roi = -1;
        int64_t first = 0, end = 0;
        if (gDisplayWindows.ignoreNextClick || !HitTestRoiBar(*d, x, y, &roi) || !RoiDisplayRange(*d, roi, &first, &end))
            return true;
        d->back = d->view;
        d->view.xFirst = static_cast<int32_t>(first);
        d->view.xLast = static_cast<int32_t>(end - 1);
        d->view.xCount = d->view.xLast - d->view.xFirst + 1;
        UpdateDisplayRegion(*d, true, true);
        return true;
    }
    case WM_RBUTTONDOWN:
        if (reinterpret_cast<HWND>(SendMessageA(gFrame.mdiClient, WM_MDIGETACTIVE, 0, 0)) != hwnd)
            SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hwnd), 0);
        d = RecordOfWindow(hwnd);
        if (!d || d->viewKind == ViewIso) return true;
        if (Drawing(*d)) {
            if (DrawingShape(*d)) AddShapePoint(*d, x, y);
            return true;
        }
        if (!inside) {
            if (d->rubberFlags & 2) DrawShownRegion(*d);
            ResetRubberRect(*d);
            d->rubberFlags &= static_cast<uint8_t>(~2u);
            return true;
        }
        if (d->viewKind == ViewSingle && d->regShape >= 3) d->regShape = 1;
        // A band lives as long as the button is held, and the live redraw waits for it. A shape
        // stays open until End, Esc or a right double-click, for as long as the user likes: the
        // other displays go on meanwhile (the timer leaves the one drawn on), and the status
        // bar says how to finish it.
        if (d->regShape <= 2) PauseForRegionDrag(gUpdate);
        ClipCursorToPlot(*d);
        if (d->rubberFlags & 2) DrawShownRegion(*d);
        d->rubberFlags = static_cast<uint8_t>((d->rubberFlags | 4u) & ~2u);
        BeginShape(*d, x, y);
        SetCapture(hwnd);
        if (DrawingShape(*d)) RepaintStatusBar();
        return true;
    case WM_RBUTTONUP:
        if (Drawing(*d) && d->regShape <= 2) FinishRegionDrag(*d);
        return true;
    case WM_RBUTTONDBLCLK:
        if (d->cursorFlags & 2) HideCursor(*d);
        if (Drawing(*d)) FinishRegionDrag(*d);
        return true;
    default:
        return false;
    }
}

void EndShapeForCommand(HWND frame, UINT id)
{
    const std::vector<HWND> windows = ShapesBeingDrawn();
    if (windows.empty()) return;
    const HMENU menu = frame ? GetMenu(frame) : nullptr;
    if (!menu || GetMenuState(menu, id, MF_BYCOMMAND) == static_cast<UINT>(-1)) return;
    for (HWND w : windows) {
        DisplayRecord* d = RecordOfWindow(w);
        if (d && DrawingShape(*d) && !FinishRegionDrag(*d)) CancelShape(*d);
    }
    RepaintStatusBar();
}

bool DrawShapeHint(HDC dc, int height)
{
    const std::vector<HWND> windows = ShapesBeingDrawn();
    const DisplayRecord* d = windows.empty() ? nullptr : RecordOfWindow(windows.front());
    if (!d) return false;
    // One text per shape, in the order of the shapes (polygon, circle, ring, pie).
    char text[129] = {};
    LoadStringA(gFrame.instance, IDS_SHAPE_HINT_POLYGON + std::clamp(d->shape.shape, 3, 6) - 3, text, sizeof text);
    // The look of a tool's help line: light grey in a longer sunken frame, black text.
    RECT bar{0, 0, 32767, height};
    FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    DrawSunkenFrame(dc, 881, height);
    HFONT font = gFonts.BoldTextFont ? gFonts.BoldTextFont : gFonts.TextFont;
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 7, 2, text, static_cast<int>(strnlen(text, sizeof text)));
    if (oldFont) SelectObject(dc, oldFont);
    return true;
}
