// Layout and paint of a display window.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ColorTable.h"
#include "Layout.h"
#include "ReadoutLines.h"
#include "Redraw.h"
#include "RoiShapes.h"
#include "RoiSums.h"
#include "UpdateState.h"

namespace {

// Measures with whatever font is selected in the DC, so the caller must select the text font
// first. A failed measurement counts as width 0.
int TextWidth(HDC dc, const char* text)
{
    int cx = 0, cy = 0;
    GetTextExtentDev(dc, text, static_cast<int>(std::strlen(text)), &cx, &cy);
    return cx;
}

} // namespace

void FillBackground(HDC dc, const RECT* rect)
{
    // The brush lives for this one fill; without the delete, each repaint would use up another GDI
    // handle.
    HBRUSH brush = CreateSolidBrush(gColors.TxtBg);
    FillRect(dc, rect, brush);
    DeleteObject(brush);
}

BOOL GetTextExtentDev(HDC dc, const char* text, int length, int* cx, int* cy)
{
    // Zeroed first, so a failed call still hands defined values to the caller.
    SIZE size{};
    const BOOL ok = GetTextExtentPoint32A(dc, text, length, &size);
    *cx = size.cx;
    *cy = size.cy;
    return ok;
}

BOOL GetTextMetricsDev(HDC dc, TEXTMETRICA* metrics)
{
    return GetTextMetricsA(dc, metrics);
}

void GetCurrentPos(HDC dc, int* x, int* y)
{
    POINT p{};
    GetCurrentPositionEx(dc, &p);
    *x = p.x;
    *y = p.y;
}

// Gathers window and font measurements, lets LayoutPlotRect place the plot, then recomputes what
// depends on that placement.
void LayoutDisplay(DisplayRecord& d)
{
    LayoutMeasures m{};
    RECT client{};
    // Without a window the client rectangle stays empty and the layout is computed for size 0 by
    // 0.
    if (d.window) GetClientRect(d.window, &client);
    m.clientWidth = client.right;
    m.clientHeight = client.bottom;
    HDC dc = d.windowDC;
    m.windowDC = dc != nullptr;
    if (dc) {
        // The font must be selected before the metrics and widths are taken, and the old one goes
        // back afterwards because the window DC outlives this call.
        HGDIOBJ old = gFonts.TextFont ? SelectObject(dc, gFonts.TextFont) : nullptr;
        TEXTMETRICA tm{};
        GetTextMetricsDev(dc, &tm);
        m.charHeight = tm.tmHeight;
        char upper[64];
        std::snprintf(upper, sizeof upper, "%g", d.view.upper);
        // The sample text sets a minimum width, so short upper limits do not shrink the label
        // column.
        m.labelWidth = std::max(TextWidth(dc, upper), TextWidth(dc, " 1231938 "));
        if (old) SelectObject(dc, old);
        m.readoutRows = NarrowReadout(d) ? 8 : 4;
    }
    LayoutPlotRect(d, m);
    // The band or outline follows the new plot rectangle from its channels; the placed cursor too.
    if (!(d.rubberFlags & 2)) ResetRubberRect(d);
    else RoiToPixels(d);
    if (d.cursorFlags & 2) UpdateCursorPos(d);
    // While a band is being drawn (bit 4), the selected ROI must not replace it.
    if (!(d.rubberFlags & 4)) ShowSelectedRoi(d);
}

void StretchDataBitmap(DisplayRecord& d)
{
    if (!d.plotBitmap || !d.dataBitmap || !d.plotDC || !d.dataDC) return;
    // A bitmap can be selected into only one DC at a time, so both are put back before returning.
    HGDIOBJ oldData = SelectObject(d.dataDC, d.dataBitmap);
    HGDIOBJ oldPlot = SelectObject(d.plotDC, d.plotBitmap);
    // This mode drops surplus rows and columns when shrinking; blending them would produce colours
    // that stand for no count.
    SetStretchBltMode(d.plotDC, COLORONCOLOR);
    const SourceRect src = GetMapSourceRect(d);
    StretchBlt(d.plotDC, 0, 0, d.full.xPixels, d.full.yPixels, d.dataDC, src.x, src.y, src.width, src.height,
               SRCCOPY);
    SelectObject(d.plotDC, oldPlot);
    SelectObject(d.dataDC, oldData);
}

void PaintDisplayTo(DisplayRecord& d, HDC target)
{
    if (!d.plotBitmap || !d.plotDC || !target) return;
    HGDIOBJ old = SelectObject(d.plotDC, d.plotBitmap);
    const DisplayRegion& f = d.full;
    if (d.viewKind == ViewIso) {
        OutlinePoint p[7];
        IsoOutline(f.xPixels, f.yPixels, d.iso.heightFraction, d.iso.tilt, p);
        POINT points[7];
        // Clip regions use device coordinates, so the outline is shifted from the plot bitmap's
        // origin to the plot's place in the window.
        for (int i = 0; i < 7; ++i) points[i] = {p[i].x + f.xPixStart, p[i].y + f.yPixStart};
        HRGN outline = CreatePolygonRgn(points, 7, WINDING);
        // SelectClipRgn works on a copy of the region, so the outline can be deleted; RestoreDC
        // brings back the earlier clipping.
        const int saved = SaveDC(target);
        SelectClipRgn(target, outline);
        BitBlt(target, f.xPixStart, f.yPixStart, f.xPixels, f.yPixels, d.plotDC, 0, 0, SRCCOPY);
        RestoreDC(target, saved);
        DeleteObject(outline);
    } else {
        BitBlt(target, f.xPixStart, f.yPixStart, f.xPixels, f.yPixels, d.plotDC, 0, 0, SRCCOPY);
    }
    SelectObject(d.plotDC, old);
}

void PaintDisplay(DisplayRecord& d)
{
    if (!d.plotBitmap) return;
    // A band or shape being drawn stays, also while the other displays are redrawn live.
    const bool drawing = (d.rubberFlags & 4) != 0;
    // With bit 2 cleared, a later LayoutDisplay resets the band instead of recomputing its pixels.
    if (gUpdate.liveUpdate == 1 && !drawing) d.rubberFlags &= static_cast<uint8_t>(~2u);
    if (d.fullRedraw) {
        DrawDisplayTexts(d);
        // Live: a plain single view is rebuilt with its texts (the bitmaps follow the window).
        if (gUpdate.liveUpdate != 0 && d.viewKind == ViewSingle && d.derivedKind == DerivedKind::Plain)
            RedrawDisplay(d, 3);
    } else {
        DrawCountsLine(d);
        DrawRoiSums(d);
        DrawRegionLine(d);
    }
    PaintDisplayTo(d, d.windowDC);
    // The marker comes after the copy, which would otherwise erase it, and it saves the fresh
    // pixels beneath it.
    if (d.cursorFlags & 1) {
        DrawCursorMarker(d, 1);
        DrawCursorLine(d);
    }
    // The copy covered the band or outline: it is drawn again, on single views too, so that
    // the next inversion removes it instead of leaving one behind.
    if ((gUpdate.liveUpdate != 1 || drawing) && d.viewKind != ViewIso && (d.rubberFlags & 2)) DrawShownRegion(d);
}
