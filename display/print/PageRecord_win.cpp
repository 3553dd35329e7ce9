// The recording of a print page: every figure of the page drawn by the display's own drawing
// code, moved to its place on the page, with thicker lines, printer fonts and printer colours.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "Axes.h"
#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayTexts.h"
#include "Frame.h"
#include "Layout.h"
#include "PlotMath.h"
#include "Printing.h"
#include "ReadoutLines.h"
#include "Redraw.h"
#include "ServerData.h"
#include "TextLines.h"

namespace {

// The whole colour table as it was before the first page; restored after every figure and after
// the job.
ColorTable gSavedColors;

COLORREF Black()
{
    return gColorState.PaletteScreen ? PALETTERGB(0, 0, 0) : RGB(0, 0, 0);
}

COLORREF White()
{
    return gColorState.PaletteScreen ? PALETTERGB(255, 255, 255) : RGB(255, 255, 255);
}

// The GDI objects made for one figure's printer colours.
class FigureObjects {
public:
    ~FigureObjects()
    {
        for (HGDIOBJ o : made_) DeleteObject(o);
    }
    HBRUSH Brush(COLORREF c) { return Keep(CreateSolidBrush(c)); }
    HPEN Pen(COLORREF c) { return Keep(CreatePen(PS_SOLID, 1, c)); }

private:
    template <typename T>
    T Keep(T o)
    {
        if (o) made_.push_back(o);
        return o;
    }
    std::vector<HGDIOBJ> made_;
};

void PrinterColors(const DisplayRecord& d, int colors, FigureObjects& objects)
{
    ColorTable& t = gColors;
    const bool map = d.viewKind == ViewMap;
    if (colors == 1) {
        if (map) t.TxtBg = t.UsrTxtBg = White();
        return;
    }
    if (colors == 2 && map) {
        t.TxtFg = t.UsrTxtFg = Black();
        t.TxtBg = t.UsrTxtBg = White();
        t.Brushes[0] = objects.Brush(White());
        t.M[0] = t.S[0] = 0;
        t.RGB[0] = t.MapRGB[0] = t.SRGB[0] = White();
        return;
    }
    // Black on white. The drawings take their colours from the palette through the item
    // indices: palette colour 0 becomes white and every other one black, the background items
    // point to colour 0 and every other item to colour 1.
    for (int i = 1; i < t.colors && i < kMaxColors; ++i) {
        t.Brushes[i] = objects.Brush(Black());
        t.Pens[i] = objects.Pen(Black());
        t.RGB[i] = Black();
    }
    for (int i = 1; i < t.mapcol && i < kMaxColors; ++i) {
        t.M[i] = 1;
        t.MapRGB[i] = Black();
    }
    for (int i = 1; i < kItemColors; ++i) {
        t.S[i] = 1;
        t.SRGB[i] = Black();
    }
    t.TxtFg = t.UsrTxtFg = t.AxisFrame = t.AxisTick = t.AxisGrid = Black();
    t.TxtBg = t.UsrTxtBg = White();
    t.Brushes[0] = objects.Brush(White());
    t.Pens[0] = objects.Pen(Black());
    t.RGB[0] = White();
    t.M[0] = t.S[0] = 0;
    t.MapRGB[0] = t.SRGB[0] = White();
}

int32_t Thicker(int32_t value, double factor)
{
    return static_cast<int32_t>(std::clamp(std::trunc(value * factor), -2147483648.0, 2147483647.0));
}

void ThickenLines(DisplayRecord& d, const PrintSettings& s)
{
    AxisParams& a = d.axis;
    a.FramexDepth = Thicker(a.FramexDepth, s.xThickFct);
    a.xTickDepth = Thicker(a.xTickDepth, s.xThickFct);
    a.xGridDepth = Thicker(a.xGridDepth, s.xThickFct);
    a.xStep = std::trunc(a.xStep * s.xThickFct);
    a.FrameyDepth = Thicker(a.FrameyDepth, s.yThickFct);
    a.yTickDepth = Thicker(a.yTickDepth, s.yThickFct);
    a.yGridDepth = Thicker(a.yGridDepth, s.yThickFct);
    a.yStep = std::trunc(a.yStep * s.yThickFct);
    a.depthStep *= s.yThickFct;
    // The pen width of the symbols (bits 8-14) when it still fits.
    const double pen = std::trunc(((d.symbolSize >> 8) & 0x7F) * s.xThickFct);
    if (pen >= 1 && pen <= 127)
        d.symbolSize = (d.symbolSize & ~0x7F00u) | static_cast<uint32_t>(pen) << 8;
}

struct PrinterFonts {
    HFONT page;     // "System": the page font, also of the page header
    HFONT label;    // italic "Roman"
    HFONT vertical; // the same turned by 90 degrees
    HFONT text;     // "Helv"
};

PrinterFonts MakePrinterFonts(const PrintQueueEntry& e, const PrintSettings& s)
{
    const int f = std::min(e.width, e.height) / 20;
    const int h = static_cast<int>(f * s.Fontsize), w = static_cast<int>((f / 2) * s.Fontsize);
    const int weight = 400 + static_cast<int>((s.xThickFct - 1) * 100);
    PrinterFonts p;
    p.page = CreateFontA(h, w, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "System");
    p.label = CreateFontA(h, w, 0, 0, weight, TRUE, FALSE, FALSE, OEM_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, VARIABLE_PITCH | FF_ROMAN, "Roman");
    p.vertical = CreateFontA(h, w, 900, 900, weight, TRUE, FALSE, FALSE, OEM_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_ROMAN, "Roman");
    p.text = CreateFontA(h, w, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, "Helv");
    return p;
}

void DeletePrinterFonts(PrinterFonts& p)
{
    for (HFONT f : {p.page, p.label, p.vertical, p.text})
        if (f) DeleteObject(f);
    p = {};
}

int TextHeight(HDC dc)
{
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    return tm.tmHeight;
}

// The figure's title line: the display title and the chosen comment lines.
void DrawTitleLine(HDC page, const DisplayRecord& d, const PrintQueueEntry& e, const PrintSettings& s)
{
    char line[512] = {};
    size_t used = 0;
    const auto add = [&](const char* text, size_t bytes, bool blanks) {
        char part[kTitleBytes + kCommentLineBytes] = {};
        CopyBounded(part, sizeof part, text, bytes);
        const int n = std::snprintf(line + used, sizeof line - used, blanks ? "%s   " : "%s", part);
        if (n > 0) used = std::min(sizeof line - 1, used + static_cast<size_t>(n));
    };
    if (s.FF & (1u << 2)) add(d.title, kTitleBytes, true);
    const char* texts = reinterpret_cast<const char*>(TextsOf(d.spectrum));
    for (int i = 0; i < 3; ++i)
        if ((s.bComment & (1u << i)) && texts) add(texts + kCommentOffsets[i], kCommentLineBytes, i < 2);
    if (!line[0]) return;
    const int h = TextHeight(page);
    SetTextColor(page, gColors.TxtFg);
    SetBkColor(page, gColors.TxtBg);
    TextOutA(page, e.left, e.top - h - h / 2, line, static_cast<int>(std::strlen(line)));
}

void DrawPageHeader(HDC page, int number, const PrintSettings& s)
{
    SetTextColor(page, Black());
    SetBkColor(page, White());
    const int h = TextHeight(page);
    const int x = s.HorMargin - s.xOffset;
    int y = s.VertMargin - 2 * h - s.yOffset;
    if (y < 0) y = h;
    if (s.FF & (1u << 4)) {
        const std::time_t now = std::time(nullptr);
        char date[32] = {};
        if (const std::tm* local = std::localtime(&now)) std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", local);
        TextOutA(page, x, y, date, static_cast<int>(std::strlen(date)));
        y += h;
    }
    if (s.FF & (1u << 3)) {
        char name[127] = {};
        CopyBounded(name, sizeof name, gServer.dat.datname, sizeof gServer.dat.datname);
        TextOutA(page, x, y, name, static_cast<int>(std::strlen(name)));
    }
    if (s.FF & (1u << 1)) {
        HPEN pen = CreatePen(PS_SOLID, static_cast<int>(s.xThickFct), Black());
        HGDIOBJ oldPen = SelectObject(page, pen);
        HGDIOBJ oldBrush = SelectObject(page, GetStockObject(NULL_BRUSH));
        const int left = s.HorMargin - s.xOffset, top = s.VertMargin - s.yOffset;
        Rectangle(page, left, top, left + s.pageWidth - 2 * s.HorMargin, top + s.pageHeight - 2 * s.VertMargin);
        SelectObject(page, oldBrush);
        SelectObject(page, oldPen);
        DeleteObject(pen);
    }
    if (s.FF & (1u << 5)) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", number);
        SIZE size{};
        GetTextExtentPoint32A(page, text, static_cast<int>(std::strlen(text)), &size);
        TextOutA(page, (s.pageWidth - size.cx) / 2 - s.xOffset, s.pageHeight - 2 * s.yOffset - h / 2 - h, text,
                 static_cast<int>(std::strlen(text)));
    }
}

void DeleteBitmaps(DisplayRecord& d)
{
    if (d.dataBitmap) DeleteObject(d.dataBitmap);
    if (d.plotBitmap) DeleteObject(d.plotBitmap);
    d.dataBitmap = d.plotBitmap = nullptr;
}

// Places the display on the page and draws it there; false when its map bitmap could not be
// stretched onto the page (said once the page is recorded: a message box's loop handles the
// server's notices, which may close the display while its record is in use here).
bool DrawFigure(HDC page, DisplayRecord& d, const PrintQueueEntry& e, const PrintSettings& s)
{
    for (DisplayRegion* r : {&d.full, &d.view}) {
        r->xPixels = e.width;
        r->yPixels = e.height;
    }
    d.full.xPixStart = e.left;
    d.full.yPixStart = e.top;
    d.full.xPixEnd = e.left + e.width - 1;
    d.full.yPixEnd = e.top + e.height - 1;
    d.segPixels[0] = 0;
    d.segPixels[d.segCount < 1 ? 1 : std::min(d.segCount, 3)] = e.width;
    d.mapView.invroipix = 0;
    if (d.viewKind == ViewMap) {
        const bool plotSized = d.mapView.graphType == 1 || d.mapView.graphType == 3;
        d.mapView.width = plotSized ? e.width : d.full.xCount;
        d.mapView.height = plotSized ? e.height : d.full.yCount;
    } else if (d.viewKind == ViewIso) {
        d.iso.width = e.width;
        d.iso.height = e.height;
    }
    // The layout of the ticks is measured on the page, in the printer fonts.
    const HDC windowDC = d.windowDC;
    d.windowDC = page;
    d.fullRedraw = 1;
    RedrawDisplay(d, 3);
    const bool iso = d.viewKind == ViewIso;
    bool stretched = true;
    if (d.drawKind == 1 && d.dataBitmap && d.dataDC) {
        HGDIOBJ old = SelectObject(d.dataDC, d.dataBitmap);
        DrawTicksAndGrid(d.dataDC, d, true, true, iso);
        SetStretchBltMode(page, COLORONCOLOR);
        const SourceRect src = GetMapSourceRect(d);
        stretched = StretchBlt(page, e.left, e.top, e.width, e.height, d.dataDC, src.x, src.y, src.width, src.height,
                               SRCCOPY) != 0;
        SelectObject(d.dataDC, old);
    } else if (d.plotBitmap && d.plotDC) {
        // The plot bitmap holds the picture with its ticks and grid (the redraw's last step).
        HGDIOBJ old = SelectObject(d.plotDC, d.plotBitmap);
        BitBlt(page, e.left, e.top, e.width, e.height, d.plotDC, 0, 0, SRCCOPY);
        SelectObject(d.plotDC, old);
    }
    DeleteBitmaps(d);
    SetTextColor(page, gColors.TxtFg);
    SetBkColor(page, gColors.TxtBg);
    DrawAxisFrame(page, d);
    DrawAxisLabels(page, d, true, true, iso);
    if ((d.viewKind == ViewMap && s.Colors != 0) || (iso && s.Colors == 1)) DrawColorScale(page, d);
    DrawTitleLine(page, d, e, s);
    d.windowDC = windowDC;
    return stretched;
}

} // namespace

HENHMETAFILE RecordPage(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "prnt%d.wmf", number);
    PrintSettings& s = gPrintSettings;
    const int areaW = s.pageWidth - 2 * s.xOffset, areaH = s.pageHeight - 2 * s.yOffset;
    // The picture frame in 0.01 mm of the reference device (the job's printer, else the
    // screen), so that one logical unit of the page is one of its pixels and the page plays
    // back onto the printable area.
    HDC reference = gPrinter.dc;
    HDC screen = reference ? nullptr : GetDC(nullptr);
    HDC metrics = reference ? reference : screen;
    const int xRes = std::max(GetDeviceCaps(metrics, HORZRES), 1), yRes = std::max(GetDeviceCaps(metrics, VERTRES), 1);
    const RECT frame{0, 0, MulDiv(areaW, GetDeviceCaps(metrics, HORZSIZE) * 100, xRes),
                     MulDiv(areaH, GetDeviceCaps(metrics, VERTSIZE) * 100, yRes)};
    if (screen) ReleaseDC(nullptr, screen);
    HDC page = CreateEnhMetaFileA(reference, name, &frame, "VORLIX\0page\0");
    if (!page) return nullptr;
    gSavedColors = gColors;
    gScreenOutput = 0;
    // The printable area in white.
    HGDIOBJ oldBrush = SelectObject(page, GetStockObject(WHITE_BRUSH));
    HGDIOBJ oldPen = SelectObject(page, GetStockObject(NULL_PEN));
    Rectangle(page, 0, 0, areaW + 1, areaH + 1);
    SelectObject(page, oldPen);
    SelectObject(page, oldBrush);
    bool first = true;
    bool stretched = true;
    const int n = std::clamp(gPrintQueue.count, 0, kPrintQueueEntries);
    for (int i = 0; i < n; ++i) {
        const PrintQueueEntry& e = gPrintQueue.entries[i];
        DisplayRecord* d = e.page == number ? DisplayAt(e.display) : nullptr;
        if (!d || !d->window || !IsWindow(d->window)) continue;
        // What the figure changes of the display, kept whole and put back after it: the
        // thickened widths and steps come back exactly, whatever the factors.
        const AxisParams axis = d->axis;
        const uint32_t symbolSize = d->symbolSize;
        const DisplayRegion full = d->full, view = d->view;
        const MapViewBlock mapView = d->mapView;
        const IsoParams iso = d->iso;
        const int32_t segPixels[4] = {d->segPixels[0], d->segPixels[1], d->segPixels[2], d->segPixels[3]};
        ThickenLines(*d, s);
        PrinterFonts fonts = MakePrinterFonts(e, s);
        const TextFonts savedFonts = gFonts;
        gFonts.TextFont = fonts.text;
        gFonts.LabelFont = fonts.label;
        gFonts.VerticalLabelFont = fonts.vertical;
        gFonts.PageFont = fonts.page;
        HGDIOBJ oldFont = SelectObject(page, fonts.page);
        {
            FigureObjects objects;
            PrinterColors(*d, s.Colors, objects);
            if (gColorState.PaletteScreen && gColorState.DisplayPalette) {
                SelectPalette(page, gColorState.DisplayPalette, FALSE);
                RealizePalette(page);
            }
            stretched = DrawFigure(page, *d, e, s) && stretched;
            if (first) DrawPageHeader(page, number, s);
            first = false;
            gColors = gSavedColors;
        }
        SelectObject(page, oldFont);
        gFonts = savedFonts;
        DeletePrinterFonts(fonts);
        d->axis = axis;
        d->symbolSize = symbolSize;
        d->full = full;
        d->view = view;
        d->mapView = mapView;
        d->iso = iso;
        std::copy(segPixels, segPixels + 4, d->segPixels);
    }
    // Between the pages and during the job the abort procedure dispatches the program's
    // messages: the update timer then finds screen output on again.
    gScreenOutput = 1;
    HENHMETAFILE recorded = CloseEnhMetaFile(page);
    if (!stretched) ShowFrameMessage("Cannot stretch Bitmap to Metafile!", MB_OK);
    return recorded;
}

void RestoreScreenAfterPrint()
{
    gScreenOutput = 1;
    if (gSavedColors.colors) gColors = gSavedColors;
    RealizeDisplayPalettes();
    const int n = std::clamp(gPrintQueue.count, 0, kPrintQueueEntries);
    for (int i = 0; i < n; ++i) {
        // A display closed meanwhile is not redrawn: its slot may hold another display or none.
        DisplayRecord* d = DisplayAt(gPrintQueue.entries[i].display);
        if (!d || !d->window || !IsWindow(d->window)) continue;
        d->fullRedraw = 1;
        RedrawDisplay(*d, d->drawKind == 1 ? 2 : 3);
        PaintDisplay(*d);
    }
}
