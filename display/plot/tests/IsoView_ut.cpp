// The isometric view's rules: the projection geometry with the tilt raise, line offsets and rows,
// the cells by precession, the values, heights and points of a curve, and the point colours.
#include <gtest/gtest.h>

#include "IsoView.h"
#include "PlotFixture.h"

namespace {

class IsoRules : public PlotFixture {
protected:
    // A 2-D display of `columns` x `rows` cells in a W x H plot.
    DisplayRecord& Iso(int columns, int rows, int W, int H, double height, double tilt, double precession)
    {
        DisplayRecord& d = Record(1, 0, W, H);
        d.viewKind = ViewIso;
        d.full.xCount = d.view.xCount = columns;
        d.full.xLast = d.view.xLast = columns - 1;
        d.full.yCount = d.view.yCount = rows;
        d.full.yLast = d.view.yLast = rows - 1;
        d.iso.heightFraction = height;
        d.iso.tilt = tilt;
        d.iso.precession = precession;
        return d;
    }
};

TEST_F(IsoRules, GeometryAndTheTiltRaise)
{
    SetSpectrum(0, std::vector<uint32_t>(64 * 32));
    struct Case {
        int W, H;
        double height, tilt, precession;
        int hH, dp, bw, baseCount, depthCount, lines, values;
        double tiltAfter;
    } const cases[] = {
        {400, 300, 0.6, 35, 0, 180, 120, 229, 64, 32, 32, 64, 35},
        {400, 300, 0.6, 35, 90, 180, 120, 229, 32, 64, 64, 32, 35},  // rows along the base
        {100, 300, 0.2, 35, 0, 60, 240, 13, 64, 32, 32, 13, 70},     // raised 35 -> 70 in steps of 5
        {400, 300, 0.99, 35, 0, 297, 3, 396, 64, 32, 3, 64, 35},      // almost no depth: 3 curves
    };
    for (const Case& c : cases) {
        DisplayRecord& d = Iso(64, 32, c.W, c.H, c.height, c.tilt, c.precession);
        const IsoGeometry g = IsoGeometryOf(d);
        EXPECT_EQ(g.hH, c.hH);
        EXPECT_EQ(g.dp, c.dp);
        EXPECT_EQ(g.bw, c.bw);
        EXPECT_EQ(g.baseCount, c.baseCount);
        EXPECT_EQ(g.depthCount, c.depthCount);
        EXPECT_EQ(g.lines, c.lines);
        EXPECT_EQ(g.values, c.values);
        EXPECT_EQ(d.iso.tilt, c.tiltAfter); // stored for the dialog
    }
}

TEST(IsoLines, OffsetsAndRows)
{
    IsoGeometry g{};
    g.W = 400;
    g.bw = 229;
    g.depthFirst = 0;
    g.depthCount = 32;
    struct Case {
        int dp, l, dx, dy, first, end;
    } const cases[] = {
        {3, 0, 0, 0, 0, 10},       // several rows per curve
        {3, 1, 85, 1, 10, 21},
        {3, 2, 171, 2, 21, 32},
        {1, 0, 0, 0, 0, 32},       // one pixel of depth: one curve at the front
        {120, 16, 85, 60, 16, 17}, // one row per curve
        {120, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        g.dp = c.dp;
        int32_t dx = -1, dy = -1, first = -1, end = -1;
        IsoLineOffset(g, c.l, &dx, &dy);
        IsoLineRows(g, c.l, &first, &end);
        EXPECT_EQ(dx, c.dx) << c.dp << " " << c.l;
        EXPECT_EQ(dy, c.dy) << c.dp << " " << c.l;
        EXPECT_EQ(first, c.first) << c.dp << " " << c.l;
        EXPECT_EQ(end, c.end) << c.dp << " " << c.l;
    }
}

TEST(IsoLines, CellsByPrecession)
{
    // Base of 4 channels from 10, depth of 3 rows from 5: base index 0 on the front row 5.
    IsoGeometry g{};
    g.baseFirst = 10;
    g.baseCount = 4;
    g.depthFirst = 5;
    g.depthCount = 3;
    struct Case {
        int precession, i, r, x, y;
    } const cases[] = {
        {0, 0, 5, 10, 5},  {0, 3, 6, 13, 6},
        {90, 0, 5, 5, 13}, {90, 3, 6, 6, 10}, // columns, values in reverse
        {180, 0, 5, 13, 7}, {180, 3, 7, 10, 5}, // mirrored rows, reversed
        {270, 0, 5, 7, 10}, {270, 3, 7, 5, 13}, // mirrored columns, forward
    };
    for (const Case& c : cases) {
        g.precession = c.precession;
        int32_t x = -1, y = -1;
        IsoCell(g, c.i, c.r, &x, &y);
        EXPECT_EQ(x, c.x) << c.precession << " " << c.i << " " << c.r;
        EXPECT_EQ(y, c.y) << c.precession << " " << c.i << " " << c.r;
    }
}

TEST_F(IsoRules, CurveValuesTakeTheLargestCountOfTheirCells)
{
    // 8 channels x 2 rows; both rows fall on one curve (dp 1) and 8 channels on 3 base pixels.
    SetSpectrum(0, {1, 7, 2, 7, 0, 4, 9, 3,   //
                    5, 0, 7, 0, 8, 0, 0, 9});
    DisplayRecord& d = Iso(8, 2, 3, 10, 0.85, 89, 0);
    IsoGeometry g = IsoGeometryOf(d);
    ASSERT_EQ(g.dp, 1);
    ASSERT_EQ(g.bw, 3);
    ASSERT_TRUE(g.perPixel);
    const std::vector<IsoValue> v = IsoCurveValues(d, g, 0);
    ASSERT_EQ(v.size(), 3u);
    // pixel 0: channel 0; pixel 1: channels 0..2 (the later 7 wins); pixel 2: channels 2..5.
    EXPECT_EQ(v[0].count, 5u);
    EXPECT_EQ(v[0].channel, 0);
    EXPECT_EQ(v[1].count, 7u);
    EXPECT_EQ(v[1].channel, 2);
    EXPECT_EQ(v[2].count, 8u);
    EXPECT_EQ(v[2].channel, 4);
}

TEST_F(IsoRules, HeightsAndCurvePoints)
{
    SetSpectrum(0, std::vector<uint32_t>(16));
    DisplayRecord& d = Iso(4, 4, 400, 100, 0.5, 35, 0);
    d.view.lower = 10;
    d.view.span = 100; // U1 = 110
    d.view.upper = 109;
    EXPECT_EQ(IsoHeight(d, 50, 5), 49);   // below L: the bottom row
    EXPECT_EQ(IsoHeight(d, 50, 60), 25);
    EXPECT_EQ(IsoHeight(d, 50, 110), 0);
    EXPECT_EQ(IsoHeight(d, 50, 111), 0);  // above U1: the top
    d.view.span = 0;                      // no range: 1
    EXPECT_EQ(IsoHeight(d, 50, 11), 0);

    d.view.lower = 0;
    d.view.span = 100;
    IsoGeometry g{};
    g.hH = 50;
    g.bw = 9;
    g.baseCount = 3;
    const std::vector<IsoValue> values = {{20, 0}, {40, 1}, {100, 2}};
    std::string spline, histogram;
    for (const IsoPoint& p : IsoCurvePoints(d, g, values, false))
        spline += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    for (const IsoPoint& p : IsoCurvePoints(d, g, values, true))
        histogram += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    // x = bw i / count = 0, 3, 6 and bw - 1 after the last; y = 50 - c / 2.
    EXPECT_EQ(spline, " 0,50 0,40 3,30 6,0 8,0 8,50");
    EXPECT_EQ(histogram, " 0,50 0,40 3,40 3,30 6,30 6,0 8,0 8,50 0,50");
}

TEST(IsoColor, IndexOfEveryScaling)
{
    struct Case {
        int32_t colsctype, mapcol;
        double lower, upper1, full, count;
        int32_t color;
    } const cases[] = {
        {1, 16, 0, 1000, 1000, 1000, 15}, // at the top: the last colour
        {1, 16, 0, 1000, 1000, 100, 2},   // trunc(17 x 100 / 1000) + 1
        {3, 16, 0, 1000, 1000, 500, 9},   // trunc(500 x 17 / 1000) + 1
        {0, 5, 0, 10000, 10000, 100, 3},
        {0, 5, 0, 10000, 10000, 0.5, 1},  // below 1
        {2, 5, 10, 1000, 5000, 100, 3},
        {1, 16, 0, 1000, 0, 10, 15},      // no positive denominator: the last colour
        {0, 16, 0, 1, 1, 1, 15},
        {2, 16, 0, 1, 100, 1, 15},
        {1, 16, 0, 1000, 1000, 0, 0},     // not above L
        {1, 16, 0, 1000, 1000, 1001, 0},  // above U1
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsoColorIndex(c.count, c.colsctype, c.mapcol, c.lower, c.upper1, c.full), c.color)
            << c.colsctype << " " << c.count;
}

} // namespace
