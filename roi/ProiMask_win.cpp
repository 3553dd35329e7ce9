// Geometry exports: bounds and kind of a region record, its monochrome mask drawn with GDI, the
// point test, and the two exports that hand a ROI's rectangle and mask to other programs.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "ProiGeometry.h"
#include "ProiInternal_win.h"

GlobalView::GlobalView(HGLOBAL block) : block_(block), data_(nullptr), size_(0)
{
    // A null handle leaves data_ null and size() 0, so a region without a counts block simply
    // yields an empty span.
    if (!block_) return;
    data_ = GlobalLock(block_);
    size_ = data_ ? GlobalSize(block_) : 0;
}

GlobalView::~GlobalView()
{
    if (data_) GlobalUnlock(block_);
}

// Both blocks stay locked while the object lives, because the spans point into them. The region is
// held by reference and must outlive the object.
RegionShape::RegionShape(const RoiRegion& region)
    : region_(region), pointsBlock_(region.pointsblock), countsBlock_(region.countsblock)
{
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
    // With 5 points claimed and a block of 24 bytes the span holds 3 points, and Valid() then
    // refuses the region.
    const size_t npoints = std::min<size_t>(static_cast<size_t>(std::max(region.points, 0)),
                                            pointsBlock_.size() / sizeof(ProiPoint));
    const size_t ncounts = std::min<size_t>(static_cast<size_t>(std::max(region.segments, 0)),
                                            countsBlock_.size() / sizeof(int32_t));
    points_ = {static_cast<const ProiPoint*>(pointsBlock_.data()), npoints};
    counts_ = {static_cast<const int32_t*>(countsBlock_.data()), ncounts};
}

bool RegionShape::Valid() const
{
    // Every point that the region claims must be in its block.
    if (region_.points < 0 || points_.size() != static_cast<size_t>(region_.points)) return false;
    // A counts block that is too short is caught here, since polygons need at least as many counts
    // as segments; round shapes pass without any counts.
    return ProiGeometryValid(region_.shape, region_.segments, counts_, points_);
}

HGLOBAL CopyToGlobal(const void* data, size_t size)
{
    if (!data || size == 0) return nullptr;
    HGLOBAL block = GlobalAlloc(GPTR, size);
    // The handle of fixed memory is its address, so the copy needs no GlobalLock.
    if (block) std::memcpy(reinterpret_cast<void*>(block), data, size);
    return block;
}

void FreeGlobal(HGLOBAL* block)
{
    if (*block) GlobalFree(*block);
    *block = nullptr;
}

namespace {

// The GDI objects of one mask drawing, released in reverse order.
class MaskCanvas {
public:
    // The bitmap starts all white, that is all outside, and shapes are drawn black into it. If a
    // step fails, dc_ stays null, Ready() answers false and the destructor releases only what
    // exists.
    MaskCanvas(int width, int height) : bitmap_(CreateWhiteBitmap(width, height))
    {
        if (!bitmap_) return;
        dc_ = CreateCompatibleDC(nullptr);
        if (!dc_) return;
        oldBitmap_ = SelectObject(dc_, bitmap_);
        // The default pen (black, one pixel) stays: outlines count as inside.
        oldBrush_ = SelectObject(dc_, GetStockObject(BLACK_BRUSH));
    }
    ~MaskCanvas()
    {
        if (dc_) {
            // The original objects go back first: GDI does not delete a pen that is still selected
            // into a DC. The brushes are stock objects and need no deletion.
            SelectObject(dc_, oldBrush_);
            if (oldPen_) SelectObject(dc_, oldPen_);
            SelectObject(dc_, oldBitmap_);
            DeleteDC(dc_);
        }
        if (whitePen_) DeleteObject(whitePen_);
        if (bitmap_) DeleteObject(bitmap_);
    }
    // A copy would release the same GDI handles twice.
    MaskCanvas(const MaskCanvas&) = delete;
    MaskCanvas& operator=(const MaskCanvas&) = delete;

    bool Ready() const { return bitmap_ && dc_; }
    HDC dc() const { return dc_; }
    // Switches the canvas to erasing. The pen must turn white along with the brush, or the black
    // outline of the erased disc would remain as inside cells. Call it once per canvas, as a
    // second call would overwrite the saved pen and the handle to delete.
    void PaintWhite()
    {
        SelectObject(dc_, GetStockObject(WHITE_BRUSH));
        whitePen_ = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        if (whitePen_) oldPen_ = SelectObject(dc_, whitePen_);
    }
    // Returns a new block that the caller must free, or null. Rows are padded to 16 bits, matching
    // ProiMaskStride: a mask 20 wide and 10 high takes 4 bytes per row, 40 in all. An incomplete
    // copy is discarded rather than returned.
    HGLOBAL Bits() const
    {
        BITMAP header;
        if (GetObjectA(bitmap_, sizeof header, &header) != sizeof header) return nullptr;
        const size_t bytes = static_cast<size_t>(header.bmWidthBytes) * static_cast<size_t>(header.bmHeight);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
        if (!block) return nullptr;
        void* p = GlobalLock(block);
        const LONG copied = p ? GetBitmapBits(bitmap_, static_cast<LONG>(bytes), p) : 0;
        if (p) GlobalUnlock(block);
        if (copied != static_cast<LONG>(bytes)) {
            GlobalFree(block);
            return nullptr;
        }
        return block;
    }

private:
    HBITMAP bitmap_;
    HDC dc_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    HGDIOBJ oldBrush_ = nullptr;
    HGDIOBJ oldPen_ = nullptr;
    HPEN whitePen_ = nullptr;
};

// Half the int range on either side keeps right - left within an int even when both edges are
// clamped.
int ToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); }

RECT Square(ProiPoint c, int64_t r)
{
    return RECT{ToInt(int64_t{c.x} - r), ToInt(int64_t{c.y} - r), ToInt(int64_t{c.x} + r), ToInt(int64_t{c.y} + r)};
}

// A whole disc. A pie whose two radial points coincide is a whole disc too, but Wine leaves a
// seam of unfilled cells along its radial line; an ellipse over the same square fills the same
// cells on Windows and leaves no seam anywhere.
void Disc(HDC dc, ProiPoint c, int64_t r)
{
    const RECT q = Square(c, r);
    Ellipse(dc, q.left, q.top, q.right, q.bottom);
}

// The points are indexed without checks, so the caller must have found the region valid, and its
// bounds must be set because they place the drawing in the bitmap.
bool DrawShape(MaskCanvas& canvas, const RoiRegion& region, std::span<const ProiPoint> points,
               std::span<const int32_t> counts)
{
    const int shape = region.shape;
    const auto bm = [&](size_t i) { return ProiToBitmap(shape, region.bounds, points[i]); };
    HDC dc = canvas.dc();
    switch (shape) {
    // The radius comes from the unmapped points; mapping only shifts and flips, so distances stay
    // the same. Centre (10, 10) with radius 3 has bounds left 7 and top 13, which puts the centre
    // at (3, 3) of a bitmap 7 by 7.
    case ProiCircle: Disc(dc, bm(0), ProiRadius(points[0], points[1])); return true;
    case ProiAnnulus: {
        // The larger disc black, the other one white over it (with equal radii nothing is left).
        const int64_t r1 = ProiRadius(points[0], points[1]);
        const int64_t r2 = ProiRadius(points[0], points[2]);
        Disc(dc, bm(0), std::max(r1, r2));
        canvas.PaintWhite();
        Disc(dc, bm(0), std::min(r1, r2));
        return true;
    }
    case ProiPie: {
        // Counterclockwise from the start point's direction to the end point's; the same
        // direction twice is the whole disc.
        const int64_t r = ProiRadius(points[0], points[1]);
        const ProiPoint c = bm(0), s = bm(1), e = bm(2);
        const int64_t sx = int64_t{s.x} - c.x, sy = int64_t{s.y} - c.y, ex = int64_t{e.x} - c.x, ey = int64_t{e.y} - c.y;
        // A zero cross product means parallel and a positive dot product means the same way.
        // Offsets (4, 0) and (2, 0) give 0 and 8, a whole disc; (4, 0) and (-2, 0) give 0 and -8,
        // which goes on to Pie as a half disc.
        if (sx * ey - sy * ex == 0 && sx * ex + sy * ey > 0) {
            Disc(dc, c, r);
            return true;
        }
        const RECT q = Square(c, r);
        // Pie uses the last two points only as directions from the centre. It turns
        // counterclockwise as seen in the bitmap, and since row 0 is the largest y, that is also
        // counterclockwise with y up.
        Pie(dc, q.left, q.top, q.right, q.bottom, s.x, s.y, e.x, e.y);
        return true;
    }
    default: {
        std::vector<POINT> pts(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            const ProiPoint p = bm(i);
            pts[i] = POINT{p.x, p.y};
        }
        std::vector<INT> polyCounts(counts.begin(), counts.begin() + region.segments);
        // With alternate filling, a polygon inside another cuts a hole, and the interior where two
        // polygons overlap counts as outside. The black pen still marks the outlines as inside.
        SetPolyFillMode(dc, ALTERNATE);
        return PolyPolygon(dc, pts.data(), polyCounts.data(), region.segments) != FALSE;
    }
    }
}

} // namespace

extern "C" {

HBITMAP CreateWhiteBitmap(int width, int height)
{
    if (width <= 0 || height <= 0) return nullptr;
    HBITMAP bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    if (!bitmap) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        DeleteObject(bitmap);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    // CreateBitmap without initial bits leaves the contents undefined, so every pixel is set here.
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    // A bitmap can be selected into only one DC at a time, so it must leave this one before the
    // caller, who owns it, can use it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// Run this before CreateRegionMask, which takes its size and placement from the bounds. The closed
// rectangle (2,3) (6,3) (6,5) (2,5) (2,3), when within the limits, gets left 2, top 6, right 7,
// bottom 3 and ProiKindRect.
int SetMinSurrRect(RoiRegion* region)
{
    if (!region) return -1;
    const RegionShape shape(*region);
    if (!shape.Valid()) {
        // Nothing can be bounded: an empty rectangle at the limits' corner.
        region->kind = ProiKindMask;
        // Width and height are both 0, so CreateRegionMask returns null for such a region.
        region->bounds = ProiRect{region->limits.left, region->limits.bottom, region->limits.left,
                                  region->limits.bottom};
        return -1;
    }
    region->kind = ProiKindOf(region->shape, region->segments, shape.Counts(), shape.Points());
    region->bounds = ProiBoundsOf(region->shape, shape.Points(), region->limits);
    return 0;
}

HGLOBAL CreateRegionMask(RoiRegion* region)
{
    if (!region || !region->pointsblock) return nullptr;
    // The vectors in DrawShape may throw, and no exception may leave a C export.
    try {
        const RegionShape shape(*region);
        const int64_t width = ProiBoundsWidth(region->bounds), height = ProiBoundsHeight(region->bounds);
        if (!shape.Valid() || width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return nullptr;
        MaskCanvas canvas(static_cast<int>(width), static_cast<int>(height));
        if (!canvas.Ready() || !DrawShape(canvas, *region, shape.Points(), shape.Counts())) return nullptr;
        // GDI may batch drawing calls; they must be finished before the bits are read.
        GdiFlush();
        return canvas.Bits();
    } catch (...) {
        return nullptr;
    }
}

int PointInProi(const ProiEntry* entry, int x, int y)
{
    if (!entry) return 0;
    // The kind is not consulted, so even a rectangular ROI needs its mask mapped to answer with
    // its id.
    return ProiTestPoint(entry->desc, entry->mask, x, y);
}

// First half of a pair with LVGetProiMask: on success the slot is left open for that call, and
// width times height is the number of elements its buffer needs. The slot may be set even when the
// call fails; the rectangle is written only on success.
int LVGetProiRect(int id, int* slot, int* left, int* bottom, int* width, int* height)
{
    if (!slot || !left || !bottom || !width || !height) return -1;
    *slot = -1;
    if (id == kProiFreeId) return -1;
    const int s = FindEntry(id);
    *slot = s;
    if (s < 0) return -1;
    const int opened = OpenNewProi(s);
    if (opened < 0) return opened;
    const ProiEntry& e = ProcessEntry(s);
    if (e.desc.id == kProiFreeId) return -1;
    *left = e.desc.bounds.left;
    *bottom = e.desc.bounds.bottom;
    *width = e.desc.bounds.right - e.desc.bounds.left;
    *height = e.desc.bounds.top - e.desc.bounds.bottom;
    return 0;
}

// Fills one 0 or 1 per cell, column by column from the left and upwards within a column, and
// returns the number of ones. With left 2, bottom 3 and height 3, cell (3, 4) lands at index 1 * 3
// + 1 = 4.
int LVGetProiMask(int slot, int32_t* mask)
{
    if (!ProiSlotValid(slot) || !mask) return -1;
    const ProiEntry& e = ProcessEntry(slot);
    if (e.desc.id == kProiFreeId) return -1;
    int inside = 0;
    size_t k = 0;
    for (int x = e.desc.bounds.left; x < e.desc.bounds.right; ++x)
        for (int y = e.desc.bounds.bottom; y < e.desc.bounds.top; ++y) {
            const int v = PointInProi(&e, x, y) != 0 ? 1 : 0;
            mask[k++] = v;
            inside += v;
        }
    // Matches the OpenNewProi made in LVGetProiRect, so it comes after the last read of the entry.
    CloseProi(slot);
    return inside;
}

} // extern "C"
