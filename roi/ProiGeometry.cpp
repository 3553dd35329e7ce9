#include "ProiGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool IsRound(int shape) { return shape == ProiCircle || shape == ProiAnnulus || shape == ProiPie; }

// Extremes of a ROI before clipping, in 64 bits so that centre ± radius cannot overflow.
struct Extremes {
    int64_t minx, maxx, miny, maxy;
    void Add(int64_t x, int64_t y)
    {
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    }
    static Extremes Of(int64_t x, int64_t y) { return {x, x, y, y}; }
    static Extremes Circle(int64_t cx, int64_t cy, int64_t r) { return {cx - r, cx + r, cy - r, cy + r}; }
};

// Direction of a vector from the centre, as a position around the circle counterclockwise
// (mathematical orientation, y up): 0 +x, 1 quadrant 1, 2 +y, 3 quadrant 2, 4 -x, 5 quadrant 3,
// 6 -y, 7 quadrant 4; -1 for the zero vector.
int Direction(int64_t dx, int64_t dy)
{
    if (dx == 0 && dy == 0) return -1;
    if (dy == 0) return dx > 0 ? 0 : 4;
    if (dx == 0) return dy > 0 ? 2 : 6;
    if (dy > 0) return dx > 0 ? 1 : 3;
    return dx < 0 ? 5 : 7;
}

double RaisedAngle(int64_t dx, int64_t dy)
{
    double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
    if (a < 0) a += 6.28318530718;
    return a;
}

// The pie is drawn counterclockwise from the start direction to the end direction, out to the
// start point's radius. Its box is the box of the three points, extended to the circle's extreme
// in every axis direction that the arc reaches; an arc that goes all the way round (end direction
// not beyond the start within one quadrant, or the same direction) gets the circle's box.
// The end point only gives a direction: where it lies nearer the centre than the radius, the
// end of the arc lies beyond it, and the box takes that end of the arc as well.
Extremes PieExtremes(ProiPoint c, ProiPoint s, ProiPoint e)
{
    const int64_t cx = c.x, cy = int64_t{c.y} - 1;
    const int64_t sx = s.x, sy = int64_t{s.y} - 1;
    const int64_t ex = e.x, ey = int64_t{e.y} - 1;
    const int64_t r = ProiRadius({c.x, c.y}, {s.x, s.y});
    Extremes box = Extremes::Of(cx, cy);
    box.Add(sx, sy);
    box.Add(ex, ey);
    const double el = std::hypot(static_cast<double>(ex - cx), static_cast<double>(ey - cy));
    if (el > 0 && el < static_cast<double>(r))
        box.Add(cx + std::llround(static_cast<double>(r) * static_cast<double>(ex - cx) / el),
                cy + std::llround(static_cast<double>(r) * static_cast<double>(ey - cy) / el));

    const int from = Direction(sx - cx, sy - cy);
    const int to = Direction(ex - cx, ey - cy);
    bool fullCircle = from < 0 || to < 0 || from == to;
    if (from == to && from % 2 == 1) // the same quadrant: the arc stays in it when it turns forward
        fullCircle = !(RaisedAngle(ex - cx, ey - cy) > RaisedAngle(sx - cx, sy - cy));
    if (fullCircle) return Extremes::Circle(cx, cy, r);

    // Walk counterclockwise from the start direction to the end direction, both included, and
    // take the circle's extreme at every axis direction met.
    for (int p = from;; p = (p + 1) % 8) {
        switch (p) {
        case 0: box.maxx = std::max(box.maxx, cx + r); break;
        case 2: box.maxy = std::max(box.maxy, cy + r); break;
        case 4: box.minx = std::min(box.minx, cx - r); break;
        case 6: box.miny = std::min(box.miny, cy - r); break;
        default: break;
        }
        if (p == to) break;
    }
    return box;
}

int32_t ToInt32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

} // namespace

int64_t ProiRadius(ProiPoint centre, ProiPoint rim)
{
    const double dx = static_cast<double>(rim.x) - centre.x;
    const double dy = static_cast<double>(rim.y) - centre.y;
    return static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
}

bool ProiGeometryValid(int shape, int segments, std::span<const int32_t> counts,
                       std::span<const ProiPoint> points)
{
    switch (shape) {
    case ProiCircle: return points.size() >= 2;
    case ProiAnnulus:
    case ProiPie: return points.size() >= 3;
    default: break;
    }
    if (segments < 1 || counts.size() < static_cast<size_t>(segments)) return false;
    uint64_t total = 0;
    for (int i = 0; i < segments; ++i) {
        if (counts[i] < 2) return false; // GDI draws no polygon of fewer points
        total += static_cast<uint64_t>(counts[i]);
    }
    return total <= points.size();
}

int ProiKindOf(int shape, int segments, std::span<const int32_t> counts, std::span<const ProiPoint> points)
{
    if (segments > 1 || IsRound(shape) || counts.empty()) return ProiKindMask;
    const auto at = [&](size_t i) { return i < points.size() ? points[i] : ProiPoint{0, 0}; };
    const ProiPoint p0 = at(0), p1 = at(1), p2 = at(2), p3 = at(3);
    switch (counts[0]) {
    case 2: // one point and its closing copy
        return ProiKindRect;
    case 3: // a line
        return p0.x == p1.x || p0.y == p1.y ? ProiKindRect : ProiKindMask;
    case 5: // four corners, travelled either way round
        if ((p0.x == p1.x && p2.x == p3.x && p0.y == p3.y && p1.y == p2.y) ||
            (p0.x == p3.x && p1.x == p2.x && p0.y == p1.y && p2.y == p3.y))
            return ProiKindRect;
        return ProiKindMask;
    default: return ProiKindMask;
    }
}

ProiRect ProiBoundsOf(int shape, std::span<const ProiPoint> points, const ProiRect& limits)
{
    Extremes box{0, 0, 0, 0};
    switch (shape) {
    case ProiCircle:
    case ProiAnnulus: {
        const ProiPoint c = points[0];
        int64_t r = ProiRadius(c, points[1]);
        if (shape == ProiAnnulus) r = std::max(r, ProiRadius(c, points[2]));
        box = Extremes::Circle(c.x, int64_t{c.y} - 1, r);
        break;
    }
    case ProiPie: box = PieExtremes(points[0], points[1], points[2]); break;
    default:
        // The true extremes of the points, also beyond 0x7fff.
        box = Extremes::Of(points.empty() ? 0 : points[0].x, points.empty() ? 0 : points[0].y);
        for (const ProiPoint& p : points) box.Add(p.x, p.y);
        break;
    }
    if (box.minx < 0) box.minx = limits.left;
    if (box.miny < 0) box.miny = limits.bottom;
    if (box.maxx > limits.right) box.maxx = limits.right;
    if (box.maxy > limits.top) box.maxy = limits.top;
    return ProiRect{ToInt32(box.minx), ToInt32(box.maxy + 1), ToInt32(box.maxx + 1), ToInt32(box.miny)};
}

ProiPoint ProiToBitmap(int shape, const ProiRect& bounds, ProiPoint p)
{
    // Polygons put point row y in bitmap row top - y - 1; the round shapes take y - 1 for y,
    // which lands in the same formula as top - y.
    const int64_t y = IsRound(shape) ? int64_t{bounds.top} - p.y : int64_t{bounds.top} - p.y - 1;
    return ProiPoint{ToInt32(int64_t{p.x} - bounds.left), ToInt32(y)};
}

bool ProiDescFitsViews(const ProiDesc& d, uint64_t maskView, uint64_t pointsView, uint64_t countsView)
{
    if (d.points < 0 || d.segments < 0) return false;
    if (d.masksize > maskView || d.pointssize > pointsView || d.countssize > countsView) return false;
    if (d.masksize != 0 && ProiMaskBytes(d.bounds) > d.masksize) return false;
    if (uint64_t{8} * static_cast<uint64_t>(d.points) > d.pointssize) return false;
    // Round shapes carry one counts word that nothing reads; polygons need one per polygon.
    if (!IsRound(d.shape) && uint64_t{4} * static_cast<uint64_t>(d.segments) > d.countssize) return false;
    return true;
}
