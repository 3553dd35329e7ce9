// The MAP view's rules: the colour of a count by every scaling (with the scalings that have no
// positive extent), the contour levels, the scale raise, the resume row, the drawing steps and
// the contour tracing of single cells against segments worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "MapView.h"
#include "PlotFixture.h"

namespace {

TEST(MapColor, IndexOfEveryScaling)
{
    struct Case {
        int32_t colsctype, mapcol;
        double lower, upper, full, count;
        int32_t color;
    } const cases[] = {
        // linear full: c x N / F, the top of the scale takes the last colour
        {1, 16, 0, 1000, 1000, 1000, 15},
        {1, 16, 0, 1000, 1000, 999, 15},
        {1, 16, 0, 1000, 1000, 66, 1},
        {1, 16, 0, 1000, 1000, 67, 2},
        {1, 256, 0, 40e6, 40e6, 20e6, 128}, // 20e6 x 255 does not wrap in 32 bits
        // logarithmic full: log c / (log F / N)
        {0, 5, 0, 10000, 10000, 1, 1},
        {0, 5, 0, 10000, 10000, 10, 2},
        {0, 5, 0, 10000, 10000, 100, 3},
        {0, 5, 0, 10000, 10000, 10000, 4},
        // logarithmic adapted from max(L, 1); values above 3 act as 2
        {2, 5, 10, 1000, 5000, 10, 1},
        {2, 5, 10, 1000, 5000, 100, 3},
        {2, 5, 10, 1000, 5000, 999, 4},
        {2, 5, 10, 1000, 5000, 1000, 4},
        {7, 5, 10, 1000, 5000, 100, 3},
        {2, 5, -5, 1000, 5000, 1, 1},
        // linear adapted
        {3, 5, 100, 500, 900, 100, 1},
        {3, 5, 100, 500, 900, 200, 2},
        {3, 5, 100, 500, 900, 499, 4},
        {3, 5, 100, 500, 900, 500, 4},
        // no positive extent: every drawn count takes the last colour
        {0, 16, 0, 1, 1, 1, 15},
        {0, 16, 0, 0.5, 0.5, 0.5, 15},
        {1, 16, 0, 5, 0, 3, 15},
        {3, 16, 7, 7, 100, 7, 15},
        {2, 16, 0, 1, 100, 1, 15},
        // counts that are not drawn
        {1, 16, 0, 1000, 1000, 0, 0},
        {3, 16, 100, 500, 900, 99, 0},
        {1, 16, 0, 1000, 2000, 1001, 0},
    };
    for (const Case& c : cases) {
        const MapScale s{c.colsctype, c.mapcol, c.lower, c.upper, c.full};
        EXPECT_EQ(MapColorIndex(c.count, s), c.color)
            << "type " << c.colsctype << " L " << c.lower << " U " << c.upper << " F " << c.full << " c " << c.count;
    }
}

TEST(MapColor, ContourLevelsAndTheirColours)
{
    struct Case {
        int32_t colsctype, mapcol;
        double lower, upper, full;
        int32_t k;
        int64_t level;
    } const cases[] = {
        {1, 16, 0, 1000, 1000, 1, 62},
        {1, 16, 0, 1000, 1000, 16, 1000},
        {1, 256, 0, 20e6, 20e6, 256, 20000000}, // k x U beyond 32 bits
        {3, 4, 100, 500, 500, 1, 100},          // (U - L) / M, not offset by L
        {0, 4, 0, 10000, 10000, 2, 100},
        {2, 4, 2, 500, 500, 1, 2},              // L1 x exp((k - 1) ln(F / L1) / N)
        {2, 4, 2, 500, 500, 2, 12},
        {2, 4, 2, 500, 500, 3, 79},
        {5, 4, 10, 500, 5, 2, 7},               // F / L1 below 1: ln taken as -1
    };
    for (const Case& c : cases) {
        const MapScale s{c.colsctype, c.mapcol, c.lower, c.upper, c.full};
        EXPECT_EQ(ContourLevel(c.k, s), c.level) << "type " << c.colsctype << " k " << c.k;
    }
    // A level takes the colour of its value; above 3 the colour of the previous level.
    const MapScale linear{1, 16, 0, 1000, 1000};
    EXPECT_EQ(ContourLevelColor(16, linear), 15);
    EXPECT_EQ(ContourLevelColor(1, linear), 1);
    const MapScale other{5, 4, 2, 500, 500};
    EXPECT_EQ(ContourLevelColor(3, other), MapColorOf(12, other));
    EXPECT_NE(ContourLevelColor(3, other), MapColorOf(79, other));
}

class MapRules : public PlotFixture {};

TEST_F(MapRules, ScaleRaiseByTheScaling)
{
    SetSpectrum(0, std::vector<uint32_t>(100));
    struct Case {
        int32_t autoscale, colsctype;
        double newMax;
    } const cases[] = {
        {1, 1, 5500},  // AddLeadingUnit(4500)
        {1, 3, 5500},
        {1, 0, 10000}, // NextDecade(4500)
        {1, 2, 10000},
        {0, 1, 100},   // without autoscale nothing moves
    };
    for (const Case& c : cases) {
        DisplayRecord& d = Record(1, 0);
        d.viewKind = ViewMap;
        d.scale.autoscale = c.autoscale;
        d.scale.colsctype = c.colsctype;
        d.full.upper = d.view.upper = 100;
        MapRaise r = MapRaiseOf(d);
        r.Count(150);
        r.Count(4500);
        r.Count(3000); // below the maximum found so far
        ApplyMapRaise(d, r);
        EXPECT_EQ(d.view.upper, c.newMax) << c.colsctype;
        EXPECT_EQ(d.full.upper, c.newMax) << c.colsctype;
        EXPECT_EQ(d.fullRedraw, c.autoscale) << c.colsctype;
    }
}

TEST_F(MapRules, ResetMapStartByViewAndGraphType)
{
    SetSpectrum(0, std::vector<uint32_t>(64 * 32));
    struct Case {
        uint16_t view;
        int32_t graphType;
        int32_t nextRow;
    } const cases[] = {
        {ViewSingle, 0, 65535}, {ViewMap, MapBitmapDot, 31}, {ViewMap, MapVectorDot, 20},
        {ViewMap, MapBitmapContour, 0}, {ViewMap, MapVectorContour, 8}, {ViewIso, 0, 1234},
    };
    for (const Case& c : cases) {
        DisplayRecord& d = Record(1, 0);
        d.viewKind = c.view;
        d.mapView.graphType = c.graphType;
        d.full.xFirst = 0;
        d.full.xCount = 64;
        d.full.yCount = 32;
        d.full.yLast = 31;
        d.view.xFirst = 8;
        d.view.yLast = 20;
        d.nextRow = 1234;
        ResetMapStart(d);
        EXPECT_EQ(d.nextRow, c.nextRow) << c.view << " " << c.graphType;
    }
}

TEST_F(MapRules, BitmapDotSteps)
{
    SetSpectrum(0, std::vector<uint32_t>(16));
    DisplayRecord& d = Record(1, 0, 400, 300);
    d.full.xCount = d.view.xCount = 1024;
    d.full.yCount = d.view.yCount = 1024;
    d.mapView.width = d.mapView.height = 512;
    MapBitmapSteps s = BitmapDotSteps(d);
    EXPECT_EQ(s.sx, 2);
    EXPECT_EQ(s.sy, 2);
    EXPECT_EQ(s.mx, 2);  // 1024 / 400
    EXPECT_EQ(s.my, 3);  // 1024 / 300
    EXPECT_EQ(s.dx, 4);  // trunc(1024 x 3 / 800 + 0.6)
    EXPECT_EQ(s.dy, 4);  // 5, clamped
    // Few cells in a large plot, a plot of no height, a bitmap larger than the map.
    d.view.xCount = 10;
    d.full.yPixels = 0;
    d.mapView.width = 4096;
    s = BitmapDotSteps(d);
    EXPECT_EQ(s.sx, 1);
    EXPECT_EQ(s.mx, 1);
    EXPECT_EQ(s.dx, 1);
    EXPECT_EQ(s.my, 1);
    EXPECT_EQ(s.dy, 1);
}

TEST(ContourGeometry, FixedPointScales)
{
    ContourGeometry g = ContourGeometryOf(100, 50, 0, 9, 0, 4);
    EXPECT_EQ(g.SX, 40960);
    EXPECT_EQ(g.SY, 40960);
    EXPECT_EQ(g.rowOrigin, 45); // half a cell up from the bottom
    EXPECT_EQ(g.stripWidth, 11);
    g = ContourGeometryOf(10, 1, 0, 2, 0, 8191);
    EXPECT_EQ(g.SX, 13653);     // 13653.3
    EXPECT_EQ(g.SY, 1);         // 0.5 rounds away from zero
    EXPECT_EQ(g.stripWidth, 4);
    g = ContourGeometryOf(5, 5, 0, 99, 0, 99);
    EXPECT_EQ(g.stripWidth, 2); // at least one pixel, plus one
}

// Records the tracing as "M x,y" and "L x,y".
class RecordingSink : public ContourSink {
public:
    std::string log;
    void MoveTo(int32_t x, int32_t y) override { log += " M" + std::to_string(x) + "," + std::to_string(y); }
    void LineTo(int32_t x, int32_t y) override { log += " L" + std::to_string(x) + "," + std::to_string(y); }
};

TEST(ContourTrace, CellsAgainstHandWorkedSegments)
{
    // Cells of 10 x 10 pixels with corner a at (0, 10).
    struct Case {
        int64_t a, b, cc, d, e, level;
        const char* segments;
    } const cases[] = {
        // A vertical step: bottom edge at 5, centre (on the level counts as above) twice, top at 5.
        {0, 10, 0, 10, 5, 5, " M5,10 L5,5 L5,5 L5,0"},
        // One high corner a: the corner is cut off through the left triangle, and the fixed order
        // visits its left edge again from the second step.
        {10, 0, 0, 0, 2, 5, " M5,10 L3,7 L0,5 M0,5 L3,7"},
        // A high right edge (b, d), level at a quarter: a line at x = 2.5 through the left and
        // top triangles (AE at a quarter of the half-diagonal, CE at three quarters).
        {0, 8, 0, 8, 4, 2, " M2,10 L2,8 L2,3 L2,0"},
        // Nothing crosses: all above, or all on the level.
        {9, 9, 9, 9, 9, 5, ""},
        {5, 5, 5, 5, 5, 5, ""},
    };
    for (const Case& c : cases) {
        const ContourCell cell{c.a, c.b, c.cc, c.d, c.e, 0, 10, 40960, 40960};
        RecordingSink sink;
        TraceContourCell(cell, c.level, sink);
        EXPECT_EQ(sink.log, c.segments) << c.a << " " << c.b << " " << c.cc << " " << c.d << " level " << c.level;
    }
}

} // namespace
