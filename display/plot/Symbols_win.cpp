// Curve symbols on GDI: the symbol device context with its mask and image bitmaps, copied onto a
// curve with AND and then OR so that the plot around the symbol stays untouched.
#include "Symbols.h"

#include <algorithm>
#include <vector>

#include "ColorTable.h"
#include "CurvePlot.h"
#include "PlotMath.h"

namespace {

struct SymbolObjects {
    HDC dc = nullptr;
    HBITMAP mask = nullptr;
    HBITMAP image = nullptr;
    HGDIOBJ previous = nullptr; // the bitmap the symbol DC held before the mask
    // A second DC that holds the image while symbols are copied, so that a copy selects no
    // bitmap (the symbol DC keeps the mask).
    HDC imageDC = nullptr;
    HGDIOBJ imagePrevious = nullptr;
    int32_t cw = 0;
    int32_t ch = 0;
    std::vector<POINT> vertices;
    std::vector<INT> counts;
};
SymbolObjects gSymbol;

int SymbolOf(CurveStyle style)
{
    return static_cast<int>((style & kCurveSymbolMask) >> kCurveSymbolShift);
}

// s, w and a of a size word (as the symbol cell takes them).
struct SymbolSize {
    double s;
    double w;
    double a;
};

SymbolSize SizeOf(HDC target, uint32_t sizeWord, int32_t W, int32_t H)
{
    const int py = GetDeviceCaps(target, LOGPIXELSY);
    const double a = py > 0 ? static_cast<double>(GetDeviceCaps(target, LOGPIXELSX)) / py : 1.0;
    const double scale = (sizeWord & 0x8000) ? std::min(W, H) * 0.01 : 1.0;
    const double s = std::max(4.0, (sizeWord & 0xFF) * scale);
    int32_t w = static_cast<int32_t>((sizeWord >> 8) & 0x7F);
    if (w == 0) w = 1;
    return {s, static_cast<double>(w), a};
}

} // namespace

uint32_t ComputeSymbolCell(HDC target, CurveStyle style, uint32_t sizeWord, int32_t W, int32_t H)
{
    const SymbolSize z = SizeOf(target, sizeWord, W, H);
    const uint32_t cell = ComputeSymbolCell(z.a, style, sizeWord, W, H);
    gSymbol.cw = static_cast<int32_t>(cell & 0xFFFF);
    gSymbol.ch = static_cast<int32_t>(cell >> 16);
    std::vector<int32_t> points;
    std::vector<int> counts;
    SymbolPolygons(SymbolOf(style), z.s, z.w, z.a, points, counts);
    gSymbol.vertices.clear();
    for (size_t i = 0; i + 1 < points.size(); i += 2) gSymbol.vertices.push_back({points[i], points[i + 1]});
    gSymbol.counts.assign(counts.begin(), counts.end());
    return cell;
}

void CreateSymbolBitmaps(HDC target, CurveStyle style, uint32_t sizeWord, int32_t W, int32_t H)
{
    if (!SymbolOf(style)) return;
    DeleteSymbolBitmaps();
    ComputeSymbolCell(target, style, sizeWord, W, H);
    gSymbol.dc = CreateCompatibleDC(target);
    gSymbol.mask = CreateCompatibleBitmap(target, std::max(gSymbol.cw, 1), std::max(gSymbol.ch, 1));
    gSymbol.image = CreateCompatibleBitmap(target, std::max(gSymbol.cw, 1), std::max(gSymbol.ch, 1));
    if (gSymbol.dc && gSymbol.mask) gSymbol.previous = SelectObject(gSymbol.dc, gSymbol.mask);
    gSymbol.imageDC = CreateCompatibleDC(target);
}

void DrawSymbolShape(CurveStyle style, int32_t r, int32_t b, int32_t l, int32_t t)
{
    HDC dc = gSymbol.dc;
    if (!dc) return;
    const int symbol = SymbolOf(style);
    if (symbol == 1) {
        Ellipse(dc, l, t, r, b);
        return;
    }
    if (symbol < 2 || symbol > 6 || gSymbol.vertices.empty()) return;
    SetPolyFillMode(dc, ALTERNATE);
    if (gSymbol.counts.size() == 1)
        Polygon(dc, gSymbol.vertices.data(), static_cast<int>(gSymbol.vertices.size()));
    else
        PolyPolygon(dc, gSymbol.vertices.data(), gSymbol.counts.data(), static_cast<int>(gSymbol.counts.size()));
}

void PrepareSymbolBitmaps(HDC target, CurveStyle style, uint32_t sizeWord, int32_t W, int32_t H, HPEN pen,
                          HBRUSH brush)
{
    if (!SymbolOf(style) || !gSymbol.dc) return;
    const SymbolSize z = SizeOf(target, sizeWord, W, H);
    const int32_t r = ToInt(z.s), b = ToInt(z.a * z.s), l = ToInt(z.w), t = ToInt(z.a * z.w);
    HDC dc = gSymbol.dc;
    // The image is drawn in the symbol DC: it leaves the image DC for that.
    if (gSymbol.imagePrevious) SelectObject(gSymbol.imageDC, gSymbol.imagePrevious);
    gSymbol.imagePrevious = nullptr;
    // The mask: the symbol in black on white.
    SelectObject(dc, gSymbol.mask);
    PatBlt(dc, 0, 0, gSymbol.cw, gSymbol.ch, WHITENESS);
    HPEN black = CreatePen(PS_SOLID, 1, PALETTERGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, black);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    DrawSymbolShape(style, r, b, l, t);
    // The image: the symbol in the curve's colours on black, filled or with the background.
    SelectObject(dc, gSymbol.image);
    PatBlt(dc, 0, 0, gSymbol.cw, gSymbol.ch, BLACKNESS);
    if (pen) SelectObject(dc, pen);
    HBRUSH fill = (style & kCurveFill) ? brush : static_cast<HBRUSH>(gColors.Brushes[ColorIndex(gColors, gColors.S[0])]);
    if (fill) SelectObject(dc, fill);
    DrawSymbolShape(style, r, b, l, t);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(black);
    // Ready to copy: the mask in the symbol DC, the image in the image DC.
    SelectObject(dc, gSymbol.mask);
    if (gSymbol.imageDC) gSymbol.imagePrevious = SelectObject(gSymbol.imageDC, gSymbol.image);
}

void CopySymbol(HDC target, int32_t left, int32_t top)
{
    if (!gSymbol.dc || !gSymbol.imagePrevious) return;
    BitBlt(target, left, top, gSymbol.cw, gSymbol.ch, gSymbol.dc, 0, 0, 0x8800C6);      // SRCAND
    BitBlt(target, left, top, gSymbol.cw, gSymbol.ch, gSymbol.imageDC, 0, 0, 0xEE0086); // SRCPAINT
}

void DeleteSymbolBitmaps()
{
    if (gSymbol.imageDC && gSymbol.imagePrevious) SelectObject(gSymbol.imageDC, gSymbol.imagePrevious);
    if (gSymbol.imageDC) DeleteDC(gSymbol.imageDC);
    gSymbol.imageDC = nullptr;
    gSymbol.imagePrevious = nullptr;
    if (gSymbol.dc && gSymbol.previous) SelectObject(gSymbol.dc, gSymbol.previous);
    if (gSymbol.mask) DeleteObject(gSymbol.mask);
    if (gSymbol.image) DeleteObject(gSymbol.image);
    if (gSymbol.dc) DeleteDC(gSymbol.dc);
    gSymbol.dc = nullptr;
    gSymbol.mask = gSymbol.image = nullptr;
    gSymbol.previous = nullptr;
}
