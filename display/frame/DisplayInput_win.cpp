// Display windows: the three scroll bars and the mouse zoom (middle button, wheel, first extra
// button), and the keys that step through the ROIs.
#include "DisplayInput.h"

#include "Autoscale.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameCommands.h"
#include "Geometry.h"
#include "Redraw.h"
#include "Regions.h"
#include "UpdateState.h"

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
    PauseForScroll pause(d, true);
    SumVisibleRange(d.displayIndex);
    RedrawDisplay(d, 2);
    ClearDisplayLabel(d);
    d.fullRedraw = 1;
    PaintDisplay(d);
}

void OnYScroll(DisplayRecord& d, int code, int thumb)
{
    if (!ScrollViewY(d, code, thumb)) return;
    UpdateDisplayRegion(d, false, false);
    PauseForScroll pause(d, true);
    d.fullRedraw = 1;
    SumVisibleRange(d.displayIndex);
    RedrawDisplay(d, 2);
    if (d.viewKind == ViewIso && d.yScroll) SetScrollPos(d.yScroll, SB_CTL, d.yPos, TRUE);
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
        d->fullRedraw = 1;
        gUpdate.liveUpdate = 1;
        if (d->scale.autoscale) {
            d->view.upper = 4.0;
            d->view.lower = 0;
        }
        AutoscaleDisplays(d->displayIndex, d->displayIndex + 1);
    } else {
        ZoomOutDisplay(*d, d->view, d->full);
        d->fullRedraw = 1;
        gUpdate.liveUpdate = 1;
    }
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

bool DisplayKey(HWND hwnd, WPARAM key)
{
    DisplayRecord* d = RecordOfWindow(hwnd);
    const bool drawing = d && (d->rubberFlags & 4);
    if (!d || drawing) return false;
    if (key == VK_ADD) SelectNextRoi(*d, 1);
    else if (key == VK_SUBTRACT) SelectNextRoi(*d, -1);
    else return false;
    return true;
}
