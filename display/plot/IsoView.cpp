/*
 * Turns a two-parameter spectrum into a stack of slanted curves, as arithmetic without any
 * drawing. IsoGeometryOf comes first, since its result feeds the offset, row, cell, value and
 * point functions. For a curve l, IsoLineRows and IsoCell choose the map cells, IsoCurveValues
 * reduces them to one count per base position, and IsoCurvePoints turns these into an outline
 * through IsoHeight. The points are relative to the curve's own origin, which IsoLineOffset gives
 * separately. The only display state written is the tilt.
 */
#include "IsoView.h"

#include <algorithm>
#include <cmath>

#include "Geometry.h"
#include "PlotMath.h"
#include "ViewRules.h"

namespace {

constexpr double kDegree = 0.0174532925;

int32_t BaseWidth(int32_t W, double D, double tilt)
{
    // A tilt of 0 has tangent 0 and would divide by zero, so the whole width is kept. Otherwise
    // the depth takes D / tan(tilt) off the width: W = 600, D = 200 and 45 degrees leave about
    // 400.
    const double t = std::tan(tilt * kDegree);
    return W - (t != 0 ? ToInt(D / t) : 0);
}

} // namespace

IsoGeometry IsoGeometryOf(DisplayRecord& d)
{
    IsoGeometry g{};
    g.W = d.full.xPixels;
    g.H = d.full.yPixels;
    const double a = d.iso.heightFraction;
    g.hH = ToInt(g.H * a);
    g.D = (1 - a) * g.H;
    g.dp = ToInt(g.D);
    g.bw = BaseWidth(g.W, g.D, d.iso.tilt);
    // The tilt stays below 90 degrees, where the base is the whole width.
    while (g.bw < 0 && d.iso.tilt < 89) {
        // With W = 300 and D = 200, 30 degrees gives about -46, so the tilt goes to 35 and the
        // base to about 14. The next call then starts at 35.
        d.iso.tilt = std::min(d.iso.tilt + 5, 89.0);
        g.bw = BaseWidth(g.W, g.D, d.iso.tilt);
    }
    // Even 89 degrees can leave a negative base on a very narrow plot; 0 then yields curves
    // without values or points.
    g.bw = std::max(g.bw, 0);
    g.precession = ToInt(SnapPrecession(d.iso.precession));
    const bool turned = g.precession == 90 || g.precession == 270;
    g.baseFirst = turned ? d.view.yFirst : d.view.xFirst;
    g.baseCount = std::max(turned ? d.view.yCount : d.view.xCount, 0);
    g.depthFirst = turned ? d.view.xFirst : d.view.yFirst;
    g.depthCount = std::max(turned ? d.view.xCount : d.view.yCount, 0);
    g.lines = std::max(std::min(g.dp, g.depthCount), 0);
    g.perPixel = g.bw < g.baseCount;
    g.values = g.perPixel ? g.bw : g.baseCount;
    return g;
}

void IsoLineOffset(const IsoGeometry& g, int32_t l, int32_t* dx, int32_t* dy)
{
    // 64 bits keep the products with l from overflowing. If dp is below the row count, each curve
    // rises one pixel and the last reaches dx = side. Otherwise 10 rows in dp = 100 with side = 50
    // put curve 9 at dy = 90, dx = 45.
    const int64_t side = static_cast<int64_t>(g.W) - g.bw;
    if (g.dp < g.depthCount) {
        *dy = l;
        // One pixel of depth holds a single curve, at the front.
        *dx = g.dp > 1 ? static_cast<int32_t>(side * l / (g.dp - 1)) : 0;
    } else {
        *dy = g.depthCount > 0 ? static_cast<int32_t>(static_cast<int64_t>(g.dp) * l / g.depthCount) : 0;
        *dx = g.depthCount > 0 ? static_cast<int32_t>(side * l / g.depthCount) : 0;
    }
}

void IsoLineRows(const IsoGeometry& g, int32_t l, int32_t* first, int32_t* end)
{
    // Rows are shared out without gaps or overlap: 7 rows over dp = 3 give the ranges 0..1, 2..3
    // and 4..6.
    if (g.dp < g.depthCount && g.dp > 0) {
        const int64_t n = g.depthCount;
        *first = g.depthFirst + static_cast<int32_t>(l * n / g.dp);
        *end = std::max(g.depthFirst + static_cast<int32_t>((l + 1) * n / g.dp), *first + 1);
    } else {
        *first = g.depthFirst + l;
        *end = *first + 1;
    }
}

void IsoCell(const IsoGeometry& g, int32_t i, int32_t r, int32_t* x, int32_t* y)
{
    const int32_t reversed = g.baseFirst + g.baseCount - 1 - i, forward = g.baseFirst + i;
    // Reflects r within the visible depth range: with first 10 and count 5, row 10 becomes 14 and
    // row 14 becomes 10.
    const int32_t mirrored = 2 * g.depthFirst + g.depthCount - r - 1;
    switch (g.precession) {
    case 90:
        *x = r;
        *y = reversed;
        break;
    case 180:
        *x = reversed;
        *y = mirrored;
        break;
    case 270:
        *x = mirrored;
        *y = forward;
        break;
    default:
        *x = forward;
        *y = r;
        break;
    }
}

std::vector<IsoValue> IsoCurveValues(const DisplayRecord& d, const IsoGeometry& g, int32_t l)
{
    std::vector<IsoValue> values(static_cast<size_t>(std::max(g.values, 0)));
    int32_t r0 = 0, r1 = 0;
    IsoLineRows(g, l, &r0, &r1);
    auto count = [&](int32_t i, int32_t r) -> uint32_t {
        int32_t x = 0, y = 0;
        IsoCell(g, i, r, &x, &y);
        // Cells outside the map count as 0; without the test on x the flat index would land in a
        // neighbouring row.
        if (x < 0 || y < 0 || x >= d.full.xCount || y >= d.full.yCount) return 0;
        return RecordCount(d, static_cast<int64_t>(y) * d.full.xCount + x);
    };
    for (int32_t p = 0; p < g.values; ++p) {
        int32_t c0 = p, c1 = p;
        if (g.perPixel && g.bw > 0) {
            const int64_t n = g.baseCount;
            // The range includes both ends and shares its first channel with the previous pixel:
            // 10 channels on 4 pixels give pixel 2 the channels 2..5.
            c0 = p == 0 ? 0 : static_cast<int32_t>((p - 1) * n / g.bw);
            c1 = p == 0 ? 0 : static_cast<int32_t>(p * n / g.bw);
            c1 = std::min(c1, g.baseCount - 1);
        }
        // Starting at 0 and comparing with >= means that a column of zeros reports the last
        // channel scanned, not c0.
        IsoValue best{0, c0};
        for (int32_t r = r0; r < r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                const uint32_t v = count(c, r);
                if (v >= best.count) best = IsoValue{v, c};
            }
        values[static_cast<size_t>(p)] = best;
    }
    return values;
}

int32_t IsoHeight(const DisplayRecord& d, int32_t hH, double c)
{
    const double L = d.view.lower;
    const double R = d.view.span > 0 ? d.view.span : 1;
    const double U1 = L + R;
    if (c < L) return hH - 1;
    if (c > U1) return 0;
    // y grows downwards: L = 0, R = 100 and hH = 200 put a count of 25 at 150.
    if (d.scale.scaletype == kScaleLinear) return ToInt(hH - (c - L) * hH / R);
    double offset = 0, factor = 0;
    LogAxisParams(&offset, &factor, L, U1, hH);
    return ToInt(offset - SafeLog10(c) * factor);
}

std::vector<IsoPoint> IsoCurvePoints(const DisplayRecord& d, const IsoGeometry& g, const std::vector<IsoValue>& values,
                                     bool histogram)
{
    std::vector<IsoPoint> points;
    const size_t n = values.size();
    if (n == 0) return points;
    auto xOf = [&](size_t i) -> int32_t {
        if (i >= n) return g.bw - 1;
        if (g.perPixel) return static_cast<int32_t>(i);
        return g.baseCount > 0 ? static_cast<int32_t>(static_cast<int64_t>(g.bw) * static_cast<int64_t>(i) / g.baseCount) : 0;
    };
    // The reserved sizes are exact: one base point, one or two points per value, and two closing
    // points.
    points.reserve(histogram ? 2 * n + 3 : n + 3);
    points.push_back({0, g.hH, 0});
    for (size_t i = 0; i < n; ++i) {
        const double c = values[i].count;
        const int32_t y = IsoHeight(d, g.hH, c);
        points.push_back({xOf(i), y, c});
        if (histogram) points.push_back({xOf(i + 1), y, c});
    }
    const IsoPoint& last = points.back();
    // Carries the last height to the right edge, because a stretched last channel starts left of
    // it: at 90 for 10 channels on 100 pixels.
    if (!histogram) points.push_back({g.bw - 1, last.y, last.count});
    points.push_back({g.bw - 1, g.hH, 0});
    if (histogram) points.push_back({0, g.hH, 0});
    return points;
}

int32_t IsoColorIndex(double c, int32_t colsctype, int32_t mapcol, double L, double U1, double F)
{
    // The lower bound itself gets no colour, so with L = 0 empty channels stay undrawn.
    if (c > U1 || c <= L) return 0;
    const int32_t N = std::max(mapcol - 1, 1), K = mapcol + 1;
    double index = 1;
    auto scaled = [&](double numerator, double denominator) {
        return denominator > 0 ? static_cast<double>(ToInt(numerator / denominator)) + 1 : static_cast<double>(N);
    };
    switch (colsctype) {
    case 1:
        // With mapcol = 16, K is 17: for F = 1700 a count of 500 gives 17 x 500 / 1700 = 5, plus 1
        // is colour 6.
        index = scaled(K * c, F);
        break;
    case 3:
        index = scaled((c - L) * K, U1 - L);
        break;
    case 0:
        index = c >= 1 ? scaled(SafeLog10(c) * N, SafeLog10(F)) : 1;
        break;
    default: {
        const double L1 = SafeLog10(std::max(L, 1.0));
        index = c >= 1 ? scaled((SafeLog10(c) - L1) * N, SafeLog10(U1) - L1) : 1;
        break;
    }
    }
    // The top of the scale can run past the map: in the same example c = F gives 18, which becomes
    // N = 15.
    if (index >= mapcol) index = N;
    return std::clamp(static_cast<int32_t>(index), 1, N);
}
