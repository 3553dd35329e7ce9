// The MAP view's drawings into a display's data DC: "bitmap dot" (cell-sized bitmap, bounded
// in time), "vector dot" (dots at plot size) and the two contour drawings; the dots and contours
// yield to waiting input while the displays are redrawn live.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "Axes.h"
#include "ColorTable.h"
#include "Geometry.h"
#include "MapView.h"
#include "MapViewDraw.h"
#include "Options.h"
#include "PlotMath.h"
#include "RoiSums.h"
#include "UpdateState.h"

namespace {

// The count of cell (x, y) of the whole map; 0 outside it.
uint32_t CellCount(const DisplayRecord& d, int64_t x, int64_t y)
{
    if (x < 0 || y < 0 || x >= d.full.xCount || y >= d.full.yCount) return 0;
    return RecordCount(d, y * d.full.xCount + x);
}

// The palette entry of map colour i.
uint32_t MapEntry(int32_t i)
{
    return ColorIndex(gColors, gColors.M[std::clamp(i, 0, kMaxColors - 1)]);
}

// True when a message other than WM_TIMER waits for this thread, a message sent from another
// thread or process among them. The queue is only looked at: PeekMessage would deliver the sent
// ones here, under the record being drawn, and the server's notices close displays and free
// their records. The drawing stops and the message loop delivers them.
bool InputWaits()
{
    return HIWORD(GetQueueStatus(QS_ALLINPUT & ~QS_TIMER)) != 0;
}

// Milliseconds of the performance counter (GetTickCount steps by 16 ms, too coarse for short
// update periods).
double NowMs()
{
    LARGE_INTEGER count{}, frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart > 0 ? static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart)
                                  : static_cast<double>(GetTickCount64());
}

MapDrawClock gMapDrawClock = nullptr;

double MapNowMs() { return gMapDrawClock ? gMapDrawClock() : NowMs(); }

bool MayYield()
{
    return gScreenOutput && gUpdate.liveUpdate == 1;
}

// The DC's bitmap as 32-bit pixels (0x00RRGGBB, rows from the top), written back on Commit.
class PixelCopy {
public:
    explicit PixelCopy(HDC dc) : dc_(dc)
    {
        BITMAP bm{};
        HGDIOBJ current = GetCurrentObject(dc, OBJ_BITMAP);
        if (!current || !GetObjectA(current, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = bm.bmWidth;
        info.bmiHeader.biHeight = -bm.bmHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        section_ = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!section_) return;
        memDC_ = CreateCompatibleDC(dc);
        old_ = SelectObject(memDC_, section_);
        width_ = bm.bmWidth;
        height_ = bm.bmHeight;
        BitBlt(memDC_, 0, 0, width_, height_, dc, 0, 0, SRCCOPY);
        GdiFlush();
        pixels_ = static_cast<uint32_t*>(bits);
    }
    ~PixelCopy()
    {
        if (memDC_) {
            SelectObject(memDC_, old_);
            DeleteDC(memDC_);
        }
        if (section_) DeleteObject(section_);
    }
    PixelCopy(const PixelCopy&) = delete;
    PixelCopy& operator=(const PixelCopy&) = delete;

    bool ok() const { return pixels_ != nullptr; }
    void Fill(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t pixel)
    {
        const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
        const int32_t x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
        for (int32_t yy = y0; yy < y1; ++yy)
            std::fill(pixels_ + static_cast<size_t>(yy) * width_ + x0, pixels_ + static_cast<size_t>(yy) * width_ + x1,
                      pixel);
    }
    void Commit()
    {
        if (!ok()) return;
        GdiFlush();
        BitBlt(dc_, 0, 0, width_, height_, memDC_, 0, 0, SRCCOPY);
    }

private:
    HDC dc_;
    HDC memDC_ = nullptr;
    HBITMAP section_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* pixels_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

uint32_t DibPixel(uint32_t colorref)
{
    return ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

// Contour lines into a DC, the end pixel of every line in the level's colour.
class GdiContourSink : public ContourSink {
public:
    explicit GdiContourSink(HDC dc) : dc_(dc) {}
    COLORREF color = 0;
    void MoveTo(int32_t x, int32_t y) override { MoveToEx(dc_, x, y, nullptr); }
    void LineTo(int32_t x, int32_t y) override
    {
        ::LineTo(dc_, x, y);
        SetPixel(dc_, x, y, color);
    }

private:
    HDC dc_;
};

} // namespace

void SetMapDrawClock(MapDrawClock clock) { gMapDrawClock = clock; }

int32_t DrawMapBitmap(DisplayRecord& d, HDC dc)
{
    const MapBitmapSteps s = BitmapDotSteps(d);
    const MapScale scale = MapScaleOf(d, gColors.mapcol);
    MapRaise raise = MapRaiseOf(d);
    PixelCopy picture(dc);
    uint32_t pixel[kMaxColors];
    for (int i = 0; i < kMaxColors; ++i) pixel[i] = DibPixel(gColors.RGB[MapEntry(i)] & 0xFFFFFF);
    const double deadline = MapNowMs() + 0.9 * std::max(gOptions.updaterate, 0);
    const int32_t rows = d.full.yCount;
    const int32_t first = std::max(d.full.yFirst, 0);
    // A drawing cut by its deadline resumes at its next row (updatePending holds it plus 1).
    int32_t r = d.updatePending > 0 ? d.updatePending - 1 : d.nextRow;
    r = std::min(r, rows - 1);
    bool stopped = false;
    for (; picture.ok() && r >= first; r -= s.my) {
        const int64_t dataRow = static_cast<int64_t>(rows) - 1 - r;
        for (int64_t x = d.full.xFirst; x <= d.full.xLast; x += s.mx) {
            uint32_t v = 0;
            for (int64_t j = 0; j < s.my; ++j)
                for (int64_t k = 0; k < s.mx; ++k) v = std::max(v, CellCount(d, x + k, dataRow - j));
            if (v > scale.upper) raise.Count(v);
            const int32_t color = MapColorIndex(v, scale);
            if (!color) continue;
            for (int32_t k = 0; k < s.mx; k += 2)
                for (int32_t j = 0; j <= (s.my - 1) / 2; ++j)
                    picture.Fill(static_cast<int32_t>((x + k) / s.sx), (r - 2 * j) / s.sy, s.dx, s.dy, pixel[color]);
        }
        // Cut only where rows are left: the next one may be row 0, and 0 would say "none".
        if (gScreenOutput && r - s.my >= first && MapNowMs() > deadline) {
            d.updatePending = r - s.my + 1;
            stopped = true;
            break;
        }
    }
    picture.Commit();
    ApplyMapRaise(d, raise);
    if (!stopped) {
        d.updatePending = 0;
        d.nextRow = rows - 1;
    }
    return r;
}

void DrawMapDots(DisplayRecord& d, HDC dc)
{
    const DisplayRegion& v = d.view;
    const int32_t W = d.full.xPixels, H = d.full.yPixels;
    const MapScale scale = MapScaleOf(d, gColors.mapcol);
    MapRaise raise = MapRaiseOf(d);
    const float fx = v.xCount > 0 ? static_cast<float>(W) / static_cast<float>(v.xCount) : 0.0f;
    const float fy = v.yCount > 0 ? static_cast<float>(H) / static_cast<float>(v.yCount) : 0.0f;
    const int32_t size = gScreenOutput ? 3 : 5, half = size / 2;
    int32_t r = d.nextRow;
    if (r < v.yFirst || r > v.yLast) r = v.yLast;
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    int32_t selected = -1;
    for (; r >= v.yFirst; --r) {
        const int64_t dataRow = static_cast<int64_t>(v.yLast) + v.yFirst - r;
        const int32_t py = H - ToInt(static_cast<double>(dataRow - v.yFirst) * fy);
        for (int32_t i = 0; i < v.xCount; ++i) {
            const uint32_t c = CellCount(d, static_cast<int64_t>(v.xFirst) + i, dataRow);
            if (c > scale.upper) raise.Count(c);
            const int32_t color = MapColorIndex(c, scale);
            if (!color) continue;
            if (color != selected) {
                if (HBRUSH b = static_cast<HBRUSH>(gColors.Brushes[MapEntry(color)])) SelectObject(dc, b);
                selected = color;
            }
            PatBlt(dc, ToInt(static_cast<double>(i) * fx) - half, py - half, size, size, PATCOPY);
        }
        if (MayYield() && InputWaits()) {
            --r;
            break;
        }
    }
    SelectObject(dc, oldBrush);
    ApplyMapRaise(d, raise);
    d.nextRow = r;
}

void DrawMapContours(DisplayRecord& d, HDC dc)
{
    const bool plotSized = d.drawKind == 1;
    const DisplayRegion& region = plotSized ? d.view : d.full;
    const int32_t W = plotSized ? d.full.xPixels : d.mapView.width;
    const int32_t H = plotSized ? d.full.yPixels : d.mapView.height;
    const int32_t x0 = region.xFirst, x1 = region.xLast, y0 = region.yFirst, y1 = region.yLast;
    const ContourGeometry g = ContourGeometryOf(W, H, x0, x1, y0, y1);
    const MapScale scale = MapScaleOf(d, gColors.mapcol);
    MapRaise raise = MapRaiseOf(d);
    const int32_t M = std::clamp(gColors.mapcol, 1, kMaxColors);
    std::vector<int64_t> levels(M + 1);
    std::vector<int32_t> entries(M + 1);
    for (int32_t k = 1; k <= M; ++k) {
        levels[k] = ContourLevel(k, scale);
        entries[k] = static_cast<int32_t>(MapEntry(ContourLevelColor(k, scale)));
    }
    HGDIOBJ oldPen = SelectObject(dc, gColors.Pens[entries[1]] ? gColors.Pens[entries[1]] : GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, gColors.Brushes[MapEntry(0)] ? gColors.Brushes[MapEntry(0)]
                                                                       : GetStockObject(WHITE_BRUSH));
    GdiContourSink sink(dc);
    int32_t c = d.nextRow;
    if (c < x0 || c > x1) c = x0;
    bool stopped = false;
    for (; c <= x1; ++c) {
        const int32_t px = static_cast<int32_t>((static_cast<int64_t>(c) - x0) * g.SX >> 12);
        PatBlt(dc, px, 0, g.stripWidth, H, PATCOPY);
        int64_t accumulated = 0;
        for (int32_t y = y0; y < y1; ++y, accumulated += g.SY) {
            ContourCell cell{CellCount(d, c, y), CellCount(d, c + 1, y), CellCount(d, c, y + 1), CellCount(d, c + 1, y + 1),
                             0, px, static_cast<int32_t>(g.rowOrigin - (accumulated >> 12)), g.SX, g.SY};
            if (cell.a <= scale.lower && cell.b <= scale.lower && cell.cc <= scale.lower && cell.d <= scale.lower)
                continue;
            if (cell.a > scale.upper) {
                raise.Count(static_cast<double>(cell.a));
                continue;
            }
            cell.e = (cell.a + cell.b + cell.cc + cell.d) / 4;
            // A level crosses the cell only where one value lies below it and another not.
            const int64_t low = std::min({cell.a, cell.b, cell.cc, cell.d, cell.e});
            const int64_t high = std::max({cell.a, cell.b, cell.cc, cell.d, cell.e});
            for (int32_t k = 1; k <= M; ++k) {
                if (levels[k] <= low || levels[k] > high) continue;
                if (gColors.Pens[entries[k]]) SelectObject(dc, gColors.Pens[entries[k]]);
                sink.color = gColors.RGB[entries[k]] & 0xFFFFFF;
                TraceContourCell(cell, levels[k], sink);
            }
        }
        if (MayYield() && InputWaits()) {
            d.nextRow = c + 1;
            stopped = true;
            break;
        }
    }
    if (!stopped) d.nextRow = x0;
    ApplyMapRaise(d, raise);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

void DrawMapView(DisplayRecord& d)
{
    HDC dc = d.dataDC;
    switch (d.mapView.graphType) {
    case MapBitmapDot:
        DrawMapBitmap(d, dc);
        break;
    case MapVectorDot:
        DrawMapDots(d, dc);
        break;
    case MapBitmapContour:
    case MapVectorContour:
        DrawMapContours(d, dc);
        break;
    default:
        break;
    }
    // The sums of the selected ROI follow the counts just drawn (not on print pages).
    if (gScreenOutput) CalcRoiSums(d, 1);
    // The cursor stays on its cell: its marker's pixel follows the region just drawn (zoom,
    // scroll, new layout), as the readout names the cell.
    if (d.cursorFlags & 1)
        ChannelToPixel(d, d.cursorChannel[0], d.cursorChannel[1], &d.cursorPix[0], &d.cursorPix[1], d.cursorValue, 0);
}
