// Drawing regions with the right mouse button: the bands in R2_NOTXORPEN and the shapes in R2_NOT
// on the window's DC, clipped to the plot. The shape lives in the display's RoiRegion: pixel
// points in the drawing buffer (spareblock), channel points (pointsblock), one count per
// polygon part (countsblock) and, once finished, the ROI library's mask (maskblock).
#include "RoiShapes.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "DisplaySeam.h"
#include "Geometry.h"
#include "ShapeGeometry.h"

namespace {

constexpr uint8_t kShapeShown = 1; // rubberFlags bit 0: the shown figure is the shape
constexpr uint8_t kRegionShown = 2;
constexpr uint8_t kDrawing = 4;

// The corner where the band began (one drag at a time).
PixelPoint gBandAnchor{};

bool Grow(HGLOBAL* block, size_t bytes)
{
    bytes = std::max<size_t>(bytes, 8);
    if (!*block) {
        *block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        return *block != nullptr;
    }
    if (GlobalSize(*block) >= bytes) return true;
    HGLOBAL grown = GlobalReAlloc(*block, bytes, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!grown) return false;
    *block = grown;
    return true;
}

void Free(HGLOBAL* block)
{
    if (*block) GlobalFree(*block);
    *block = nullptr;
}

// Reads and writes of a block of 32-bit words, never beyond the block.
template <typename T>
std::vector<T> Read(HGLOBAL block, int32_t count)
{
    std::vector<T> out;
    if (!block || count <= 0) return out;
    const void* p = GlobalLock(block);
    if (!p) return out;
    const size_t n = std::min<size_t>(static_cast<size_t>(count), GlobalSize(block) / sizeof(T));
    out.assign(static_cast<const T*>(p), static_cast<const T*>(p) + n);
    GlobalUnlock(block);
    return out;
}

template <typename T>
bool Write(HGLOBAL* block, const std::vector<T>& items)
{
    if (!Grow(block, items.size() * sizeof(T))) return false;
    void* p = GlobalLock(*block);
    if (!p) return false;
    std::copy(items.begin(), items.end(), static_cast<T*>(p));
    GlobalUnlock(*block);
    return true;
}

std::vector<PixelPoint> Pixels(const DisplayRecord& d)
{
    return Read<PixelPoint>(d.shape.spareblock, d.shape.points);
}

std::vector<int32_t> Counts(const DisplayRecord& d)
{
    return Read<int32_t>(d.shape.countsblock, d.shape.segments);
}

// The window DC with the plot as its clip and the raster mode given, restored when done.
class PlotPen {
public:
    PlotPen(const DisplayRecord& d, int rop) : dc_(d.windowDC)
    {
        if (!dc_) return;
        saved_ = SaveDC(dc_);
        const DisplayRegion& f = d.full;
        IntersectClipRect(dc_, f.xPixStart, f.yPixStart, f.xPixStart + f.xPixels, f.yPixStart + f.yPixels);
        SetROP2(dc_, rop);
        SelectObject(dc_, GetStockObject(BLACK_PEN));
        SelectObject(dc_, GetStockObject(NULL_BRUSH));
    }
    ~PlotPen()
    {
        if (dc_) {
            GdiFlush();
            RestoreDC(dc_, saved_);
        }
    }
    PlotPen(const PlotPen&) = delete;
    PlotPen& operator=(const PlotPen&) = delete;
    HDC dc() const { return dc_; }

private:
    HDC dc_;
    int saved_ = 0;
};

// Lines always run from their first point, so that a line drawn again covers the same pixels.
void Line(HDC dc, PixelPoint a, PixelPoint b)
{
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
}

void DrawShapeCircle(HDC dc, const DisplayRecord& d, PixelPoint centre, PixelPoint rim)
{
    const CircleBox box = ShapeCircleBox(d, centre, rim);
    if (box.radius <= 0) return;
    Arc(dc, box.left, box.top, box.right, box.bottom, rim.x, rim.y, rim.x, rim.y);
}

// A pie's arc is drawn only while its end does not lie on the centre's row or column.
void DrawShapeArc(HDC dc, const DisplayRecord& d, PixelPoint centre, PixelPoint start, PixelPoint end)
{
    if (end.x == centre.x || end.y == centre.y) return;
    const CircleBox box = ShapeCircleBox(d, centre, start);
    if (box.radius <= 0) return;
    Arc(dc, box.left, box.top, box.right, box.bottom, start.x, start.y, end.x, end.y);
}

// The parts of the preview that depend on point i (the moving one), drawn or removed.
void DrawMovingPart(const DisplayRecord& d, const std::vector<PixelPoint>& p, size_t i)
{
    PlotPen pen(d, R2_NOT);
    if (!pen.dc() || i >= p.size()) return;
    switch (d.shape.shape) {
    case ProiPolygon:
        if (i > 0) Line(pen.dc(), p[i - 1], p[i]);
        break;
    case ProiCircle:
    case ProiAnnulus:
        if (i > 0) DrawShapeCircle(pen.dc(), d, p[0], p[i]);
        break;
    case ProiPie:
        if (i > 0) Line(pen.dc(), p[0], p[i]);
        if (i == 2) DrawShapeArc(pen.dc(), d, p[0], p[1], p[2]);
        break;
    default:
        break;
    }
}

void UpdateShapeChannels(DisplayRecord& d)
{
    const std::vector<PixelPoint> pixels = Pixels(d);
    std::vector<PixelPoint> channels(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        double value = 0;
        PixelToChannel(d, pixels[i].x, pixels[i].y, &channels[i].x, &channels[i].y, &value);
        if (d.viewKind == ViewSingle) channels[i].y = 0;
    }
    // The old block goes: its size must be the point count's.
    Free(&d.shape.pointsblock);
    if (!Write(&d.shape.pointsblock, channels)) return;
    d.shape.limits = ProiRect{d.full.xFirst, d.full.yLast, d.full.xLast, d.full.yFirst};
    SeamBoundShape(d.shape);
}

// Point i moves to p: what depends on it is removed, moved and drawn again.
void MovePoint(DisplayRecord& d, size_t i, PixelPoint p)
{
    std::vector<PixelPoint> pixels = Pixels(d);
    if (i >= pixels.size()) return;
    DrawMovingPart(d, pixels, i);
    pixels[i] = p;
    Write(&d.shape.spareblock, pixels);
    DrawMovingPart(d, pixels, i);
    UpdateShapeChannels(d);
}

void CloseShapeSegment(DisplayRecord& d)
{
    const std::vector<PixelPoint> pixels = Pixels(d);
    if (pixels.empty()) return;
    if (d.shape.shape == ProiPolygon) {
        std::vector<int32_t> counts = Counts(d);
        if (counts.empty()) return;
        int32_t earlier = 0;
        for (size_t k = 0; k + 1 < counts.size(); ++k) earlier += counts[k];
        counts.back() = d.shape.points - earlier;
        Write(&d.shape.countsblock, counts);
        // The closing edge: the moving point goes onto the first point of the polygon's last run of points.
        if (earlier >= 0 && earlier < d.shape.points) MovePoint(d, pixels.size() - 1, pixels[earlier]);
    } else if (d.shape.shape == ProiPie && pixels.size() >= 3) {
        MovePoint(d, 2, FitPieEndToCircle(d, pixels[0], pixels[1], pixels[2]));
    }
}

void ReleaseMouse(const DisplayRecord& d)
{
    ClipCursor(nullptr);
    if (d.window && GetCapture() == d.window) ReleaseCapture();
}

PixelPoint Snap(const DisplayRecord& d, int32_t x, int32_t y)
{
    return SnapToChannelCenter(d, PixelPoint{x, y});
}

// The band from the anchor to the moving corner, both kept in the plot; an x-slice band spans
// the plot's height, a y-slice band its width. The rectangle is kept as left, top, right,
// bottom; the channels are the anchor's and the moving corner's.
void SetBand(DisplayRecord& d, int32_t x, int32_t y)
{
    const DisplayRegion& f = d.full;
    const int32_t right = f.xPixStart + f.xPixels - 1, bottom = f.yPixStart + f.yPixels - 1;
    const int32_t ax = gBandAnchor.x, ay = gBandAnchor.y;
    const int32_t mx = std::clamp(x, f.xPixStart, right), my = std::clamp(y, f.yPixStart, bottom);
    double value = 0;
    PixelToChannel(d, mx, my, &d.rubberChannels[2], &d.rubberChannels[3], &value);
    d.rubberRect[0] = d.regShape == 2 ? f.xPixStart : std::min(ax, mx);
    d.rubberRect[2] = d.regShape == 2 ? right : std::max(ax, mx);
    d.rubberRect[1] = d.regShape == 1 ? f.yPixStart : std::min(ay, my);
    d.rubberRect[3] = d.regShape == 1 ? bottom : std::max(ay, my);
}

} // namespace

bool DrawingShape(const DisplayRecord& d)
{
    return (d.rubberFlags & kDrawing) && d.regShape > 2 && d.shape.points > 0;
}

void ResetShape(DisplayRecord& d)
{
    Free(&d.shape.spareblock);
    Free(&d.shape.pointsblock);
    Free(&d.shape.maskblock);
    Free(&d.shape.countsblock);
    d.shape.segments = 0;
    d.shape.points = 0;
}

void ResetRubberRect(DisplayRecord& d)
{
    const DisplayRegion& f = d.full;
    d.rubberRect[0] = f.xPixStart;
    d.rubberRect[1] = f.yPixStart;
    d.rubberRect[2] = f.xPixStart + f.xPixels - 1;
    d.rubberRect[3] = f.yPixStart + f.yPixels - 1;
}

void DrawRubberRect(DisplayRecord& d)
{
    PlotPen pen(d, R2_NOTXORPEN);
    if (!pen.dc()) return;
    const int32_t x1 = d.rubberRect[0], y1 = d.rubberRect[1], x2 = d.rubberRect[2], y2 = d.rubberRect[3];
    MoveToEx(pen.dc(), x1, y1, nullptr);
    LineTo(pen.dc(), x2, y1);
    LineTo(pen.dc(), x2, y2);
    LineTo(pen.dc(), x1, y2);
    LineTo(pen.dc(), x1, y1);
}

void DrawShapePreview(DisplayRecord& d)
{
    const std::vector<PixelPoint> p = Pixels(d);
    if (p.empty()) return;
    PlotPen pen(d, R2_NOT);
    if (!pen.dc()) return;
    switch (d.shape.shape) {
    case ProiCircle:
        if (p.size() >= 2) DrawShapeCircle(pen.dc(), d, p[0], p[1]);
        break;
    case ProiAnnulus:
        for (size_t i = 1; i < p.size() && i < 3; ++i) DrawShapeCircle(pen.dc(), d, p[0], p[i]);
        break;
    case ProiPie:
        for (size_t i = 1; i < p.size() && i < 3; ++i) Line(pen.dc(), p[0], p[i]);
        if (p.size() >= 3) DrawShapeArc(pen.dc(), d, p[0], p[1], p[2]);
        break;
    default: {
        // One line per polygon part; the last part runs to the last point while it is drawn.
        std::vector<int32_t> counts = Counts(d);
        if (counts.size() <= 1) counts = {static_cast<int32_t>(p.size())};
        int32_t earlier = 0;
        for (size_t k = 0; k + 1 < counts.size(); ++k) earlier += std::max(counts[k], 0);
        if (static_cast<int32_t>(p.size()) > earlier) counts.back() = static_cast<int32_t>(p.size()) - earlier;
        size_t first = 0;
        for (int32_t n : counts) {
            for (size_t i = first + 1; i < first + static_cast<size_t>(std::max(n, 0)) && i < p.size(); ++i)
                Line(pen.dc(), p[i - 1], p[i]);
            first += static_cast<size_t>(std::max(n, 0));
        }
        break;
    }
    }
}

void DrawShownRegion(DisplayRecord& d)
{
    const bool shape = d.selectedShapeRoi >= 0x10000 || (d.rubberFlags & kShapeShown);
    if (shape && d.shape.points > 0) DrawShapePreview(d);
    else DrawRubberRect(d);
}

void BeginRubberBand(DisplayRecord& d, int32_t x, int32_t y)
{
    gBandAnchor = {x, y};
    const DisplayRegion& f = d.full;
    switch (d.regShape) {
    case 1:
        d.rubberRect[0] = x;
        d.rubberRect[2] = x + 1;
        d.rubberRect[1] = f.yPixStart;
        d.rubberRect[3] = f.yPixStart + f.yPixels - 1;
        break;
    case 2:
        d.rubberRect[1] = y;
        d.rubberRect[3] = y + 1;
        d.rubberRect[0] = f.xPixStart;
        d.rubberRect[2] = f.xPixStart + f.xPixels - 1;
        break;
    default:
        d.rubberRect[0] = x;
        d.rubberRect[1] = y;
        d.rubberRect[2] = x + 1;
        d.rubberRect[3] = y + 1;
        break;
    }
    d.rubberFlags = static_cast<uint8_t>((d.rubberFlags | kRegionShown) & ~kShapeShown);
    DrawRubberRect(d);
    double value = 0;
    PixelToChannel(d, x, y, &d.rubberChannels[0], &d.rubberChannels[1], &value);
    d.rubberChannels[2] = d.rubberChannels[0];
    d.rubberChannels[3] = d.rubberChannels[1];
    d.anchorValue = static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
    SetBandPixelSizes(d, d.rubberChannels[0], d.rubberChannels[1]);
}

void BeginShape(DisplayRecord& d, int32_t x, int32_t y)
{
    if (d.regShape <= 2) {
        BeginRubberBand(d, x, y);
        return;
    }
    ResetShape(d);
    const PixelPoint p = Snap(d, x, y);
    d.rubberFlags = kShapeShown | kRegionShown | kDrawing;
    d.shape.segments = 1;
    d.shape.shape = d.regShape;
    d.shape.kind = ProiKindMask;
    d.shape.generation = 0;
    const size_t buffer = d.regShape == ProiAnnulus || d.regShape == ProiPie ? 3 : 2;
    std::vector<PixelPoint> pixels(buffer, p);
    if (!Write(&d.shape.spareblock, pixels) || !Write(&d.shape.countsblock, std::vector<int32_t>{2})) {
        ResetShape(d);
        return;
    }
    d.shape.points = 2;
    UpdateShapeChannels(d);
}

int AddShapePoint(DisplayRecord& d, int32_t x, int32_t y)
{
    if (!d.shape.spareblock || d.shape.points <= 0) return 0;
    const PixelPoint p = Snap(d, x, y);
    const int32_t old = d.shape.points;
    switch (d.shape.shape) {
    case ProiPolygon: {
        // The moving point stays where it was clicked; a new moving point starts there.
        MovePoint(d, static_cast<size_t>(old - 1), p);
        std::vector<PixelPoint> pixels = Pixels(d);
        pixels.push_back(p);
        if (!Write(&d.shape.spareblock, pixels)) return 0;
        d.shape.points = static_cast<int32_t>(pixels.size());
        break;
    }
    case ProiAnnulus:
    case ProiPie:
        // The second click fixes the rim (start) point, the third the second rim (end) point.
        MovePoint(d, static_cast<size_t>(old - 1), p);
        if (old < 3) {
            // The third point starts on the centre, where it draws nothing.
            std::vector<PixelPoint> pixels = Pixels(d);
            pixels.resize(3);
            pixels[2] = pixels[0];
            if (!Write(&d.shape.spareblock, pixels)) return 0;
            d.shape.points = 3;
        }
        break;
    default:
        return 1;
    }
    UpdateShapeChannels(d);
    return 1;
}

void TrackShape(DisplayRecord& d, int32_t x, int32_t y)
{
    if (d.regShape <= 2 || d.shape.points <= 0) {
        DrawRubberRect(d);
        SetBand(d, x, y);
        DrawRubberRect(d);
        return;
    }
    MovePoint(d, static_cast<size_t>(d.shape.points - 1), Snap(d, x, y));
}

int FinishShape(DisplayRecord& d)
{
    if (d.regShape <= 2 || d.shape.points <= 0) {
        ReleaseMouse(d);
        d.rubberFlags &= static_cast<uint8_t>(~kDrawing);
        return 1;
    }
    if ((d.shape.shape == ProiAnnulus || d.shape.shape == ProiPie) && d.shape.points < 3) return 0;
    if (d.shape.shape == ProiPolygon || d.shape.shape == ProiPie) CloseShapeSegment(d);
    UpdateShapeChannels(d);
    ReleaseMouse(d);
    SeamRenewShapeMask(d.shape);
    d.rubberFlags &= static_cast<uint8_t>(~kDrawing);
    return 1;
}

void CancelShape(DisplayRecord& d)
{
    if (d.rubberFlags & kRegionShown) DrawShownRegion(d);
    ResetShape(d);
    ReleaseMouse(d);
    d.rubberFlags = 0;
    ResetRubberRect(d);
}

void AddPolygonPoint(DisplayRecord& d, int32_t x, int32_t y)
{
    if (d.viewKind != ViewMap || !DrawingShape(d) || d.shape.shape != ProiPolygon) return;
    CloseShapeSegment(d);
    const PixelPoint p = Snap(d, x, y);
    std::vector<PixelPoint> pixels = Pixels(d);
    std::vector<int32_t> counts = Counts(d);
    pixels.push_back(p);
    pixels.push_back(p);
    counts.push_back(2);
    if (!Write(&d.shape.spareblock, pixels) || !Write(&d.shape.countsblock, counts)) return;
    d.shape.points = static_cast<int32_t>(pixels.size());
    d.shape.segments = static_cast<int32_t>(counts.size());
    UpdateShapeChannels(d);
}

void RoiToPixels(DisplayRecord& d)
{
    const bool shape = d.selectedShapeRoi >= 0x10000 || (d.rubberFlags & kShapeShown);
    if (!shape || d.shape.points <= 0) {
        // The band's corners on the centres of the region's corner cells.
        const PixelPoint a = CellCenter(d, d.rubberChannels[0], d.rubberChannels[1]);
        const PixelPoint b = CellCenter(d, d.rubberChannels[2], d.rubberChannels[3]);
        const DisplayRegion& f = d.full;
        d.rubberRect[0] = std::min(a.x, b.x);
        d.rubberRect[2] = std::max(a.x, b.x);
        if (d.viewKind == ViewSingle || d.regShape == 1) {
            d.rubberRect[1] = f.yPixStart;
            d.rubberRect[3] = f.yPixStart + f.yPixels - 1;
        } else {
            d.rubberRect[1] = std::min(a.y, b.y);
            d.rubberRect[3] = std::max(a.y, b.y);
        }
        if (d.regShape == 2) {
            d.rubberRect[0] = f.xPixStart;
            d.rubberRect[2] = f.xPixStart + f.xPixels - 1;
        }
        return;
    }
    const std::vector<PixelPoint> channels = Read<PixelPoint>(d.shape.pointsblock, d.shape.points);
    std::vector<PixelPoint> pixels(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) pixels[i] = CellCenter(d, channels[i].x, channels[i].y);
    Free(&d.shape.spareblock);
    Write(&d.shape.spareblock, pixels);
}
