// The pixel geometry of shapes on a MAP whose cells are twice as wide as high (4 x 2 pixels): snapped points,
// circles in channel space and the end of a pie on its ellipse, straight up and down included.
#include <gtest/gtest.h>

#include <cmath>

#include "Geometry.h"
#include "PlotFixture.h"
#include "ShapeGeometry.h"

namespace {

class ShapeGeometryTest : public PlotFixture {
protected:
    // 100 x 50 cells in a plot of 400 x 100 pixels at (40, 20): a cell is 4 x 2 pixels.
    DisplayRecord& Map()
    {
        SetSpectrum(0, std::vector<uint32_t>(100 * 50));
        gServer.settings[0].xdim = 100;
        DisplayRecord& d = Record(1, 0, 400, 100, 40, 20);
        d.viewKind = ViewMap;
        d.rowLength = 100;
        d.full.xCount = 100;
        d.full.xLast = 99;
        d.full.yCount = 50;
        d.full.yLast = 49;
        d.view = d.full;
        return d;
    }
    static void Cell(const DisplayRecord& d, PixelPoint p, int32_t* x, int32_t* y)
    {
        double v = 0;
        PixelToChannel(d, p.x, p.y, x, y, &v);
    }
};

TEST_F(ShapeGeometryTest, SnappedPointsStayInTheirCellAndSnapOnce)
{
    DisplayRecord& d = Map();
    for (PixelPoint p : {PixelPoint{41, 22}, PixelPoint{100, 40}, PixelPoint{238, 68}, PixelPoint{40, 20}}) {
        const PixelPoint s = SnapToChannelCenter(d, p);
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Cell(d, p, &x0, &y0);
        Cell(d, s, &x1, &y1);
        EXPECT_EQ(x1, x0) << p.x << "," << p.y;
        EXPECT_EQ(y1, y0) << p.x << "," << p.y;
        const PixelPoint again = SnapToChannelCenter(d, s);
        EXPECT_EQ(again.x, s.x);
        EXPECT_EQ(again.y, s.y);
    }
}

TEST_F(ShapeGeometryTest, ACircleInChannelsIsAnEllipseOnTheScreen)
{
    DisplayRecord& d = Map();
    // Centre cell (50, 25), rim cell (53, 29): r = 5 channels.
    PixelPoint centre{}, rim{};
    ChannelToPixel(d, 50, 25, &centre.x, &centre.y, 0, 0);
    ChannelToPixel(d, 53, 29, &rim.x, &rim.y, 0, 0);
    const CircleBox box = ShapeCircleBox(d, centre, rim);
    EXPECT_EQ(box.radius, 5);
    EXPECT_NEAR(box.right - box.left, 2 * 4 * 5, 1);
    EXPECT_NEAR(box.bottom - box.top, 2 * 2 * 5, 1);
}

TEST_F(ShapeGeometryTest, ThePieEndLandsOnTheEllipseAlongItsRay)
{
    DisplayRecord& d = Map();
    PixelPoint p0{}, p1{};
    ChannelToPixel(d, 50, 25, &p0.x, &p0.y, 0, 0);
    ChannelToPixel(d, 60, 25, &p1.x, &p1.y, 0, 0); // r = 10 channels: 80 x 40 pixels
    const CircleBox box = ShapeCircleBox(d, p0, p1);
    const double a = (box.right - box.left) / 2.0, b = (box.bottom - box.top) / 2.0;
    ASSERT_GT(a, b);
    struct Case {
        int dx, dy;
    } cases[] = {{3, 1}, {-3, 1}, {2, -7}, {-1, -1}, {30, 0}, {-30, 0}, {1, 9}};
    for (const Case& k : cases) {
        const PixelPoint end = FitPieEndToCircle(d, p0, p1, {p0.x + k.dx, p0.y + k.dy});
        const double ex = end.x - p0.x, ey = end.y - p0.y;
        // On the ellipse, within the truncation to pixels.
        EXPECT_NEAR(std::hypot(ex / a, ey / b), 1.0, 0.12) << k.dx << "," << k.dy;
        // On the ray: the same direction from the centre.
        EXPECT_GE(ex * k.dx, 0) << k.dx << "," << k.dy;
        EXPECT_GE(ey * k.dy, 0) << k.dx << "," << k.dy;
        EXPECT_NEAR(std::atan2(ey, ex), std::atan2(k.dy, k.dx), 0.15) << k.dx << "," << k.dy;
    }
    // An end in the centre's pixel column: straight up or down to the ellipse, no division by 0.
    const PixelPoint up = FitPieEndToCircle(d, p0, p1, {p0.x, p0.y - 3});
    EXPECT_EQ(up.x, p0.x);
    EXPECT_EQ(up.y, p0.y - static_cast<int32_t>(b));
    const PixelPoint down = FitPieEndToCircle(d, p0, p1, {p0.x, p0.y + 40});
    EXPECT_EQ(down.x, p0.x);
    EXPECT_EQ(down.y, p0.y + static_cast<int32_t>(b));
    const PixelPoint same = FitPieEndToCircle(d, p0, p1, p0);
    EXPECT_EQ(same.x, p0.x);
    EXPECT_EQ(same.y, p0.y);
}

} // namespace
