// The isometric view's drawings into a display's plot-sized data bitmap: one colour with the
// curves filled back to front, or the map colours of the counts front to back against a
// horizon per plot column (walked point by point by LineDDA).
#include <windows.h>

#include <algorithm>
#include <vector>

#include "Axes.h"
#include "ColorTable.h"
#include "Geometry.h"
#include "IsoView.h"
#include "IsoViewDraw.h"
#include "PlotMath.h"
#include "RoiSums.h"

namespace {

// Rows grow downwards, so a large value marks a column where nothing has been drawn yet.
constexpr int32_t kFarHorizon = 9999;

// What the point callback of one segment needs.
struct IsoWalk {
    HDC dc;
    const DisplayRecord* d;
    const IsoGeometry* g;
    int32_t* horizon;
    // Collects the curve being walked, while visibility is tested against horizon. Keeping them
    // apart stops a curve from hiding its own later points in the same column.
    int32_t* newHorizon;
    bool hidden;
    int32_t dx, oy;             // the line's offset: column dx, y origin H - hH - dy
    int32_t y0, y1;             // the segment's end heights
    double c0, c1;              // and their counts
    double lower, upper1, fullMax;
};

std::vector<POINT> Points(const std::vector<IsoPoint>& p)
{
    std::vector<POINT> out(p.size());
    for (size_t i = 0; i < p.size(); ++i) out[i] = POINT{p[i].x, p[i].y};
    return out;
}

uint32_t MapEntry(int32_t i)
{
    // The clamp keeps i inside M; the result indexes both RGB and Brushes. Entry 0 serves as the
    // background.
    return ColorIndex(gColors, gColors.M[std::clamp(i, 0, kMaxColors - 1)]);
}

// The cursor after a drawing: its count read again and its pixel recomputed.
void RefreshIsoCursor(DisplayRecord& d)
{
    if (!(d.cursorFlags & 1)) return;
    const int32_t x = d.cursorChannel[0], y = d.cursorChannel[1];
    // A cursor outside the map reads as count 0 instead of indexing beyond the record.
    const double count = x >= 0 && y >= 0 && x < d.full.xCount && y < d.full.yCount
                             ? RecordCount(d, static_cast<int64_t>(y) * d.full.xCount + x)
                             : 0;
    d.cursorValue = count;
    // Bit value 2 is set for a zero count on a linear scale and cleared for a count above the view
    // when autoscale is off; in other cases it keeps its earlier state.
    if (count == 0 && d.scale.scaletype == kScaleLinear) d.cursorFlags |= 2;
    if (count > d.view.upper && !d.scale.autoscale) d.cursorFlags &= static_cast<uint8_t>(~2u);
    ChannelToPixel(d, x, y, &d.cursorPix[0], &d.cursorPix[1], count, 0);
}

} // namespace

// LineDDA calls this for each point of a segment, with x and y relative to the curve's origin. It
// tests visibility first, then derives the count and its colour, and sets one pixel.
void CALLBACK IsoHorizonProc(int x, int y, LPARAM lParam)
{
    IsoWalk& w = *reinterpret_cast<IsoWalk*>(lParam);
    if (w.hidden) {
        const int32_t X = w.dx + x;
        if (X < 0 || X > w.g->W) return;
        // Recorded before the colour test, so a stretch that gets no colour still hides the curves
        // behind it.
        w.newHorizon[X] = std::min(w.newHorizon[X], w.oy + y);
        // Only points strictly above the horizon are visible; one on the same row as a nearer
        // curve is dropped.
        if (w.horizon[X] <= w.oy + y) return;
    }
    const float dy = static_cast<float>(y - w.y0), span = static_cast<float>(w.y1 - w.y0);
    const float dc = static_cast<float>(w.c1 - w.c0);
    // The count is interpolated by height: from y0 = 200 with count 0 to y1 = 100 with count 50, y
    // = 150 gives 25. A flat segment has no span to divide by and takes c0.
    const double count = dy == 0 || span == 0 ? w.c0 : w.c0 + static_cast<double>(dy * dc / span);
    const int32_t color = IsoColorIndex(count, w.d->scale.colsctype, gColors.mapcol, w.lower, w.upper1, w.fullMax);
    if (!color) return;
    if (x < 0 || x > w.g->bw || y < 0 || y > w.g->hH) return;
    // The mask clears the high byte of the COLORREF, which GDI would otherwise read as a palette
    // flag.
    SetPixel(w.dc, x, y, gColors.RGB[MapEntry(color)] & 0xFFFFFF);
}

void DrawIsoMono(DisplayRecord& d, HDC dc)
{
    // This may raise the tilt stored in the display before anything is drawn.
    const IsoGeometry g = IsoGeometryOf(d);
    const bool hidden = (d.iso.style & 0x40) != 0, histogram = (d.iso.style & 1) != 0;
    HPEN pen = CreatePen(PS_SOLID, 1, gColors.RGB[ColorIndex(gColors, gColors.S[SItem::FittedFunction])] & 0xFFFFFF);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, gColors.Brushes[MapEntry(0)] ? gColors.Brushes[MapEntry(0)]
                                                                       : GetStockObject(WHITE_BRUSH));
    POINT oldOrigin{};
    GetViewportOrgEx(dc, &oldOrigin);
    // Back to front, so that each filled polygon covers the parts of farther curves behind it. The
    // reverse order would bury the front curves.
    for (int32_t l = g.lines - 1; l >= 0; --l) {
        int32_t dx = 0, dy = 0;
        IsoLineOffset(g, l, &dx, &dy);
        // Moving the viewport origin places the curve, so its points need no offset of their own.
        SetViewportOrgEx(dc, dx, g.H - g.hH - dy, nullptr);
        const std::vector<POINT> p = Points(IsoCurvePoints(d, g, IsoCurveValues(d, g, l), histogram));
        if (p.empty()) continue;
        // Polygon fills the outline with the background brush, and that fill does the hiding;
        // Polyline leaves the farther curves showing through.
        if (hidden)
            Polygon(dc, p.data(), static_cast<int>(p.size()));
        else
            Polyline(dc, p.data(), static_cast<int>(p.size()));
    }
    SetViewportOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    // The old objects go back first, because a pen must not be deleted while it is selected in a
    // DC.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    RefreshIsoCursor(d);
}

void DrawIsoColor(DisplayRecord& d, HDC dc)
{
    const IsoGeometry g = IsoGeometryOf(d);
    const bool hidden = (d.iso.style & 0x40) != 0, histogram = (d.iso.style & 1) != 0;
    // A new horizon for every drawing, kept in the record for the hidden grid.
    if (d.isoWork) GlobalFree(d.isoWork);
    // Column W itself is used as an index, so W entries would be too few.
    const size_t columns = static_cast<size_t>(std::max(g.W, 0)) + 4;
    // The record owns this block until the next colour drawing frees it; pointers taken from it
    // earlier are then invalid. If the allocation fails, nothing is drawn.
    d.isoWork = GlobalAlloc(GMEM_FIXED, columns * sizeof(int32_t));
    if (!d.isoWork) return;
    int32_t* horizon = static_cast<int32_t*>(d.isoWork);
    std::vector<int32_t> newHorizon(columns, kFarHorizon);
    std::fill(horizon, horizon + columns, kFarHorizon);
    IsoWalk w{};
    w.dc = dc;
    w.d = &d;
    w.g = &g;
    w.horizon = horizon;
    w.newHorizon = newHorizon.data();
    w.hidden = hidden;
    w.lower = d.view.lower;
    w.upper1 = d.view.lower + (d.view.span > 0 ? d.view.span : 1);
    w.fullMax = d.full.upper;
    // Front to back, the opposite of the mono drawing: nearer curves set the horizon that farther
    // ones must rise above.
    for (int32_t l = 0; l < g.lines; ++l) {
        int32_t dx = 0, dy = 0;
        IsoLineOffset(g, l, &dx, &dy);
        w.dx = dx;
        w.oy = g.H - g.hH - dy;
        SetViewportOrgEx(dc, dx, w.oy, nullptr);
        const std::vector<IsoPoint> p = IsoCurvePoints(d, g, IsoCurveValues(d, g, l), histogram);
        for (size_t i = 1; i < p.size(); ++i) {
            w.y0 = p[i - 1].y;
            w.y1 = p[i].y;
            w.c0 = p[i - 1].count;
            w.c1 = p[i].count;
            // LineDDA returns only after the last callback, so passing the local w is sound. It
            // leaves out the end point, which the next segment supplies as its start.
            LineDDA(p[i - 1].x, p[i - 1].y, p[i].x, p[i].y, IsoHorizonProc, reinterpret_cast<LPARAM>(&w));
        }
        // Merged only once the whole curve is walked. Without hidden lines the horizon stays at
        // kFarHorizon in all columns.
        if (hidden)
            for (int32_t X = std::max(dx, 0); X <= std::min(dx + g.bw, g.W); ++X)
                horizon[X] = std::min(horizon[X], newHorizon[static_cast<size_t>(X)]);
    }
    // Without this, later drawing into the DC would be shifted by the last curve's offset.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    RefreshIsoCursor(d);
}

void DrawIsoView(DisplayRecord& d)
{
    HDC dc = d.dataDC;
    d.iso.width = d.full.xPixels;
    d.iso.height = d.full.yPixels;
    // Without restart the old picture stays and the curves are drawn over it.
    if (d.iso.restart) {
        const RECT all{0, 0, d.iso.width, d.iso.height};
        if (HBRUSH b = static_cast<HBRUSH>(gColors.Brushes[MapEntry(0)])) FillRect(dc, &all, b);
    }
    if (d.iso.style & 0x80)
        DrawIsoMono(d, dc);
    else
        DrawIsoColor(d, dc);
    if (gScreenOutput) CalcRoiSums(d, 1);
}

void UseIsoHorizon(const DisplayRecord& d)
{
    // Only the colour drawing fills isoWork; a block left from before a switch to mono is ignored
    // through the style bit.
    const bool color = d.viewKind == ViewIso && !(d.iso.style & 0x80) && d.isoWork;
    // The length repeats the W + 4 columns allocated in DrawIsoColor, and the two must change
    // together.
    SetGridHorizon(color ? static_cast<const int32_t*>(d.isoWork) : nullptr, color ? d.full.xPixels + 4 : 0);
}
