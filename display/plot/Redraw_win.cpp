// The redraw pipeline: text fonts, the data and plot bitmaps, the content and the texts.
#include <algorithm>

#include "Autoscale.h"
#include "Axes.h"
#include "ColorTable.h"
#include "CurvePlot.h"
#include "Layout.h"
#include "MapView.h"
#include "MapViewDraw.h"
#include "IsoViewDraw.h"
#include "DisplaySeam.h"
#include "Geometry.h"
#include "Options.h"
#include "ProiGeometry.h"
#include "ReadoutLines.h"
#include "Redraw.h"
#include "RoiSums.h"
#include "Symbols.h"
#include "UpdateState.h"

TextFonts gFonts;

namespace {

// GDI drawing of the curve plotters on a data DC.
class GdiCanvas : public CurveCanvas {
public:
    explicit GdiCanvas(HDC dc) : dc_(dc) {}
    void BeginSegment(uint32_t color) override
    {
        const uint32_t i = ColorIndex(gColors, color);
        oldPen_ = gColors.Pens[i] ? SelectObject(dc_, gColors.Pens[i]) : nullptr;
        oldBrush_ = gColors.Brushes[i] ? SelectObject(dc_, gColors.Brushes[i]) : nullptr;
        if (symbols_)
            PrepareSymbolBitmaps(dc_, style_, sizeWord_, W_, H_, static_cast<HPEN>(gColors.Pens[i]),
                                 static_cast<HBRUSH>(gColors.Brushes[i]));
        symbolShown_ = false;
    }
    void ErrorBar(int32_t x, int32_t top, int32_t bottom) override
    {
        POINT p{};
        GetCurrentPositionEx(dc_, &p);
        MoveToEx(dc_, x, top, nullptr);
        ::LineTo(dc_, x, bottom);
        MoveToEx(dc_, p.x, p.y, nullptr);
        symbolShown_ = false;
    }
    void BeginSymbols(CurveStyle style, uint32_t sizeWord, int32_t W, int32_t H) override
    {
        symbols_ = (style & kCurveSymbolMask) != 0;
        if (!symbols_) return;
        style_ = style;
        sizeWord_ = sizeWord;
        W_ = W;
        H_ = H;
        CreateSymbolBitmaps(dc_, style, sizeWord, W, H);
        symbolShown_ = false;
    }
    // Copying a symbol (d & mask | image) a second time at the same place gives the same pixels:
    // while nothing else was drawn since the last copy, a copy to the same place is left out.
    void Symbol(int32_t left, int32_t top) override
    {
        if (symbolShown_ && left == symbolLeft_ && top == symbolTop_) return;
        CopySymbol(dc_, left, top);
        symbolShown_ = true;
        symbolLeft_ = left;
        symbolTop_ = top;
    }
    void EndSymbols() override
    {
        if (symbols_) DeleteSymbolBitmaps();
        symbols_ = false;
        symbolShown_ = false;
    }
    void EndSegment() override
    {
        if (oldPen_) SelectObject(dc_, oldPen_);
        if (oldBrush_) SelectObject(dc_, oldBrush_);
        oldPen_ = oldBrush_ = nullptr;
    }
    void MoveTo(int32_t x, int32_t y) override
    {
        MoveToEx(dc_, x, y, nullptr);
        penKnown_ = true;
        penX_ = x;
        penY_ = y;
    }
    void LineTo(int32_t x, int32_t y) override
    {
        // A line to the pen's own place draws no pixel.
        if (!penKnown_ || x != penX_ || y != penY_) symbolShown_ = false;
        ::LineTo(dc_, x, y);
        penKnown_ = true;
        penX_ = x;
        penY_ = y;
    }
    void FillSquare(int32_t left, int32_t top, int32_t side) override
    {
        PatBlt(dc_, left, top, side, side, PATCOPY);
        symbolShown_ = false;
    }
    void FillBlock(int32_t left, int32_t top, int32_t width, int32_t height) override
    {
        PatBlt(dc_, left, top, width, height, PATCOPY);
        symbolShown_ = false;
    }
    double PixelAspect() const override
    {
        const int y = GetDeviceCaps(dc_, LOGPIXELSY);
        return y > 0 ? static_cast<double>(GetDeviceCaps(dc_, LOGPIXELSX)) / y : 1.0;
    }

private:
    HDC dc_;
    HGDIOBJ oldPen_ = nullptr;
    HGDIOBJ oldBrush_ = nullptr;
    bool symbols_ = false;
    CurveStyle style_ = 0;
    uint32_t sizeWord_ = 0;
    int32_t W_ = 0;
    int32_t H_ = 0;
    // The pen's place as the plotter left it, and the place of the last symbol copied while
    // nothing else has been drawn since.
    bool penKnown_ = false;
    int32_t penX_ = 0;
    int32_t penY_ = 0;
    bool symbolShown_ = false;
    int32_t symbolLeft_ = 0;
    int32_t symbolTop_ = 0;
};

HFONT Font(int height, int weight, DWORD charset, const char* face, int escapement = 0)
{
    return CreateFontA(height, 0, escapement, escapement, weight, FALSE, FALSE, FALSE, charset, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, face);
}

void CreateHelvFonts()
{
    if (gOptions.fontsize < 8) gOptions.fontsize = 8;
    gFonts.TextFont = Font(gOptions.fontsize, 400, ANSI_CHARSET, "Helv");
    gFonts.BoldTextFont = Font(gOptions.fontsize, 700, ANSI_CHARSET, "Helv");
}

void DeleteFont(HFONT& f)
{
    if (f) DeleteObject(f);
    f = nullptr;
}

// A bitmap that the screen can show (a memory DC alone would give a monochrome one).
HBITMAP ScreenBitmap(int width, int height)
{
    if (width <= 0 || height <= 0) return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    return b;
}

// The row or column at which a fresh map drawing starts.
void PrepareContent(DisplayRecord& d)
{
    ResetMapStart(d);
}

void Finish(DisplayRecord& d)
{
    StretchDataBitmap(d);
    InvertRoiPixels(d);
    // MAP and isometric views get their ticks and grid over the stretched picture; single views
    // drew theirs into the data bitmap under the curve.
    if (d.viewKind == ViewSingle || !d.plotBitmap || !d.plotDC) return;
    HGDIOBJ old = SelectObject(d.plotDC, d.plotBitmap);
    UseIsoHorizon(d);
    DrawTicksAndGrid(d.plotDC, d, true, true, d.viewKind == ViewIso);
    SetGridHorizon(nullptr, 0);
    SelectObject(d.plotDC, old);
}

// The tick layout is measured on the window's DC (the text font's "0"), or on the data DC
// before the window has one.
HDC MeasureDC(const DisplayRecord& d)
{
    return d.windowDC ? d.windowDC : d.dataDC;
}

} // namespace

void CreateTextFonts()
{
    CreateHelvFonts();
    gFonts.LabelFont = Font(12, 400, OEM_CHARSET, "System");
    gFonts.VerticalLabelFont = Font(15, 400, OEM_CHARSET, "System", 900);
    SetTextColumns();
}

void RecreateTextFonts()
{
    DeleteFont(gFonts.TextFont);
    DeleteFont(gFonts.BoldTextFont);
    CreateHelvFonts();
    SetTextColumns();
}

void DeleteTextFonts()
{
    DeleteFont(gFonts.TextFont);
    DeleteFont(gFonts.BoldTextFont);
    DeleteFont(gFonts.LabelFont);
    DeleteFont(gFonts.VerticalLabelFont);
}

void CreateDataBitmap(DisplayRecord& d)
{
    if (d.dataBitmap) DeleteObject(d.dataBitmap);
    d.dataBitmap = nullptr;
    switch (d.viewKind) {
    case ViewSingle:
        d.dataBitmap = ScreenBitmap(d.full.xPixels, d.full.yPixels);
        break;
    case ViewMap:
        d.dataBitmap = ScreenBitmap(d.mapView.width, d.mapView.height);
        break;
    case ViewIso:
        d.dataBitmap = ScreenBitmap(d.iso.width, d.iso.height);
        break;
    default:
        return;
    }
    ClearDataBitmap(d);
}

void CreatePlotBitmap(DisplayRecord& d)
{
    if (d.plotBitmap) DeleteObject(d.plotBitmap);
    d.plotBitmap = ScreenBitmap(d.full.xPixels, d.full.yPixels);
}

void ClearDataBitmap(DisplayRecord& d)
{
    if (!d.dataBitmap || !d.dataDC) return;
    const uint32_t item = d.viewKind == ViewSingle ? gColors.S[0] : gColors.M[0];
    HBRUSH brush = gColors.Brushes[ColorIndex(gColors, item)];
    HGDIOBJ old = SelectObject(d.dataDC, d.dataBitmap);
    BITMAP bm{};
    GetObjectA(d.dataBitmap, sizeof bm, &bm);
    const RECT all{0, 0, bm.bmWidth, bm.bmHeight};
    if (brush) FillRect(d.dataDC, &all, brush);
    SelectObject(d.dataDC, old);
    d.updatePending = 0;
}

HBITMAP CreateWhiteMask(int width, int height)
{
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (!mask) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    SelectObject(dc, old);
    DeleteDC(dc);
    return mask;
}

void DeleteRoiMask(DisplayRecord& d)
{
    if (d.roiMask) DeleteObject(d.roiMask);
    d.roiMask = nullptr;
}

void BuildRoiMask(DisplayRecord& d)
{
    if (d.viewKind != ViewMap || !d.mapView.invroipix || d.selectedShapeRoi < 0) return;
    const int64_t width = d.full.xCount, rows = d.full.yCount;
    if (width <= 0 || rows <= 0 || width > 65535 || rows > 65535) return;
    if (!d.roiMask) d.roiMask = CreateWhiteMask(static_cast<int>(width), static_cast<int>(rows));
    if (!d.roiMask) return;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, d.roiMask);
    if (d.selectedShapeRoi < 0x10000) {
        // A rectangle: its first and last channel split into cells; rows count up from the
        // bitmap's bottom.
        uint32_t first = 0, end = 0;
        if (d.selectedRoi >= 0 && ReadRoiPair(d.spectrum, d.selectedRoi, &first, &end) &&
            RoiPairUsable(d.spectrum, first, end)) {
            int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            SplitChannel(d, first, &x1, &y1);
            SplitChannel(d, static_cast<int64_t>(end) - 1, &x2, &y2);
            if (x1 <= x2 && y1 <= y2)
                PatBlt(dc, x1, static_cast<int>(rows - (y2 + 1)), x2 - x1 + 1, y2 + 1 - y1, DSTINVERT);
        }
    } else if (ShapedRoiRef roi{}; SeamShapedRoi(d.selectedShapeRoi, &roi)) {
        // A shaped ROI: its mask (a clear bit inside) ANDed in at its bounds.
        if (roi.mask) {
            const ProiRect b{roi.left, roi.top, roi.right, roi.bottom};
            const int64_t w = ProiBoundsWidth(b), h = ProiBoundsHeight(b);
            if (w > 0 && h > 0 && w <= 65535 && h <= 65535 && roi.maskBytes >= ProiMaskBytes(b)) {
                HBITMAP shape = CreateBitmap(static_cast<int>(w), static_cast<int>(h), 1, 1, roi.mask);
                HDC src = CreateCompatibleDC(nullptr);
                HGDIOBJ oldSrc = SelectObject(src, shape);
                BitBlt(dc, b.left, static_cast<int>(rows - b.top), static_cast<int>(w), static_cast<int>(h), src, 0, 0,
                       SRCAND);
                SelectObject(src, oldSrc);
                DeleteDC(src);
                DeleteObject(shape);
            }
        }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
}

void DrawDisplayContent(DisplayRecord& d)
{
    if (!d.dataBitmap || !d.dataDC) return;
    const int index = d.displayIndex;
    switch (d.viewKind) {
    case ViewSingle: {
        if (gUpdate.runningAtTick && gScreenOutput) SumVisibleRange(index);
        ClearDataBitmap(d);
        HGDIOBJ old = SelectObject(d.dataDC, d.dataBitmap);
        CalcAxisLabels(MeasureDC(d), d, true, true, false);
        DrawTicksAndGrid(d.dataDC, d, true, true, false);
        GdiCanvas canvas(d.dataDC);
        PaintCurveArea(d, canvas);
        // The painting may have raised the count range.
        CalcAxisLabels(MeasureDC(d), d, true, true, false);
        SelectObject(d.dataDC, old);
        break;
    }
    case ViewMap: {
        // A print page shows the scale the screen has.
        if (gUpdate.runningAtTick && gScreenOutput) {
            AutoscaleDisplays(index, index + 1);
            d.fullRedraw = 1;
        }
        HGDIOBJ old = SelectObject(d.dataDC, d.dataBitmap);
        DrawMapView(d);
        SelectObject(d.dataDC, old);
        CalcAxisLabels(MeasureDC(d), d, true, true, false);
        break;
    }
    case ViewIso: {
        if (gUpdate.runningAtTick && gScreenOutput) {
            AutoscaleDisplays(index, index + 1);
            d.fullRedraw = 1;
        }
        HGDIOBJ old = SelectObject(d.dataDC, d.dataBitmap);
        DrawIsoView(d);
        SelectObject(d.dataDC, old);
        CalcAxisLabels(MeasureDC(d), d, true, true, true);
        break;
    }
    default:
        break;
    }
}

void DrawDisplayTexts(DisplayRecord& d)
{
    if (!d.windowDC) return;
    HDC dc = d.windowDC;
    HGDIOBJ oldFont = gFonts.TextFont ? SelectObject(dc, gFonts.TextFont) : nullptr;
    SetBkColor(dc, gColors.TxtBg);
    SetTextColor(dc, gColors.TxtFg);
    const bool iso = d.viewKind == ViewIso;
    DrawAxisFrame(dc, d);
    DrawDisplayHeader(d);
    DrawAxisLabels(dc, d, true, true, iso);
    if (d.cursorFlags & 1) {
        DrawCursorLine(d);
        DrawCursorCalibLine(d);
    }
    DrawCountsLine(d);
    if (d.viewKind == ViewSingle)
        DrawRoiBar(d);
    else
        DrawColorScale(dc, d);
    DrawRoiSums(d);
    // The region line shares its line with the ROI line, whose blanks and clearing reach into it:
    // it comes after it, as in a paint.
    DrawRegionLine(d);
    if (d.scaleScroll) SetScrollPos(d.scaleScroll, SB_CTL, d.scalePos, TRUE);
    d.fullRedraw = 0;
    if (oldFont) SelectObject(d.windowDC, oldFont);
}

void RedrawDisplay(DisplayRecord& d, int mode)
{
    // Mode 0 draws into the bitmaps a display already has; a new one (or modes 2 and 3) first
    // gets bitmaps of its current size.
    const bool rebuild = mode == 2 || mode == 3 || (mode == 0 && !d.dataBitmap);
    if (mode < 0 || mode > 3) return;
    if (mode == 2) CalcAxisLabels(MeasureDC(d), d, true, true, d.viewKind == ViewIso);
    if (rebuild) CreateDataBitmap(d);
    if (mode != 1) PrepareContent(d);
    // MAP and isometric views sum after their drawing; print pages show the sums the screen
    // has and are not computed again for them.
    if (d.viewKind == ViewSingle && gScreenOutput) ComputeRoiSums(d);
    DrawDisplayContent(d);
    if (rebuild) CreatePlotBitmap(d);
    Finish(d);
}

void RecreateDisplayBitmaps(DisplayRecord& d)
{
    CreateDataBitmap(d);
    PrepareContent(d);
    DrawDisplayContent(d);
    if (d.drawKind != 1) {
        CreatePlotBitmap(d);
        StretchDataBitmap(d);
    }
}

void InvertRoiPixels(DisplayRecord& d)
{
    if (d.viewKind != ViewMap || !d.roiMask || !d.mapView.invroipix || !d.plotBitmap || !d.plotDC) return;
    HDC maskDC = CreateCompatibleDC(d.windowDC);
    HGDIOBJ oldMask = SelectObject(maskDC, d.roiMask);
    HGDIOBJ oldPlot = SelectObject(d.plotDC, d.plotBitmap);
    const int rows = d.full.yCount;
    StretchBlt(d.plotDC, 0, 0, d.full.xPixels, d.full.yPixels, maskDC, d.view.xFirst,
               rows - d.view.yFirst - d.view.yCount, d.view.xCount, d.view.yCount, 0x990066);
    SelectObject(d.plotDC, oldPlot);
    SelectObject(maskDC, oldMask);
    DeleteDC(maskDC);
}
