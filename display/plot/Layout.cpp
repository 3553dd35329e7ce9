/*
 * Turns window measures and percentage settings into pixel positions, kept in the DisplayRecord
 * and in the shared gReadout. LayoutPlotRect has to run first: it fixes the plot rectangle and the
 * vector map and isometric sizes, which GetMapSourceRect later reads to pick the bitmap part to
 * show. SetTextColumns fills the other half of gReadout, and IsoOutline works from its arguments
 * alone.
 */
#include "Layout.h"

#include <algorithm>
#include <cmath>

#include "ColorTable.h"
#include "Options.h"
#include "PlotMath.h"

ReadoutLayout gReadout;

void LayoutPlotRect(DisplayRecord& d, const LayoutMeasures& m)
{
    const int32_t h = m.charHeight;
    for (int i = 0; i < 4; ++i) gReadout.lineOffset[i] = (i + 1) * h + 12;
    const double W = m.clientWidth, H = m.clientHeight;
    // These two are applied to the plot's own width and height further down, not to the window's.
    const double px = d.metrics[0] / 100.0, py = d.metrics[1] / 100.0;
    const double pw = d.metrics[2] / 100.0, ph = d.metrics[3] / 100.0;
    int32_t PW = ToInt(W * pw);
    const int32_t PH = ToInt(H * ph);
    // A narrow display's readout takes eight rows; its plot leaves room for them down to 40 rows.
    const int32_t rows = m.readoutRows > 4 ? m.readoutRows : 4;
    // With a height of 600, h = 16, four rows, PH = 480 and py = 0.05, limit is 600 - 24 - 76 - 24
    // = 476, so P becomes 476.
    const int32_t limit = m.clientHeight - ToInt(PH * py) - (rows * h + 12) - 24;
    const int32_t floor = rows > 4 ? std::min(ToInt(H * 0.4), std::max(limit, 40)) : ToInt(H * 0.4);
    const int32_t P = std::max(std::min(PH, limit), floor);
    int32_t left = ToInt(PW * px);
    if (m.windowDC) {
        const int32_t labelLeft = m.labelWidth + 25;
        // The labels move the plot only if at least 5 pixels remain before 95% of the width;
        // otherwise the percentage position stays.
        if (ToInt(0.95 * W) - labelLeft >= 5) {
            left = labelLeft;
            PW = std::min(ToInt(0.95 * W) - labelLeft, PW);
        }
    }
    const int32_t width = std::max(d.viewKind == ViewSingle ? PW : PW - 60, 40);
    const int32_t top = std::max(ToInt(P * py), 14);
    for (DisplayRegion* r : {&d.full, &d.view, &d.back}) {
        r->xPixStart = left;
        r->xPixels = width;
        r->xPixEnd = left + width - 1;
        r->yPixStart = top;
        r->yPixels = P;
        r->yPixEnd = top + P - 1;
    }
    // One segment spans the whole width again, so view.xCount must be set before the layout.
    d.segCount = 1;
    d.segPixels[0] = 0;
    d.segPixels[1] = width;
    d.segChannels[0] = 0;
    d.segChannels[1] = d.view.xCount;
    SetSegmentColors(d);
    if (d.viewKind == ViewMap && (d.mapView.graphType == MapVectorDot || d.mapView.graphType == MapVectorContour)) {
        d.mapView.width = width;
        d.mapView.height = P;
    }
    if (d.viewKind == ViewIso) {
        d.iso.width = width;
        d.iso.height = P;
    }
}

void SetTextColumns()
{
    static constexpr int32_t kSmall[10] = {65, 140, 165, 240, 275, 330, 200, 250, 300, 350};
    static constexpr int32_t kLarge[10] = {110, 215, 250, 355, 405, 540, 328, 400, 520, 590};
    const int32_t* set = gOptions.fontsize >= 20 ? kLarge : kSmall;
    std::copy(set, set + 10, gReadout.columns);
}

SourceRect GetMapSourceRect(const DisplayRecord& d)
{
    const int32_t plotW = d.full.xPixels, plotH = d.full.yPixels;
    switch (d.viewKind) {
    case ViewSingle:
        return {0, 0, plotW, plotH};
    case ViewIso:
        return {0, 0, d.iso.width, d.iso.height};
    case ViewMap:
        break;
    default:
        return {0, 0, 0, 0};
    }
    const double mapW = d.mapView.width, mapH = d.mapView.height;
    if (d.mapView.graphType == MapVectorDot || d.mapView.graphType == MapVectorContour)
        return {0, 0, d.mapView.width, d.mapView.height};
    const double X = d.full.xCount, Y = d.full.yCount;
    const double x0 = d.view.xFirst, xw = d.view.xCount, y0 = d.view.yFirst, yh = d.view.yCount;
    // Rows count upward but the bitmap runs downward, hence Y - y0 - yh: with mapH = 256, Y = 512,
    // y0 = 0 and yh = 128 the part starts at 192 and is 64 high.
    return {DivToInt(mapW * x0, X), DivToInt(mapH * (Y - y0 - yh), Y), DivToInt(mapW * xw, X), DivToInt(mapH * yh, Y)};
}

void IsoOutline(int32_t W, int32_t H, double a, double t, OutlinePoint out[7])
{
    const int32_t hH = ToInt(H * a);
    const int32_t d = DivToInt((1 - a) * H, std::tan(t * 0.0174532925));
    // With W = 400, H = 200, a = 0.5 and t = 45, hH and d are both 100. The last point repeats the
    // first to close the outline.
    const OutlinePoint points[7] = {{0, H - hH}, {0, H}, {W - d, H}, {W, hH}, {W, 0}, {d, 0}, {0, H - hH}};
    std::copy(points, points + 7, out);
}

void SetSegmentColors(DisplayRecord& d)
{
    const uint32_t data = gColors.S[SItem::Data], selected = gColors.S[SItem::SelectedRoi], bar = gColors.S[SItem::Bar];
    d.segColors[0] = d.segColors[2] = static_cast<int32_t>(data);
    d.segColors[1] = static_cast<int32_t>(selected);
    d.barColors[0] = d.barColors[2] = static_cast<int32_t>(bar);
    d.barColors[1] = static_cast<int32_t>(selected);
}
