/*
 * Works out shapes in channel space and hands back pixels. ToChannel and CellCorner wrap the
 * display's two mappings: a pixel becomes a channel, the cell or radius is found there, and cell
 * corners bring it back to the screen. FitPieEndToCircle then stays in pixels, inside the box from
 * ShapeCircleBox. SetBandPixelSizes alone changes the record.
 */
#include "ShapeGeometry.h"

#include <algorithm>
#include <cmath>

#include "Geometry.h"
#include "Readouts.h"

namespace {

PixelPoint CellCorner(const DisplayRecord& d, int32_t x, int32_t y)
{
    PixelPoint p{0, 0};
    ChannelToPixel(d, x, y, &p.x, &p.y, 0.0, 0);
    return p;
}

void ToChannel(const DisplayRecord& d, PixelPoint p, int32_t* x, int32_t* y)
{
    double value = 0;
    *x = 0;
    *y = 0;
    PixelToChannel(d, p.x, p.y, x, y, &value);
}

} // namespace

PixelPoint CellCenter(const DisplayRecord& d, int32_t x, int32_t y)
{
    // The sums are taken in 64 bits so that two large pixels cannot overflow; corners at 10 and 15
    // give 12.
    const PixelPoint a = CellCorner(d, x, y), b = CellCorner(d, x + 1, y + 1);
    return {static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) / 2),
            static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) / 2)};
}

PixelPoint SnapToChannelCenter(const DisplayRecord& d, PixelPoint p)
{
    int32_t x = 0, y = 0;
    ToChannel(d, p, &x, &y);
    return CellCenter(d, x, y);
}

void SetBandPixelSizes(DisplayRecord& d, int32_t x, int32_t y)
{
    const AxisSpectra a = GetAxisSpectra(d);
    if (!a.xCalibrated && !a.yCalibrated) return;
    const CalibValues c = CalcCalibAndSlope(d, x, y);
    // Zero pixels count as one to avoid dividing by zero; 512 channels over 256 pixels at slope
    // 0.5 give 1.0.
    const auto perPixel = [](int32_t count, int32_t pixels) {
        return static_cast<double>(count) / (pixels != 0 ? pixels : 1);
    };
    if (a.xCalibrated) d.calPerPixelX = perPixel(d.view.xCount, d.full.xPixels) * c.slopeX;
    if (a.yCalibrated) d.calPerPixelY = perPixel(d.view.yCount, d.full.yPixels) * c.slopeY;
}

CircleBox ShapeCircleBox(const DisplayRecord& d, PixelPoint centre, PixelPoint rim)
{
    int32_t cx = 0, cy = 0, rx = 0, ry = 0;
    ToChannel(d, centre, &cx, &cy);
    ToChannel(d, rim, &rx, &ry);
    const double dx = static_cast<double>(rx) - cx, dy = static_cast<double>(ry) - cy;
    const int32_t r = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy));
    const PixelPoint low = CellCorner(d, cx - r, cy - r), high = CellCorner(d, cx + r, cy + r);
    // Rows grow upwards on the screen: the lower channel corner is the box's bottom.
    return {std::min(low.x, high.x), std::min(low.y, high.y), std::max(low.x, high.x), std::max(low.y, high.y), r};
}

PixelPoint FitPieEndToCircle(const DisplayRecord& d, PixelPoint p0, PixelPoint p1, PixelPoint p2)
{
    const CircleBox box = ShapeCircleBox(d, p0, p1);
    const double w = box.right - box.left, h = box.bottom - box.top;
    if (p2.x == p0.x) {
        // A vertical ray: the ellipse's point straight above or below the centre.
        if (p2.y == p0.y) return p2;
        const double half = h / 2;
        return {p0.x, static_cast<int32_t>(p0.y + (p2.y < p0.y ? -half : half))};
    }
    const double m = static_cast<double>(p2.y - p0.y) / (p2.x - p0.x);
    // Putting y = m * t into the ellipse's equation gives the horizontal offset t: with w 200, h
    // 100 and m 0.5 the ratio is 1 and t is 70.7, so a centre at (0, 0) gives (70, 35).
    const double ratio = h != 0 ? w / h * m : 0.0;
    double t = (w / 2) / std::sqrt(ratio * ratio + 1);
    // The root is positive, so an end left of the centre needs its sign turned.
    if (p2.x < p0.x) t = -t;
    return {static_cast<int32_t>(p0.x + t), static_cast<int32_t>(p0.y + t * m)};
}
