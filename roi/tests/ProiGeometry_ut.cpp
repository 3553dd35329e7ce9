#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "ProiGeometry.h"

namespace {

constexpr ProiRect kLarge{0, 1023, 1023, 0};

struct KindCase {
    const char* what;
    int shape;
    std::vector<int32_t> counts;
    std::vector<ProiPoint> points;
    int kind;
    ProiRect bounds;
};

// Bounds are (left, top, right, bottom): top = largest y + 1, right = largest x + 1.
TEST(ProiGeometry, KindAndBoundsOfEachShape)
{
    const KindCase cases[] = {
        {"circle: radius 5 round (10, 9)", ProiCircle, {2}, {{10, 10}, {13, 14}}, ProiKindMask, {5, 15, 16, 4}},
        {"triangle", ProiPolygon, {4}, {{0, 0}, {10, 0}, {0, 10}, {0, 0}}, ProiKindMask, {0, 11, 11, 0}},
        {"rectangle, up first", ProiPolygon, {5}, {{2, 2}, {2, 8}, {9, 8}, {9, 2}, {2, 2}}, ProiKindRect, {2, 9, 10, 2}},
        {"rectangle, right first", ProiPolygon, {5}, {{2, 2}, {9, 2}, {9, 8}, {2, 8}, {2, 2}}, ProiKindRect, {2, 9, 10, 2}},
        {"point", ProiPolygon, {2}, {{7, 3}, {7, 3}}, ProiKindRect, {7, 4, 8, 3}},
        {"horizontal line", ProiPolygon, {3}, {{1, 4}, {6, 4}, {1, 4}}, ProiKindRect, {1, 5, 7, 4}},
        {"slanted line", ProiPolygon, {3}, {{1, 4}, {6, 5}, {1, 4}}, ProiKindMask, {1, 6, 7, 4}},
        {"two rectangles", ProiPolygon, {5, 5},
         {{2, 2}, {2, 8}, {9, 8}, {9, 2}, {2, 2}, {20, 2}, {20, 8}, {29, 8}, {29, 2}, {20, 2}}, ProiKindMask,
         {2, 9, 30, 2}},
        {"annulus takes the larger radius", ProiAnnulus, {3}, {{50, 50}, {53, 50}, {50, 58}}, ProiKindMask,
         {42, 58, 59, 41}},
        {"polygon left of the spectrum starts at the limits' left", ProiPolygon, {4},
         {{-3, 5}, {8, 5}, {8, 9}, {-3, 5}}, ProiKindMask, {0, 10, 9, 5}},
        {"polygon beyond the limits' right and top", ProiPolygon, {4},
         {{1000, 1000}, {1100, 1000}, {1000, 1100}, {1000, 1000}}, ProiKindMask, {1000, 1024, 1024, 1000}},
        {"circle below 0 starts at the limits' bottom", ProiCircle, {2}, {{5, 3}, {5, 8}}, ProiKindMask,
         {0, 8, 11, 0}},
        // Pies round (50, 51), drawn round (50, 50).
        {"pie within quadrant 1, end at a larger angle: the box of its points", ProiPie, {3},
         {{50, 51}, {60, 53}, {60, 59}}, ProiKindMask, {50, 59, 61, 50}},
        {"pie within quadrant 1, end at a smaller angle: the long way, the circle's box", ProiPie, {3},
         {{50, 51}, {60, 59}, {60, 53}}, ProiKindMask, {38, 63, 63, 38}},
        {"pie within quadrant 3, end at a larger angle", ProiPie, {3}, {{50, 51}, {40, 49}, {48, 41}}, ProiKindMask,
         {40, 51, 51, 40}},
        {"pie within quadrant 4, end at a larger angle", ProiPie, {3}, {{50, 51}, {52, 41}, {60, 49}}, ProiKindMask,
         {50, 51, 61, 40}},
        // The end point only gives the direction: nearer than the radius (20), the arc ends
        // at (59, 68), beyond the box of the three points.
        {"pie whose end point lies inside the circle", ProiPie, {3}, {{50, 51}, {70, 53}, {52, 55}}, ProiKindMask,
         {50, 69, 71, 50}},
        {"coordinates beyond 0x7fff keep their own extremes", ProiPolygon, {4},
         {{40000, 40000}, {40010, 40000}, {40000, 40010}, {40000, 40000}}, ProiKindMask, {40000, 40011, 40011, 40000}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ProiRect limits = c.points[0].x >= 40000 ? ProiRect{0, 65535, 65535, 0} : kLarge;
        ASSERT_TRUE(ProiGeometryValid(c.shape, static_cast<int>(c.counts.size()), c.counts, c.points));
        EXPECT_EQ(ProiKindOf(c.shape, static_cast<int>(c.counts.size()), c.counts, c.points), c.kind);
        const ProiRect b = ProiBoundsOf(c.shape, c.points, limits);
        EXPECT_EQ(b.left, c.bounds.left);
        EXPECT_EQ(b.top, c.bounds.top);
        EXPECT_EQ(b.right, c.bounds.right);
        EXPECT_EQ(b.bottom, c.bounds.bottom);
    }
}

TEST(ProiGeometry, MaskRowsArePaddedTo16Bits)
{
    EXPECT_EQ(ProiMaskStride(11), 2);
    EXPECT_EQ(ProiMaskStride(16), 2);
    EXPECT_EQ(ProiMaskStride(17), 4);
    EXPECT_EQ(ProiMaskStride(32), 4); // a width that is a multiple of 16: width / 8 bytes
    EXPECT_EQ(ProiMaskBytes(ProiRect{5, 15, 16, 4}), 22u); // the 11 x 11 circle
    EXPECT_EQ(ProiMaskBytes(ProiRect{5, 4, 5, 4}), 0u);
    EXPECT_EQ(ProiMaskBytes(ProiRect{0, 10, -2, 0}), 0u); // a ROI clipped away entirely
}

TEST(ProiGeometry, RoundShapesNeedTheirPointsAndPolygonsConsistentCounts)
{
    const std::vector<ProiPoint> three = {{1, 1}, {5, 1}, {1, 5}};
    const std::vector<int32_t> one = {3};
    EXPECT_TRUE(ProiGeometryValid(ProiCircle, 1, one, std::span(three).first(2)));
    EXPECT_FALSE(ProiGeometryValid(ProiCircle, 1, one, std::span(three).first(1)));
    EXPECT_FALSE(ProiGeometryValid(ProiAnnulus, 1, one, std::span(three).first(2)));
    EXPECT_FALSE(ProiGeometryValid(ProiPie, 1, one, std::span(three).first(2)));
    EXPECT_TRUE(ProiGeometryValid(ProiPie, 1, one, three));
    EXPECT_TRUE(ProiGeometryValid(ProiPolygon, 1, one, three));
    const std::vector<int32_t> tooMany = {4}, tooFew = {1}, twoPolys = {2, 2};
    EXPECT_FALSE(ProiGeometryValid(ProiPolygon, 1, tooMany, three)); // would read past the points
    EXPECT_FALSE(ProiGeometryValid(ProiPolygon, 1, tooFew, three));
    EXPECT_FALSE(ProiGeometryValid(ProiPolygon, 2, one, three)); // fewer counts than polygons
    EXPECT_FALSE(ProiGeometryValid(ProiPolygon, 2, twoPolys, three));
    EXPECT_FALSE(ProiGeometryValid(ProiPolygon, 0, one, three));
    EXPECT_EQ(ProiRadius({0, 0}, {3, 4}), 5);
    EXPECT_EQ(ProiRadius({0, 0}, {1, 1}), 1); // truncated
}

// A pie centred at (50, 51), drawn round (50, 50), from a start point 15, 15 away from the
// centre (radius 21.2, truncated 21) to an end point 10, 10 away.
TEST(ProiGeometry, PieBoxExtendsToEveryAxisItsArcCrosses)
{
    // Extremes added for start quadrant -> end quadrant, in the order top, left, bottom, right.
    struct Row {
        int from, to;
        bool top, left, bottom, right;
    };
    const Row rows[] = {
        {1, 2, 1, 0, 0, 0}, {1, 3, 1, 1, 0, 0}, {1, 4, 1, 1, 1, 0}, {2, 3, 0, 1, 0, 0},
        {2, 4, 0, 1, 1, 0}, {2, 1, 0, 1, 1, 1}, {3, 4, 0, 0, 1, 0}, {3, 1, 0, 0, 1, 1},
        {3, 2, 1, 0, 1, 1}, {4, 1, 0, 0, 0, 1}, {4, 2, 1, 0, 0, 1}, {4, 3, 1, 1, 0, 1},
    };
    const int sx[5] = {0, 1, -1, -1, 1}, sy[5] = {0, 1, 1, -1, -1};
    const ProiPoint c{50, 51};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to);
        const ProiPoint s{c.x + 15 * sx[row.from], c.y + 15 * sy[row.from]};
        const ProiPoint e{c.x + 10 * sx[row.to], c.y + 10 * sy[row.to]};
        const ProiRect b = ProiBoundsOf(ProiPie, std::vector<ProiPoint>{c, s, e}, kLarge);
        const int r = 21;
        EXPECT_EQ(b.top == 50 + r + 1, row.top);
        EXPECT_EQ(b.left == 50 - r, row.left);
        EXPECT_EQ(b.bottom == 50 - r, row.bottom);
        EXPECT_EQ(b.right == 50 + r + 1, row.right);
    }
}

// Start or end exactly on an axis through the centre: the box must hold every cell of the pie.
TEST(ProiGeometry, PieWithAxisPointsContainsItsWholeArc)
{
    const ProiPoint c{100, 101}; // drawn round (100, 100)
    const ProiPoint onAxis[] = {{130, 101}, {100, 131}, {70, 101}, {100, 71}};
    const ProiPoint offAxis[] = {{120, 121}, {80, 121}, {80, 81}, {120, 81}};
    std::vector<std::pair<ProiPoint, ProiPoint>> pies;
    for (const ProiPoint& a : onAxis) {
        for (const ProiPoint& b : onAxis) pies.push_back({a, b});
        for (const ProiPoint& b : offAxis) {
            pies.push_back({a, b});
            pies.push_back({b, a});
        }
    }
    for (const auto& [s, e] : pies) {
        SCOPED_TRACE(testing::Message() << "start " << s.x << "," << s.y << " end " << e.x << "," << e.y);
        const ProiRect b = ProiBoundsOf(ProiPie, std::vector<ProiPoint>{c, s, e}, kLarge);
        const double r = static_cast<double>(ProiRadius(c, s));
        const double a0 = std::atan2(s.y - c.y, s.x - c.x);
        double sweep = std::atan2(e.y - c.y, e.x - c.x) - a0;
        while (sweep <= 1e-12) sweep += 2 * std::numbers::pi;
        for (int k = 0; k <= 720; ++k) {
            const double a = a0 + sweep * k / 720.0;
            const double x = 100 + r * std::cos(a), y = 100 + r * std::sin(a);
            ASSERT_GE(x, b.left - 0.5);
            ASSERT_LE(x, b.right - 0.5);
            ASSERT_GE(y, b.bottom - 0.5);
            ASSERT_LE(y, b.top - 0.5);
        }
    }
}

TEST(ProiGeometry, RoundShapesLieOneRowBelowTheirPointsInTheBitmap)
{
    const ProiRect bounds{5, 15, 16, 4};
    // Circle centre (10, 10) is drawn in spectrum row 9, bitmap row top - 1 - 9 = 5.
    EXPECT_EQ(ProiToBitmap(ProiCircle, bounds, {10, 10}).y, 5);
    EXPECT_EQ(ProiToBitmap(ProiCircle, bounds, {10, 10}).x, 5);
    // A polygon point (10, 9) lands in the same bitmap row.
    EXPECT_EQ(ProiToBitmap(ProiPolygon, bounds, {10, 9}).y, 5);
}

TEST(ProiGeometry, PointTestReadsOneBitInsideTheBoundsOnly)
{
    // A 20 x 3 mask: rows of 4 bytes; row 0 is y = 12, row 2 is y = 10.
    ProiDesc d{};
    d.id = 345;
    d.bounds = ProiRect{100, 13, 120, 10};
    uint8_t mask[12];
    std::fill(std::begin(mask), std::end(mask), 0xff);
    mask[0] = 0x7f;         // (100, 12) inside: row 0, column 0
    mask[2 * 4 + 2] = 0xef; // (119, 10) inside: row 2, column 19 = byte 2, bit 0x80 >> 3
    d.masksize = sizeof mask;
    EXPECT_EQ(ProiTestPoint(d, mask, 100, 12), 345);
    EXPECT_EQ(ProiTestPoint(d, mask, 101, 12), 0);
    EXPECT_EQ(ProiTestPoint(d, mask, 119, 10), 345);
    EXPECT_EQ(ProiTestPoint(d, mask, 120, 10), 0); // x = right
    EXPECT_EQ(ProiTestPoint(d, mask, 100, 13), 0); // y = top
    EXPECT_EQ(ProiTestPoint(d, mask, 100, 9), 0);
    EXPECT_EQ(ProiTestPoint(d, mask, 99, 12), 0);
    EXPECT_EQ(ProiTestPoint(d, nullptr, 100, 12), 0); // a section that could not be mapped
    d.masksize = 8;                                   // a mask shorter than its bounds need
    EXPECT_EQ(ProiTestPoint(d, mask, 119, 10), 0);
    EXPECT_EQ(ProiTestPoint(d, mask, 100, 12), 345);
    d.id = kProiFreeId;
    EXPECT_EQ(ProiTestPoint(d, mask, 100, 12), 0);
}

TEST(ProiGeometry, DescriptorMustFitTheMappedViews)
{
    ProiDesc d{};
    d.id = 100;
    d.shape = ProiPolygon;
    d.segments = 2;
    d.points = 10;
    d.bounds = ProiRect{0, 100, 100, 0}; // stride 14, 1400 bytes
    d.masksize = 1400;
    d.pointssize = 80;
    d.countssize = 8;
    EXPECT_TRUE(ProiDescFitsViews(d, 4096, 4096, 4096));
    EXPECT_FALSE(ProiDescFitsViews(d, 1000, 4096, 4096)); // recorded size beyond the view
    ProiDesc e = d;
    e.bounds.top = 1000; // bounds x stride beyond the mask
    EXPECT_FALSE(ProiDescFitsViews(e, 1u << 20, 4096, 4096));
    e = d;
    e.points = 11;
    EXPECT_FALSE(ProiDescFitsViews(e, 4096, 4096, 4096));
    e = d;
    e.segments = 3;
    EXPECT_FALSE(ProiDescFitsViews(e, 4096, 4096, 4096));
    e = d;
    e.points = -1;
    EXPECT_FALSE(ProiDescFitsViews(e, 4096, 4096, 4096));
    e = d;
    e.masksize = 0; // no mask at all: allowed, the point test answers 0
    EXPECT_TRUE(ProiDescFitsViews(e, 0, 4096, 4096));
}

} // namespace
