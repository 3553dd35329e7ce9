// Masks drawn with GDI and the point test, checked against the exact shapes wherever a cell lies
// at least two cells away from an outline (GDI may draw outlines a cell apart).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ProiGeometry.h"
#include "RoiTestSupport_win.h"

namespace {

using ProiMaskTest = ProiTest;

// For the round shapes points[0] is the centre. Set empty where no cell can lie inside, which
// drops the demand for inside cells.
struct ShapeCase {
    const char* what;
    int shape;
    std::vector<ProiPoint> points;
    std::vector<int32_t> counts;
    bool empty = false;
};

// Every cell the shape could cover, and a border: a mask clipped too tightly shows up too.
ProiRect Window(const ShapeCase& c)
{
    // A round shape reaches its largest radius in all directions, wherever its rim points lie, so
    // the margin of 3 grows by that radius. The circle (300, 300), (300, 340) has radius 40 and
    // reach 43: x runs from 257 to 343 and y from 256 to 383.
    int64_t reach = 3;
    if (c.shape != ProiPolygon)
        for (size_t i = 1; i < c.points.size(); ++i) reach = std::max(reach, ProiRadius(c.points[0], c.points[i]) + 3);
    ProiRect w{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    for (const ProiPoint& p : c.points) {
        w.left = std::min<int32_t>(w.left, static_cast<int32_t>(p.x - reach));
        w.right = std::max<int32_t>(w.right, static_cast<int32_t>(p.x + reach));
        // One row more at the bottom, because round shapes are drawn one row below their points.
        w.bottom = std::min<int32_t>(w.bottom, static_cast<int32_t>(p.y - 1 - reach));
        w.top = std::max<int32_t>(w.top, static_cast<int32_t>(p.y + reach));
    }
    // All four sides are themselves tested, unlike a ROI's bounds, whose right and top lie one
    // past the last cell.
    w.left = std::max(w.left, 0);
    w.bottom = std::max(w.bottom, 0);
    w.right = std::min(w.right, 1023);
    w.top = std::min(w.top, 1023);
    return w;
}

// Asks PointInProi about every cell of the shape's window and compares the answer with
// ClassifyPoint: above 0 means inside, below 0 outside, and 0 leaves the cell unjudged.
TEST_F(ProiMaskTest, PointTestMatchesTheShapeAwayFromItsOutline)
{
    const ShapeCase cases[] = {
        {"two overlapping squares: the overlap is outside", ProiPolygon,
         {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100},
          {150, 150}, {250, 150}, {250, 250}, {150, 250}, {150, 150}}, {5, 5}},
        {"concave arrow and a separate triangle", ProiPolygon,
         {{300, 100}, {400, 140}, {300, 180}, {330, 140}, {300, 100}, {420, 100}, {470, 100}, {420, 160}, {420, 100}},
         {5, 4}},
        {"circle", ProiCircle, {{300, 300}, {300, 340}}, {2}},
        {"circle cut by the spectrum's left edge", ProiCircle, {{10, 300}, {40, 300}}, {2}},
        {"annulus, inner rim first", ProiAnnulus, {{500, 500}, {530, 500}, {500, 560}}, {3}},
        {"annulus, outer rim first", ProiAnnulus, {{700, 300}, {700, 360}, {730, 300}}, {3}},
        {"annulus with equal radii is empty", ProiAnnulus, {{800, 800}, {840, 800}, {800, 840}}, {3}, true},
        {"pie from quadrant 1 to 2", ProiPie, {{600, 700}, {640, 710}, {560, 730}}, {3}},
        {"pie from quadrant 3 to 1", ProiPie, {{200, 700}, {170, 670}, {230, 710}}, {3}},
        {"pie within quadrant 1 the long way round", ProiPie, {{400, 900}, {430, 930}, {440, 910}}, {3}},
        {"pie starting on an axis, end nearer than the rim", ProiPie, {{800, 500}, {800, 550}, {790, 490}}, {3}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int h = Create(0, c.shape, c.points, c.counts);
        ASSERT_NE(h, kProiNone);
        const ProiEntry* e = Entry(h);
        ASSERT_NE(e, nullptr);
        // Without a mask PointInProi answers 0, which would satisfy the outside cells for the
        // wrong reason.
        ASSERT_NE(e->mask, nullptr);
        const ProiRect w = Window(c);
        int inside = 0, outside = 0;
        for (int x = w.left; x <= w.right; ++x)
            for (int y = w.bottom; y <= w.top; ++y) {
                const int expected = ClassifyPoint(c.shape, c.points, c.counts, x, y);
                if (expected == 0) continue;
                const int got = api_.PointInProi(e, x, y);
                if (expected > 0) {
                    ++inside;
                    ASSERT_EQ(got, ProiHandleId(h)) << "inside at " << x << "," << y;
                } else {
                    ++outside;
                    ASSERT_EQ(got, 0) << "outside at " << x << "," << y;
                }
            }
        // Without these minimums a case would pass even if ClassifyPoint left every cell unjudged.
        if (!c.empty) {
            EXPECT_GT(inside, 100);
        }
        EXPECT_GT(outside, 100);
        api_.DeleteProi(h);
    }
}

TEST_F(ProiMaskTest, RegionMaskHasTheBitmapLayout)
{
    // A 32 x 5 rectangle: rows of exactly 4 bytes.
    const ProiPoint pts[] = {{10, 20}, {41, 20}, {41, 24}, {10, 24}, {10, 20}};
    const int32_t counts[] = {5};
    RoiRegion r{};
    r.shape = ProiPolygon;
    r.segments = 1;
    r.points = 5;
    r.limits = ProiRect{0, 100, 100, 0};
    r.pointsblock = GlobalAlloc(GPTR, sizeof pts);
    r.countsblock = GlobalAlloc(GPTR, sizeof counts);
    // GPTR gives fixed memory whose handle is its address, so it can be filled without GlobalLock.
    std::memcpy(reinterpret_cast<void*>(r.pointsblock), pts, sizeof pts);
    std::memcpy(reinterpret_cast<void*>(r.countsblock), counts, sizeof counts);
    ASSERT_EQ(api_.SetMinSurrRect(&r), 0);
    EXPECT_EQ(r.kind, ProiKindRect);
    EXPECT_EQ(r.bounds.left, 10);
    // Right and top lie one past the last cell, 41 + 1 and 24 + 1, so the box is 32 wide and 5
    // high.
    EXPECT_EQ(r.bounds.right, 42);
    EXPECT_EQ(r.bounds.bottom, 20);
    EXPECT_EQ(r.bounds.top, 25);
    HGLOBAL mask = api_.CreateRegionMask(&r);
    ASSERT_NE(mask, nullptr);
    ASSERT_EQ(GlobalSize(mask), 4u * 5u);
    const auto* bits = static_cast<const uint8_t*>(GlobalLock(mask));
    // Row 0 holds the highest y, so y = 22 is row 25 - 1 - 22 = 2. Clear bits mark the inside.
    EXPECT_EQ(bits[2 * 4 + 1], 0x00); // row 2 (y = 22), x = 18..25: inside
    GlobalUnlock(mask);
    GlobalFree(mask);

    // Without points there is no mask and no bounds.
    GlobalFree(r.pointsblock);
    // Cleared so that the calls see a region without points, not a freed block. The counts stay
    // allocated, so only the points are missing.
    r.pointsblock = nullptr;
    EXPECT_EQ(api_.CreateRegionMask(&r), nullptr);
    EXPECT_EQ(api_.SetMinSurrRect(&r), -1);
    EXPECT_EQ(r.bounds.right - r.bounds.left, 0);
    GlobalFree(r.countsblock);
}

TEST_F(ProiMaskTest, WhiteBitmapIsWhite)
{
    EXPECT_EQ(api_.CreateWhiteBitmap(0, 5), nullptr);
    HBITMAP bmp = api_.CreateWhiteBitmap(17, 3);
    ASSERT_NE(bmp, nullptr);
    BITMAP info;
    ASSERT_EQ(GetObjectA(bmp, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    // 17 pixels need 3 bytes, padded to 4 because rows end on 16 bits; three rows make the 12
    // bytes read below.
    EXPECT_EQ(info.bmWidthBytes, 4);
    uint8_t bits[12];
    ASSERT_EQ(GetBitmapBits(bmp, sizeof bits, bits), 12);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(bits[row * 4], 0xff);
        EXPECT_EQ(bits[row * 4 + 1], 0xff);
        // Only the top bit is checked: it is pixel 16, the last of the row, and the rest is
        // padding.
        EXPECT_EQ(bits[row * 4 + 2] & 0x80, 0x80);
    }
    DeleteObject(bmp);
}

// An entry whose mask view is missing or shorter than its bounds answers 0, never reads past it.
TEST_F(ProiMaskTest, PointTestWithoutAUsableMaskIsOutside)
{
    // Clear bits put every cell inside, so a 0 below comes from a range check and not from the
    // mask.
    uint8_t zeros[8] = {};
    ProiEntry e{};
    e.desc.id = 100;
    e.desc.bounds = ProiRect{0, 4, 16, 0}; // 4 rows of 2 bytes
    e.desc.masksize = sizeof zeros;
    e.mask = zeros;
    EXPECT_EQ(api_.PointInProi(&e, 3, 0), 100);
    EXPECT_EQ(api_.PointInProi(&e, 16, 0), 0); // x = right
    EXPECT_EQ(api_.PointInProi(&e, 3, 4), 0);  // y = top
    // Four bytes hold rows 0 and 1, that is y = 3 and y = 2. The array still has 8 zero bytes, so
    // a read past masksize would show up as 100.
    e.desc.masksize = 4;
    EXPECT_EQ(api_.PointInProi(&e, 3, 0), 0); // row 3 lies beyond the mask
    EXPECT_EQ(api_.PointInProi(&e, 3, 3), 100);
    e.mask = nullptr;
    EXPECT_EQ(api_.PointInProi(&e, 3, 3), 0);
    EXPECT_EQ(api_.PointInProi(nullptr, 3, 3), 0);
}

} // namespace
