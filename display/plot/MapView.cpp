/*
 * Computes what the map drawings need without touching a device: colours, contour levels, step
 * sizes and line points. A drawing copies the scale with MapScaleOf and MapRaiseOf, colours its
 * cells by that copy while passing high counts to MapRaise::Count, and calls ApplyMapRaise at the
 * end, so one drawing keeps one scale throughout. For contours, ContourGeometryOf gives the
 * fixed-point scales and TraceContourCell sends a cell's lines to a ContourSink.
 */
#include "MapView.h"

#include <algorithm>
#include <cmath>

#include "PlotMath.h"
#include "ViewRules.h"

namespace {

// The colour of an index x computed by a scaling: map colour trunc(x) + 1, within 1 .. N.
int32_t ColorOfIndex(double x, int32_t N)
{
    // Positive infinity takes the last colour; negative infinity and NaN, for which x > 0 is
    // false, take the first.
    if (!std::isfinite(x)) return x > 0 ? N : 1;
    return std::clamp<int64_t>(static_cast<int64_t>(ToInt(x)) + 1, 1, N);
}

// trunc(v) in 64 bits (a level of a large count times 256 exceeds 32 bits); 0 for NaN.
int64_t Trunc64(double v)
{
    if (!(v == v)) return 0;
    // The bounds lie inside the 64-bit range, because converting a larger double would be
    // undefined.
    return static_cast<int64_t>(std::clamp(std::trunc(v), -9.0e18, 9.0e18));
}

int32_t CountColors(const MapScale& s)
{
    // Leaves out the background; the minimum of 1 keeps the clamp in ColorOfIndex and the division
    // in ContourLevel valid.
    return std::max(s.mapcol - 1, 1);
}

} // namespace

MapScale MapScaleOf(const DisplayRecord& d, int32_t mapcol)
{
    return MapScale{d.scale.colsctype, mapcol, static_cast<double>(d.view.lower), d.view.upper, d.full.upper};
}

// Scales the count to an index that ColorOfIndex cuts to a colour. For colsctype 3 with L = 10, U
// = 90 and mapcol = 17, a count of 50 gives 40 * 16 / 80 = 8, so colour 9; a count equal to U
// gives 16 and is clamped to colour 16.
int32_t MapColorOf(double c, const MapScale& s)
{
    const int32_t N = CountColors(s);
    const double L = s.lower, U = s.upper, F = s.fullMax, L1 = std::max(L, 1.0);
    double numerator = 0, denominator = 0;
    switch (s.colsctype) {
    case 0:
        numerator = SafeLog10(c);
        denominator = SafeLog10(F);
        break;
    case 1:
        numerator = c;
        denominator = F;
        break;
    case 3:
        numerator = c - L;
        denominator = U - L;
        break;
    default: // 2, and every value above 3
        numerator = SafeLog10(c) - SafeLog10(L1);
        denominator = SafeLog10(U) - SafeLog10(L1);
        break;
    }
    // A scale without a positive extent (a full maximum of 1 or less, an upper value at the
    // lower one) puts every drawn count at the top.
    if (!(denominator > 0)) return N;
    return ColorOfIndex(numerator * N / denominator, N);
}

int32_t MapColorIndex(double count, const MapScale& s)
{
    if (count == 0 || count < s.lower || count > s.upper) return 0;
    return MapColorOf(count, s);
}

int64_t ContourLevel(int32_t k, const MapScale& s)
{
    const int32_t M = std::max(s.mapcol, 1), N = CountColors(s);
    const double L = s.lower, U = s.upper, F = s.fullMax, L1 = std::max(L, 1.0);
    switch (s.colsctype) {
    case 1:
        return Trunc64(k * U) / M;
    case 3:
        return Trunc64(k * (U - L)) / M;
    case 0:
        return Trunc64(std::pow(10.0, SafeLog10(F) * k / M));
    default: {
        // With F above L1 the levels grow by a constant factor from L1 at k = 1 to about F at k =
        // N + 1: for L1 = 1, F = 10000 and N = 4 the factor is 10.
        const double ratio = F / L1;
        const double ln = ratio < 1 ? -1.0 : std::log(ratio);
        return Trunc64(std::exp((k - 1) * ln / N) * L1);
    }
    }
}

int32_t ContourLevelColor(int32_t k, const MapScale& s)
{
    // Above 3 a line takes the colour of the level before it, so ContourLevel is also called with
    // k = 0.
    const int32_t level = s.colsctype > 3 ? k - 1 : k;
    return MapColorOf(static_cast<double>(ContourLevel(level, s)), s);
}

void MapRaise::Count(double c)
{
    if (!autoscale || c <= newVisible) return;
    newVisible = linear ? AddLeadingUnit(c) : NextDecade(c);
    newFull = std::max(newFull, newVisible);
    raised = true;
}

MapRaise MapRaiseOf(const DisplayRecord& d)
{
    MapRaise r;
    r.autoscale = d.scale.autoscale != 0;
    // Tests one bit of the scaling word, whereas MapColorOf and ContourLevel switch on the whole
    // value.
    r.linear = (d.scale.colsctype & ColorScaling::Linear) != 0;
    r.newFull = d.full.upper;
    r.newVisible = d.view.upper;
    return r;
}

void ApplyMapRaise(DisplayRecord& d, const MapRaise& r)
{
    if (!r.raised) return;
    // Cells already drawn were coloured by the old maximum, so the map has to be drawn again.
    d.fullRedraw = 1;
    RaiseScaleMax(d, r.newFull, r.newVisible);
}

void ResetMapStart(DisplayRecord& d)
{
    // Dot drawings run down from the last row, contour drawings up from the first column; bitmap
    // types cover the full region, vector types the view. Other view kinds leave nextRow as it
    // was.
    switch (d.viewKind) {
    case ViewSingle:
        d.nextRow = 65535;
        break;
    case ViewMap:
        switch (d.mapView.graphType) {
        case MapBitmapDot:
            d.nextRow = d.full.yCount - 1;
            break;
        case MapVectorDot:
            d.nextRow = d.view.yLast;
            break;
        case MapBitmapContour:
            d.nextRow = d.full.xFirst;
            break;
        case MapVectorContour:
            d.nextRow = d.view.xFirst;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

MapBitmapSteps BitmapDotSteps(const DisplayRecord& d)
{
    MapBitmapSteps s{};
    const int32_t W = d.full.xPixels, H = d.full.yPixels;
    s.sx = std::max(1, d.mapView.width > 0 ? d.full.xCount / d.mapView.width : 1);
    s.sy = std::max(1, d.mapView.height > 0 ? d.full.yCount / d.mapView.height : 1);
    s.mx = std::clamp(W > 0 ? d.view.xCount / W : 1, 1, 4);
    s.my = std::clamp(H > 0 ? d.view.yCount / H : 1, 1, 4);
    // With 800 visible cells on 400 pixels the merge factor is 2 and the dot size is 2400 / 800 +
    // 0.6 = 3.6, cut to 3.
    s.dx = std::clamp(W > 0 ? ToInt(d.view.xCount * 3.0 / (W * 2.0) + 0.6) : 1, 1, 4);
    s.dy = std::clamp(H > 0 ? ToInt(d.view.yCount * 3.0 / (H * 2.0) + 0.6) : 1, 1, 4);
    return s;
}

ContourGeometry ContourGeometryOf(int32_t W, int32_t H, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    ContourGeometry g{};
    const int64_t columns = std::max<int64_t>(static_cast<int64_t>(x1) - x0 + 1, 1);
    const int64_t rows = std::max<int64_t>(static_cast<int64_t>(y1) - y0 + 1, 1);
    // For W = 400 and 256 columns SX is 6400, or 1.5625 pixels per cell; the strip is then 1 + 1 =
    // 2 wide, which covers the fraction the integer division drops.
    g.SX = std::llround(static_cast<double>(W) * 4096.0 / static_cast<double>(columns));
    g.SY = std::llround(static_cast<double>(H) * 4096.0 / static_cast<double>(rows));
    g.rowOrigin = static_cast<int32_t>(H - (g.SY >> 13));
    g.stripWidth = static_cast<int32_t>(std::max<int64_t>(W / columns, 1) + 1);
    return g;
}

namespace {

// An offset of the fixed-point scales: rounded half away from zero, then shifted right by 12.
int32_t Offset(double v)
{
    return static_cast<int32_t>(std::llround(v) >> 12);
}

// Follows one level through a cell, joining successive crossings into one line until Close. It
// keeps references to the cell and the sink, so both must outlive it.
class CellTracer {
public:
    CellTracer(const ContourCell& c, int64_t level, ContourSink& sink) : c_(c), level_(level), sink_(sink) {}

    enum Edge { AB, AC, BD, CD, AE, BE, CE, DE };

    // Draws to the crossing point of the edge when it is crossed; answers whether it was.
    bool Visit(Edge edge)
    {
        int64_t p = 0, q = 0;
        Ends(edge, &p, &q);
        // A value equal to the level counts as not below. Passing this test means the two ends
        // differ, so the divisions in Crossing and T never meet zero.
        if (Below(p) == Below(q)) return false;
        int32_t x = 0, y = 0;
        Crossing(edge, &x, &y);
        if (open_) {
            sink_.LineTo(x, y);
        } else {
            sink_.MoveTo(x, y);
            open_ = true;
        }
        return true;
    }
    void Close() { open_ = false; }

private:
    bool Below(int64_t v) const { return v - level_ < 0; }
    void Ends(Edge edge, int64_t* p, int64_t* q) const
    {
        switch (edge) {
        case AB: *p = c_.a, *q = c_.b; break;
        case AC: *p = c_.a, *q = c_.cc; break;
        case BD: *p = c_.b, *q = c_.d; break;
        case CD: *p = c_.cc, *q = c_.d; break;
        case AE: *p = c_.a, *q = c_.e; break;
        case BE: *p = c_.b, *q = c_.e; break;
        case CE: *p = c_.cc, *q = c_.e; break;
        case DE: *p = c_.d, *q = c_.e; break;
        }
    }
    // The fraction along a half-diagonal from a corner to the centre.
    double T(int64_t corner) const
    {
        // The 2 is there because e lies halfway along the diagonal: corner 0, e = 100 and level 50
        // give 0.25 of the cell's width and height.
        return static_cast<double>(level_ - corner) / (2.0 * static_cast<double>(c_.e - corner));
    }
    void Crossing(Edge edge, int32_t* x, int32_t* y) const
    {
        const double SX = static_cast<double>(c_.SX), SY = static_cast<double>(c_.SY);
        const double l = static_cast<double>(level_);
        switch (edge) {
        case AB:
            *x = c_.x + Offset((l - c_.a) * SX / static_cast<double>(c_.b - c_.a));
            *y = c_.y;
            break;
        case AC:
            *x = c_.x;
            *y = c_.y - Offset((l - c_.a) * SY / static_cast<double>(c_.cc - c_.a));
            break;
        case BD:
            *x = c_.x + Offset(SX);
            *y = c_.y - Offset((l - c_.b) * SY / static_cast<double>(c_.d - c_.b));
            break;
        case CD:
            *x = c_.x + Offset((l - c_.cc) * SX / static_cast<double>(c_.d - c_.cc));
            *y = c_.y - Offset(SY);
            break;
        case AE: {
            const double t = T(c_.a);
            *x = c_.x + Offset(t * SX);
            *y = c_.y - Offset(t * SY);
            break;
        }
        case BE: {
            const double t = T(c_.b);
            *x = c_.x + Offset((1 - t) * SX);
            *y = c_.y - Offset(t * SY);
            break;
        }
        case CE: {
            const double t = T(c_.cc);
            *x = c_.x + Offset(t * SX);
            *y = c_.y - Offset((1 - t) * SY);
            break;
        }
        case DE: {
            const double t = T(c_.d);
            *x = c_.x + Offset((1 - t) * SX);
            *y = c_.y - Offset((1 - t) * SY);
            break;
        }
        }
    }

    const ContourCell& c_;
    int64_t level_;
    ContourSink& sink_;
    bool open_ = false;
};

} // namespace

// Visit draws as it tests, so the order of these conditions is the order of the points. A level
// crosses either no edge of a triangle or two, so after entering by one edge, a miss on the second
// means the third is crossed. With a = 10, the other corners 0, e = 2 and level 5, the line runs
// AB, AE, AC and cuts off corner a.
void TraceContourCell(const ContourCell& cell, int64_t level, ContourSink& sink)
{
    CellTracer t(cell, level, sink);
    using E = CellTracer::Edge;
    if (t.Visit(E::AB)) {
        if (t.Visit(E::AE)) {
            if (t.Visit(E::AC))
                t.Close();
            else if (t.Visit(E::CE)) {
                if (t.Visit(E::CD))
                    t.Close();
                else if (t.Visit(E::DE))
                    t.Visit(E::BD);
            }
        } else if (t.Visit(E::BE)) {
            if (t.Visit(E::BD))
                t.Close();
            else if (t.Visit(E::DE)) {
                if (t.Visit(E::CD))
                    t.Close();
                else if (t.Visit(E::CE))
                    t.Visit(E::AC);
            }
        }
    }
    // Needed for lines that miss AB, such as one running from AC to BD.
    if (t.Visit(E::AC)) {
        if (t.Visit(E::AE)) {
            if (t.Visit(E::BE)) {
                if (t.Visit(E::BD))
                    t.Close();
                else if (t.Visit(E::DE))
                    t.Visit(E::CD);
            }
        } else if (t.Visit(E::CE)) {
            if (t.Visit(E::CD))
                t.Close();
            else if (t.Visit(E::DE)) {
                if (t.Visit(E::BD)) t.Close();
            }
        }
    }
    // Needed for lines that miss both AB and AC and so cut off corner d, either directly through
    // DE or round the centre through BE, AE and CE.
    if (t.Visit(E::BD)) {
        if (t.Visit(E::BE)) {
            if (!t.Visit(E::AE)) return;
            if (t.Visit(E::CE)) t.Visit(E::CD);
        } else if (t.Visit(E::DE)) {
            t.Visit(E::CD);
        }
    }
}
