#include "CurvePlot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ColorTable.h"
#include "CustomTransform.h"
#include "DeviceFamily.h"
#include "DisplaySeam.h"
#include "Geometry.h"
#include "Options.h"
#include "AnalysisState.h"
#include "PlotMath.h"
#include "ServerData.h"
#include "UpdateState.h"

PlotScale gPlotScale;
int gScreenOutput = 1;

namespace {

// The count scale one curve is drawn in.
struct CurveScale {
    double lower;
    double upper;
    double span;
    bool linear;
    double logOffset; // LogAxisParams of lower, upper and the plot height
    double logFactor;
};

// The three screen plotters differ in their mapping and in where markers stand.
enum class Plotter { Stretched, Compressed, All };

// Stretched plotting maps to H - 1 - ..., the compressing plotters to H - ....
int32_t MapValue(const CurveScale& s, double v, int32_t H, bool stretched)
{
    if (!s.linear) return ToInt(s.logOffset - SafeLog10(v) * s.logFactor);
    return (stretched ? H - 1 : H) - DivToInt((v - s.lower) * H, s.span);
}

struct DotCell {
    int32_t cw;
    int32_t ch;
    int32_t side;     // the whole symbol size word
    CurveStyle style; // error bars, symbol
    const DisplayRecord* custom; // the curve when it is a custom-formula display, else none
};

// The half length of a point's error bar: the whole part of sqrt(|v|), or of the formula
// library's error of the value for a custom-formula curve.
double ErrorOfPoint(const DotCell& dot, int64_t channel, double v)
{
    double error = std::sqrt(std::fabs(v));
    if (dot.custom) {
        const double t = std::trunc(std::clamp(v, -2147483648.0, 2147483647.0));
        if (!CustomError(*dot.custom, channel, static_cast<int32_t>(t), &error) || !std::isfinite(error)) error = 0;
    }
    return std::floor(std::fabs(error));
}

bool HasSymbol(CurveStyle style)
{
    return (style & kCurveSymbolMask) != 0;
}

// The markers of a point in range: the error bar, then the square of a "Dot" curve without
// symbol or the symbol.
void DrawMarkers(CurveCanvas& c, Plotter plotter, uint32_t type, int32_t x, int32_t y, double v,
                 const CurveScale& s, int32_t H, const DotCell& dot, int64_t channel)
{
    if (dot.style & kCurveErrorBars) {
        const double e = ErrorOfPoint(dot, channel, v);
        int32_t top, bottom;
        if (!s.linear) {
            top = MapValue(s, v + e, H, false);
            bottom = MapValue(s, v - e, H, false);
        } else if (plotter == Plotter::Stretched) {
            top = H - 1 - DivToInt((v + e - s.lower) * H + 0.5 * s.span, s.span);
            bottom = H - 1 - DivToInt((v - e - s.lower) * H - 0.5 * s.span, s.span);
        } else {
            top = H - DivToInt((v + e - s.lower) * H, s.span);
            bottom = H - DivToInt((v - e - s.lower) * H, s.span);
        }
        c.ErrorBar(plotter == Plotter::All ? x - 1 : x, top, bottom);
    }
    const bool symbol = HasSymbol(dot.style);
    if (symbol) {
        const int32_t left = plotter == Plotter::All ? x - dot.cw / 2 : x - dot.cw / 2 + 1;
        c.Symbol(left, y + 1 - dot.ch / 2);
    } else if (type == CurveDot) {
        switch (plotter) {
        case Plotter::Stretched: c.FillSquare(x - dot.cw / 2 + 1, y + 1 - dot.ch / 2, dot.side); break;
        case Plotter::Compressed: c.FillSquare(x + 1 - dot.side, y, dot.side); break;
        case Plotter::All: c.FillSquare(x - dot.side, y, dot.side); break;
        }
    }
}

// One point of a curve at pixel x (stretched and compressed plotting); the pen then stands
// ready for the next point at nextX.
void DrawPoint(CurveCanvas& c, uint32_t type, int32_t x, int32_t nextX, int32_t h, double v,
               const CurveScale& s, int32_t H, bool stretched, const DotCell& dot, int64_t channel)
{
    if (v <= s.lower) {
        switch (type) {
        case CurveHistogram:
            c.LineTo(x - h, H);
            c.MoveTo(nextX - h, H);
            break;
        case CurveSpline:
            c.LineTo(x, H);
            break;
        case CurveLines:
            c.MoveTo(nextX, H);
            break;
        default:
            break;
        }
        return;
    }
    if (v > s.upper) {
        switch (type) {
        case CurveHistogram:
            c.LineTo(x - h, 0);
            c.LineTo(nextX - h, 0);
            break;
        case CurveSpline:
            c.LineTo(x, 0);
            break;
        case CurveLines:
            c.LineTo(x, 0);
            c.MoveTo(nextX, H);
            break;
        default:
            break;
        }
        return;
    }
    const int32_t y = MapValue(s, v, H, stretched);
    const Plotter plotter = stretched ? Plotter::Stretched : Plotter::Compressed;
    // The error bar stands before the curve's lines reach the point; the symbol after them.
    if (dot.style & kCurveErrorBars) {
        DotCell barOnly = dot;
        barOnly.style &= ~kCurveSymbolMask;
        DrawMarkers(c, plotter, CurveHistogram, x, y, v, s, H, barOnly, channel);
    }
    switch (type) {
    case CurveHistogram:
        c.LineTo(x - h, y);
        c.LineTo(nextX - h, y);
        break;
    case CurveSpline:
        c.LineTo(x, y);
        break;
    case CurveLines:
        c.LineTo(x, y);
        c.MoveTo(nextX, H);
        break;
    default:
        break;
    }
    DotCell marks = dot;
    marks.style &= ~kCurveErrorBars;
    DrawMarkers(c, plotter, type, x, y, v, s, H, marks, channel);
}

// One channel of the all-channels plotting at column x; prevX the column of the channel before.
void DrawPointAll(CurveCanvas& c, uint32_t type, int32_t x, int32_t prevX, double v, const CurveScale& s, int32_t H,
                  const DotCell& dot, int64_t channel)
{
    const bool below = v <= s.lower, above = v > s.upper;
    const int32_t y = below ? H : above ? 0 : MapValue(s, v, H, false);
    const bool inRange = !below && !above;
    DotCell marks = dot;
    if (inRange && (dot.style & kCurveErrorBars)) {
        DotCell barOnly = dot;
        barOnly.style &= ~kCurveSymbolMask;
        DrawMarkers(c, Plotter::All, CurveHistogram, x, y, v, s, H, barOnly, channel);
    }
    marks.style &= ~kCurveErrorBars;
    switch (type) {
    case CurveHistogram:
        if (x == prevX) {
            c.LineTo(x, y);
            c.LineTo(x + 1, y);
            c.LineTo(x, y);
        } else {
            c.LineTo(x - 1, y);
            c.LineTo(x, y);
        }
        break;
    case CurveSpline:
        c.LineTo(above ? x : x - 1, y);
        break;
    case CurveLines:
        c.MoveTo(x, H);
        if (!below) c.LineTo(x, y);
        break;
    default:
        break;
    }
    if (inRange) DrawMarkers(c, Plotter::All, type, x, y, v, s, H, marks, channel);
}

// The value scan's result and the live autoscale of one curve.
struct DataRange {
    double max;
    double min;
};

enum class AutoscaleRule { Full, MeanOnly, None };

void LiveAutoscale(DisplayRecord& d, CurveScale& s, const DataRange& data, AutoscaleRule rule, bool stretched)
{
    if (rule == AutoscaleRule::None || !(data.max > gPlotScale.visUpper)) return;
    const ScaleParams& sp = d.scale;
    if (rule == AutoscaleRule::MeanOnly && !sp.scalegrow) return;
    // The stretched plotting takes every operand and the result as an unsigned 32-bit integer.
    const auto op = [stretched](double x) { return stretched ? static_cast<double>(ToUint(x)) : x; };
    double a;
    if (sp.autoscmin && rule == AutoscaleRule::Full)
        a = s.linear ? data.min + AddLeadingUnit(op(data.max - data.min)) : NextDecade(op(data.max));
    else if (sp.scalegrow)
        a = s.linear ? AddLeadingUnit(op(2 * data.max)) : NextDecade(op(data.max));
    else
        a = data.max;
    a = op(a);
    if (a > gPlotScale.fullUpper && (stretched || sp.autoscmin || sp.scalegrow)) gPlotScale.fullUpper = a;
    if (!LiveUpdating()) return;
    if (sp.autoscmin && rule == AutoscaleRule::Full) {
        gPlotScale.visLower = ToInt(data.min);
        s.lower = data.min;
        d.fullRedraw = 1;
    }
    if (sp.autoscale) {
        gPlotScale.visUpper = a;
        s.upper = a;
        s.span = a - s.lower + (stretched ? 1 : 0);
        d.fullRedraw = 1;
    }
}

CurveScale StartScale(const DisplayRecord& d)
{
    return {static_cast<double>(d.view.lower), d.view.upper, d.view.span, d.scale.scaletype == kScaleLinear, 0, 0};
}

void FinishScale(CurveScale& s, int32_t H)
{
    if (!s.linear) LogAxisParams(&s.logOffset, &s.logFactor, s.lower, s.upper, H);
}

// The dot and symbol cell of curve c drawn into the plot of D.
DotCell Dot(const DisplayRecord& D, const DisplayRecord& c, const CurveCanvas& canvas)
{
    const uint32_t cell = ComputeSymbolCell(canvas.PixelAspect(), c.curveStyle, c.symbolSize, D.view.xPixels,
                                            D.view.yPixels);
    return {static_cast<int32_t>(cell & 0xFFFF), static_cast<int32_t>(cell >> 16),
            static_cast<int32_t>(c.symbolSize), c.curveStyle,
            (c.derivedKind & DerivedKind::FormulaMask) ? &c : nullptr};
}

bool IsHalf(const DisplayRecord& c)
{
    return c.derivedKind == DerivedKind::FirstHalf || c.derivedKind == DerivedKind::SecondHalf;
}

// Walks the curves drawn into D: D itself in slot 0, then its compare list in list order, each
// half display twice (pass 0 and 1). An entry outside 1..127 or naming no record ends the walk.
template <typename F>
void ForEachCurve(DisplayRecord& D, F draw)
{
    for (int slot = 0; slot < kCompareSlots; ++slot) {
        // Slot 0 is the painted display itself (its own index), whatever the table holds.
        const int32_t entry = D.compareList[slot];
        if (slot > 0 && (entry < 1 || entry > kMaxDisplays - 1)) return;
        DisplayRecord* c = slot == 0 ? &D : DisplayAt(entry);
        if (!c) return;
        for (int pass = 0; pass < (IsHalf(*c) ? 2 : 1); ++pass) draw(*c, slot, pass);
    }
}

// The value of curve c at a channel in a pass: the halves swap their parts in pass 1.
double CurveValue(const DisplayRecord& c, int64_t channel, int pass)
{
    if (pass == 1 && c.derivedKind == DerivedKind::FirstHalf) return RecordCount(c, c.rowLength + channel);
    if (pass == 1 && c.derivedKind == DerivedKind::SecondHalf) return RecordCount(c, channel);
    return GetDisplayValue(c, channel);
}

// The colour of segment j of a curve: D's own segments in pass 0, else the item of its slot.
uint32_t CurveColor(const DisplayRecord& D, int slot, int pass, int j, int32_t ownColor)
{
    if (slot == 0 && pass == 0) return static_cast<uint32_t>(ownColor >= 0 ? ownColor : D.segColors[std::clamp(j, 0, 2)]);
    return gColors.S[std::max(15 - slot - pass, 0)];
}

void StartCurve(CurveCanvas& c, const DisplayRecord& d, uint32_t type, int32_t H)
{
    if (type != CurveDot) c.MoveTo(d.segPixels[0], H);
}

// The plain, y-slice and half curves have runs of consecutive channels: their minimum and
// maximum come from one pass over the run. The offset of those runs in a pass, or -1.
int64_t RunBase(const DisplayRecord& d, int pass)
{
    switch (d.derivedKind) {
    case DerivedKind::Plain:
        return 0;
    case DerivedKind::FirstHalf:
        return pass == 0 ? 0 : d.rowLength;
    case DerivedKind::YSlice:
        return static_cast<int64_t>(SettingXdim(d.spectrum)) * d.derivedParam;
    case DerivedKind::SecondHalf:
        return pass == 0 ? d.rowLength : 0;
    default:
        return -1;
    }
}

void UpdateCursor(DisplayRecord& d)
{
    if (!(d.cursorFlags & 1)) return;
    const int64_t c = d.cursorChannel[0];
    // The marker stands on the cursor's channel in the region just drawn: after a zoom, a
    // scroll or a new layout its x moves with the region, as the readout names the channel.
    int32_t unusedY = 0;
    ChannelToPixel(d, d.cursorChannel[0], 0, &d.cursorPix[0], &unusedY, d.cursorValue, 0);
    double v;
    switch (d.derivedKind) {
    case DerivedKind::Plain:
    case DerivedKind::FirstHalf:
    case DerivedKind::SecondHalf:
        v = GetChannelValue(d, d.cursorRowBase, c);
        break;
    case DerivedKind::XSlice:
        d.cursorRowBase = static_cast<int32_t>(RowOffset(d, c));
        v = RecordCount(d, d.cursorRowBase + static_cast<int64_t>(d.derivedParam));
        break;
    case DerivedKind::YSlice:
        d.cursorRowBase = static_cast<int32_t>(RowOffset(d, d.derivedParam));
        v = RecordCount(d, d.cursorRowBase + c);
        break;
    default:
        // Projections and formulas keep the count the cursor move computed; its height
        // follows the scale just drawn.
        v = d.cursorValue;
        break;
    }
    d.cursorValue = v;
    const int32_t H = d.view.yPixels;
    const double lower = d.view.lower;
    const double upper = gPlotScale.visUpper;
    if (d.scale.scaletype == kScaleLinear) {
        d.cursorPix[1] = d.full.yPixStart + H - DivToInt((v - lower) * H, upper - lower);
    } else {
        double o = 0, f = 0;
        LogAxisParams(&o, &f, lower, upper, H);
        d.cursorPix[1] = d.full.yPixStart + ToInt(o - SafeLog10(v) * f);
    }
    if (v > d.view.upper && !d.scale.autoscale) d.cursorFlags &= static_cast<uint8_t>(~2u);
}

// Custom formula 5 + 1 in bits 8-11: the scope curves of the NUBIS family.
constexpr uint16_t kScopeFormula = 0x600;

// The frequency formula computes its whole transform when channel 0 is asked for: a view that
// starts later asks for it first.
void PrimeFormula(const DisplayRecord& c, const DisplayRecord& D)
{
    if (c.derivedKind == kScopeFormula && D.view.xFirst > 0) CustomDisplayValue(c, 0);
}

// A curve whose module writes its scope data under the spectrum's semaphore.
bool UsesScopeSemaphore(const DisplayRecord& c)
{
    const int m = SpectrumModule(c.spectrum);
    if (m < 0 || m >= kModuleRecords || (gServer.tav[m].sweepmode & 0x10000) != 0) return false;
    return SeamHasScope(c.spectrum);
}

std::vector<double>& AllValueBuffer()
{
    static std::vector<double> buffer(32768);
    return buffer;
}

} // namespace

const SymbolShapeTable SymbolShapes = {
    {1, 1, 2, 4, 1},
    {4, 4, 3, 3, 3, 3, 3, 3, 5},
    {{0, 0}, {1, 0}, {0.5f, 1}, {0, 0},                                           // 2 triangle down
     {0.5f, 0}, {1, 1}, {0, 1}, {0.5f, 0},                                        // 3 triangle up
     {0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {0.5f, 0}, {0.5f, 1}, {0.5f, 0},            // 4 cross
     {0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {0.5f, 0}, {0.5f, 1}, {0.5f, 0},            // 5 snow-flake
     {0, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 0}, {0, 1},
     {0.5f, 0}, {1, 0.5f}, {0.5f, 1}, {0, 0.5f}, {0.5f, 0}},                      // 6 diamond
};

void SymbolPolygons(int symbol, double s, double w, double aspect, std::vector<int32_t>& points,
                    std::vector<int>& counts)
{
    points.clear();
    counts.clear();
    if (symbol < 2 || symbol > 6) return;
    int polygon = 0, vertex = 0;
    for (int k = 2; k < symbol; ++k) {
        for (int p = 0; p < SymbolShapes.polygons[k - 2]; ++p) vertex += SymbolShapes.vertices[polygon + p];
        polygon += SymbolShapes.polygons[k - 2];
    }
    for (int p = 0; p < SymbolShapes.polygons[symbol - 2]; ++p) {
        const int count = SymbolShapes.vertices[polygon + p];
        counts.push_back(count);
        for (int v = 0; v < count; ++v, ++vertex) {
            points.push_back(ToInt(SymbolShapes.points[vertex][0] * s + w / 2));
            points.push_back(ToInt(SymbolShapes.points[vertex][1] * aspect * s + aspect * w / 2));
        }
    }
}

uint32_t ComputeSymbolCell(double aspect, CurveStyle, uint32_t sizeWord, int32_t W, int32_t H)
{
    const double scale = (sizeWord & 0x8000) ? std::min(W, H) * 0.01 : 1.0;
    const double s = std::max(4.0, (sizeWord & 0xFF) * scale);
    int32_t w = static_cast<int32_t>((sizeWord >> 8) & 0x7F);
    if (w == 0) w = 1;
    const int32_t cw = ToInt(s) + 2 * w;
    const int32_t ch = ToInt(aspect * s) + ToInt(2 * aspect * w);
    return static_cast<uint32_t>(cw & 0xFFFF) | static_cast<uint32_t>(ch & 0xFFFF) << 16;
}

void PlotCurveStretched(DisplayRecord& D, CurveCanvas& canvas)
{
    const int32_t n = D.view.xCount;
    if (!gServer.connected || n <= 0) return;
    const int32_t W = D.view.xPixels, H = D.view.yPixels;
    CurveScale s = StartScale(D);
    // The x of every visible channel; entry n is the right end.
    std::vector<int32_t> x(static_cast<size_t>(n) + 1);
    for (int64_t i = 0; i <= n; ++i) x[i] = static_cast<int32_t>(i * W / n);
    const int32_t h = (W / n) / 2;
    std::vector<double> values(static_cast<size_t>(n));
    ForEachCurve(D, [&](const DisplayRecord& c, int slot, int pass) {
        const uint32_t type = c.curveStyle & kCurveTypeMask;
        const DotCell dot = Dot(D, c, canvas);
        // The value scan; a scope curve is read under its semaphore, or skipped.
        const bool scope = c.derivedKind == kScopeFormula && UsesScopeSemaphore(c);
        if (scope && !SeamAcquireScope(c.spectrum)) return;
        if (scope) PrimeFormula(c, D);
        DataRange data{static_cast<double>(D.view.lower), 2147483647.0};
        for (int32_t i = 0; i < n; ++i) {
            values[i] = CurveValue(c, static_cast<int64_t>(D.view.xFirst) + i, pass);
            data.max = std::max(data.max, values[i]);
            data.min = std::min(data.min, values[i]);
        }
        if (scope) SeamReleaseScope(c.spectrum);
        LiveAutoscale(D, s, data, AutoscaleRule::Full, true);
        FinishScale(s, H);
        canvas.BeginSymbols(c.curveStyle, c.symbolSize, W, H);
        StartCurve(canvas, D, type, H);
        for (int j = 0; j < std::min(D.segCount, 3); ++j) {
            canvas.BeginSegment(CurveColor(D, slot, pass, j, -1));
            const int32_t from = std::clamp(D.segChannels[j], 0, n);
            const int32_t to = std::clamp(D.segChannels[j + 1], 0, n);
            for (int32_t i = from; i < to; ++i) DrawPoint(canvas, type, x[i], x[i + 1], h, values[i], s, H, true, dot,
                                                       static_cast<int64_t>(D.view.xFirst) + i);
            canvas.EndSegment();
        }
        canvas.EndSymbols();
    });
    UpdateCursor(D);
}

void PlotCurveCompressed(DisplayRecord& D, CurveCanvas& canvas, int mode)
{
    if (!gServer.connected) return;
    const int64_t n = D.view.xCount;
    const int32_t W = D.view.xPixels, H = D.view.yPixels;
    if (W <= 0) return;
    CurveScale s = StartScale(D);
    std::vector<double> column(static_cast<size_t>(W));
    const int32_t ownColor = mode == 0 ? static_cast<int32_t>(gColors.S[SItem::MinPixel])
                           : mode == 1 ? static_cast<int32_t>(gColors.S[SItem::MeanPixel])
                                       : -1;
    ForEachCurve(D, [&](const DisplayRecord& c, int slot, int pass) {
        const uint32_t type = c.curveStyle & kCurveTypeMask;
        const DotCell dot = Dot(D, c, canvas);
        s.linear = c.scale.scaletype == kScaleLinear; // the drawn display's scale type
        const int64_t last = static_cast<int64_t>(SettingRange(c.spectrum)) - D.view.xFirst - 1;
        const int64_t base = RunBase(c, pass);
        PrimeFormula(c, D);
        // One value per pixel column; the run of column k covers the visible channels
        // e(k-1) .. e(k) - 1 with e(k) = min(k n / W, last) and e(-1) = 0.
        DataRange data{static_cast<double>(D.view.lower), 2147483647.0};
        int64_t runStart = 0;
        for (int32_t k = 0; k < W; ++k) {
            // The last column's run goes on to the last visible channel, so that the channels
            // from e(W - 1) on are shown too.
            const int64_t runEnd = k == W - 1 ? std::min<int64_t>(n, last + 1) : std::min<int64_t>(k * n / W, last);
            const int64_t first = D.view.xFirst + runStart;
            const int64_t length = runEnd - runStart; // channels in the run
            if (mode == 1) {
                double sum = 0;
                int64_t count = 0;
                for (int64_t ch = first; ch < first + length; ++ch) {
                    const double v = CurveValue(c, ch, pass);
                    if (v >= gOptions.threshold) {
                        sum += v;
                        ++count;
                    }
                }
                column[k] = ToUint(sum / static_cast<double>(count > 0 ? count : 1));
                data.max = std::max(data.max, column[k]);
            } else {
                uint32_t runMin = 2147483647u;
                double runMax = D.view.lower;
                if (base >= 0) {
                    ChannelRunMinMax(c, base, first, 0, length - 1, &runMin, &runMax);
                } else {
                    for (int64_t ch = first; ch < first + length; ++ch) {
                        const double v = CurveValue(c, ch, pass);
                        runMin = std::min<uint32_t>(runMin, ToUint(v));
                        runMax = std::max(runMax, v);
                    }
                }
                column[k] = mode == 0 ? runMin : runMax;
                data.max = std::max(data.max, runMax);
                data.min = std::min(data.min, static_cast<double>(runMin));
            }
            runStart = std::max<int64_t>(runEnd, 0);
        }
        LiveAutoscale(D, s,  data,
                      mode == 2 ? AutoscaleRule::Full : mode == 1 ? AutoscaleRule::MeanOnly : AutoscaleRule::None,
                      false);
        FinishScale(s, H);
        canvas.BeginSymbols(c.curveStyle, c.symbolSize, W, H);
        StartCurve(canvas, D, type, H);
        for (int j = 0; j < std::min(D.segCount, 3); ++j) {
            canvas.BeginSegment(CurveColor(D, slot, pass, j, ownColor));
            const int32_t from = std::max(D.segPixels[j], 0);
            for (int32_t p = from; p <= D.segPixels[j + 1]; ++p)
                // A column's error bar is that of the first channel of its run.
                DrawPoint(canvas, type, p - 1, p, 0, column[std::min(p, W - 1)], s, H, false, dot,
                          D.view.xFirst + std::min(p, W - 1) * n / W);
            canvas.EndSegment();
        }
        canvas.EndSymbols();
    });
    UpdateCursor(D);
}

void PlotCurveAll(DisplayRecord& D, CurveCanvas& canvas, int)
{
    if (!gServer.connected) return;
    const int64_t n = D.view.xCount;
    const int32_t W = D.view.xPixels, H = D.view.yPixels;
    if (W <= 0 || n <= 0) return;
    CurveScale s = StartScale(D);
    // Up to this many visible channels the values of a curve are read once into the buffer.
    constexpr int64_t kAllValues = 32768;
    std::vector<double>& buffer = AllValueBuffer();
    DataRange data{static_cast<double>(D.view.lower), 2147483647.0};
    bool lastLinear = s.linear;
    bool ended = false;
    ForEachCurve(D, [&](const DisplayRecord& c, int slot, int pass) {
        if (ended) return;
        const uint32_t type = c.curveStyle & kCurveTypeMask;
        const DotCell dot = Dot(D, c, canvas);
        s.linear = c.scale.scaletype == kScaleLinear;
        const bool cached = n <= kAllValues;
        const auto value = [&](int64_t i) {
            return cached ? buffer[static_cast<size_t>(i)] : CurveValue(c, D.view.xFirst + i, pass);
        };
        // A scope curve is read under its semaphore; without it the whole plot ends.
        const bool scope = cached && gOptions.family == FamilyNubis && UsesScopeSemaphore(c);
        if (scope && !SeamAcquireScope(c.spectrum)) {
            ended = true;
            return;
        }
        PrimeFormula(c, D);
        if (cached)
            for (int64_t i = 0; i < n; ++i) buffer[static_cast<size_t>(i)] = CurveValue(c, D.view.xFirst + i, pass);
        if (scope) SeamReleaseScope(c.spectrum);
        data = {static_cast<double>(D.view.lower), 2147483647.0};
        for (int64_t i = 0; i < n; ++i) {
            const double v = value(i);
            data.max = std::max(data.max, v);
            data.min = std::min(data.min, v);
        }
        lastLinear = s.linear;
        FinishScale(s, H);
        const int64_t last = static_cast<int64_t>(SettingRange(c.spectrum)) - D.view.xFirst - 1;
        canvas.BeginSymbols(c.curveStyle, c.symbolSize, W, H);
        StartCurve(canvas, D, type, H);
        int32_t prevX = -1;
        for (int j = 0; j < std::min(D.segCount, 3); ++j) {
            canvas.BeginSegment(CurveColor(D, slot, pass, j, -1));
            const int64_t from = std::max<int64_t>(static_cast<int64_t>(D.segPixels[j]) * n / W, 0);
            const int64_t to = std::min<int64_t>({static_cast<int64_t>(D.segPixels[j + 1]) * n / W, last, n}) - 1;
            for (int64_t i = from; i <= to; ++i) {
                const int32_t x = std::min(ToInt(static_cast<double>(i) * W / static_cast<double>(n) + 0.5), W - 1);
                DrawPointAll(canvas, type, x, prevX, value(i), s, H, dot, D.view.xFirst + i);
                prevX = x;
            }
            canvas.EndSegment();
        }
        canvas.EndSymbols();
    });
    // The autoscale of the last curve drawn, for the next redraw.
    s.linear = lastLinear;
    LiveAutoscale(D, s, data, AutoscaleRule::Full, false);
    UpdateCursor(D);
}

namespace {

// The count mapping of the overlays: linear trunc(H - (m - lower) H / span), or the log mapping.
struct OverlayScale {
    double lower;
    double span;
    double upper;
    int32_t H;
    bool linear;
    double logOffset;
    double logFactor;
    int32_t Map(double m) const
    {
        if (!linear) return ToInt(logOffset - SafeLog10(m) * logFactor);
        return ToInt(H - (m - lower) * H / span);
    }
};

// Walks the displays of D's compare list (D itself first) that show the evaluated spectrum and
// draws the model m(x) over the region's pixels in the fitted-function item; `segmentEnd` runs
// after each segment once the curve has started. Returns the scale of the last display drawn,
// or none.
template <typename Model, typename SegmentEnd>
bool WalkOverlay(DisplayRecord& D, CurveCanvas& canvas, const PeakEvalState& e, Model model, SegmentEnd segmentEnd,
                 OverlayScale* last)
{
    if (!gServer.connected) return false;
    const DisplayRegion& v = D.view;
    const int64_t n = v.xCount, W = v.xPixels;
    const int32_t H = v.yPixels;
    if (n <= 0 || W <= 0) return false;
    const int64_t pFirst = (static_cast<int64_t>(e.firstChannel) - v.xFirst) * W / n;
    const int64_t pEnd = (static_cast<int64_t>(e.endChannel) - v.xFirst) * W / n;
    bool any = false;
    for (int slot = 0; slot < kCompareSlots; ++slot) {
        const int32_t entry = D.compareList[slot];
        if (entry < 0 || entry > kMaxDisplays - 1) break;
        const DisplayRecord* c = slot == 0 ? &D : DisplayAt(entry);
        if (!c || c->spectrum != e.spectrum) continue;
        OverlayScale s{static_cast<double>(v.lower), v.span, v.upper, H, c->scale.scaletype == kScaleLinear, 0, 0};
        if (!s.linear) LogAxisParams(&s.logOffset, &s.logFactor, s.lower, s.upper, H);
        canvas.BeginSegment(gColors.S[SItem::FittedFunction]);
        canvas.MoveTo(D.segPixels[0], H);
        bool started = false;
        for (int j = 0; j < std::min(D.segCount, 3); ++j) {
            int64_t lastP = -1;
            for (int64_t p = D.segPixels[j]; p <= D.segPixels[j + 1]; ++p) {
                const int64_t q = std::min<int64_t>(p, W - 1);
                if (q < pFirst || q >= pEnd) continue;
                const double x = v.xFirst + static_cast<double>(q) * static_cast<double>(n) / static_cast<double>(W);
                const double m = x >= e.firstChannel && x < e.endChannel ? model(x) : 0.0;
                const double whole = static_cast<double>(ToUint(m));
                const int32_t px = static_cast<int32_t>(q);
                if (whole <= s.lower) {
                    canvas.MoveTo(px, H);
                } else if (s.upper >= whole) {
                    const int32_t y = s.Map(m);
                    if (started) {
                        canvas.LineTo(px, y);
                    } else {
                        canvas.MoveTo(px, y);
                        started = true;
                        segmentEnd.Start(px, x, s);
                    }
                } else {
                    canvas.MoveTo(px, 0);
                }
                lastP = q;
            }
            if (started && lastP >= 0) segmentEnd.End(canvas, lastP, s);
        }
        canvas.EndSegment();
        if (started) {
            any = true;
            *last = s;
        }
    }
    return any;
}

// The background line of the fitted curve: from where the curve started to the region's last pixel.
struct BackgroundLine {
    const PeakEvalState& e;
    const DisplayRegion& v;
    int32_t startX = 0;
    int32_t startY = 0;
    double Background(double x) const { return e.background + e.slope * (x - e.firstChannel); }
    void Start(int32_t px, double x, const OverlayScale& s)
    {
        startX = px;
        startY = s.Map(Background(x));
    }
    void End(CurveCanvas& canvas, int64_t p, const OverlayScale& s)
    {
        const double x = v.xFirst + static_cast<double>(p) * v.xCount / static_cast<double>(v.xPixels);
        canvas.MoveTo(startX, startY);
        canvas.LineTo(static_cast<int32_t>(p), s.Map(Background(x)));
    }
};

struct NoLine {
    void Start(int32_t, double, const OverlayScale&) {}
    void End(CurveCanvas&, int64_t, const OverlayScale&) {}
};

} // namespace

void DrawFittedCurve(DisplayRecord& D, CurveCanvas& canvas, const PeakEvalState& e)
{
    OverlayScale last{};
    BackgroundLine line{e, D.view};
    WalkOverlay(
        D, canvas, e,
        [&](double x) {
            const double z = e.width != 0 ? (x - e.position) / e.width : 0.0;
            return e.height * std::exp(-z * z / 2) + line.Background(x);
        },
        line, &last);
}

void DrawEvalMarks(DisplayRecord& D, CurveCanvas& canvas, const PeakEvalState& e)
{
    OverlayScale s{};
    const auto background = [&](double c) { return e.background + e.slope * (c - e.firstChannel); };
    if (!WalkOverlay(D, canvas, e, background, NoLine{}, &s)) return;
    const DisplayRegion& v = D.view;
    const double n = v.xCount, W = v.xPixels;
    const int32_t H = v.yPixels;
    // Every mark starts at the linear position of count 0.
    const int32_t y0 = ToInt(H * static_cast<double>(v.lower) / v.span + H);
    canvas.BeginSegment(gColors.S[SItem::FittedFunction]);
    const int32_t peak = ToInt((e.position - v.xFirst) * W / n);
    canvas.MoveTo(peak, y0);
    canvas.LineTo(peak, s.Map(background(e.position) + 2 * e.halfMax));
    const int32_t xL = ToInt((e.firstChannel + e.halfLeft - v.xFirst) * W / n);
    const int32_t xR = ToInt((e.firstChannel + e.halfRight - v.xFirst) * W / n);
    canvas.MoveTo(xL, y0);
    canvas.LineTo(xL, s.Map(e.halfLeft * e.slope + e.background + e.halfMax));
    canvas.LineTo(xR, s.Map(e.halfRight * e.slope + e.background + e.halfMax));
    canvas.LineTo(xR, y0);
    canvas.EndSegment();
}

void PaintCurveArea(DisplayRecord& d, CurveCanvas& canvas)
{
    gPlotScale = {d.view.upper, d.full.upper, d.view.lower};
    if (!gScreenOutput) {
        PlotCurvePrinter(d, canvas);
        return;
    }
    if (d.full.xPixels < d.view.xCount) {
        if (d.pixelModes & PixelMode::Min) PlotCurveCompressed(d, canvas, 0);
        if (d.pixelModes & PixelMode::Mean) PlotCurveCompressed(d, canvas, 1);
        if (d.pixelModes & PixelMode::Max) PlotCurveCompressed(d, canvas, 2);
        if (d.pixelModes & PixelMode::All) PlotCurveAll(d, canvas, 2);
    } else {
        PlotCurveStretched(d, canvas);
    }
    if (d.pixelModes & PixelMode::FittedPeak) DrawFittedCurve(d, canvas, gPeakEval);
    if (d.pixelModes & PixelMode::EvalMarks) DrawEvalMarks(d, canvas, gPeakEval);
    if (d.scale.autoscmin) d.view.lower = gPlotScale.visLower;
    const double F = gPlotScale.fullUpper;
    if (F > d.full.upper) {
        d.full.upper = F;
        d.full.span = F - d.full.lower + 1;
        d.scopeStep = std::max(1, DivToInt(F + 1, 16));
        const double U = gPlotScale.visUpper;
        const double L = d.view.lower;
        if (d.scale.scaletype == kScaleLinear)
            d.scalePos = DivToInt((F - U) * 1000, F - L + 1);
        else
            d.scalePos = DivToInt(SafeLog(F / U) * 1000, SafeLog(F / L));
        if (!d.fullRedraw) SeamSetVisibleScrollPos(d.scaleScroll, d.scalePos);
    }
    if (gPlotScale.visUpper > d.view.upper) {
        d.view.upper = gPlotScale.visUpper;
        d.view.span = d.view.upper - d.view.lower + 1;
    }
}

void PlotCurvePrinter(DisplayRecord& D, CurveCanvas& canvas)
{
    const int64_t n = D.view.xCount;
    const int32_t W = D.full.xPixels, H = D.full.yPixels;
    if (D.compareList[0] <= 0 || n <= 0 || W <= 0 || H <= 0) return;
    const double step = static_cast<double>(W) / static_cast<double>(n);
    const auto X = [step](double i) { return static_cast<int32_t>(std::trunc(i * step)); };
    for (int slot = 0; slot < 14; ++slot) {
        const int32_t entry = D.compareList[slot];
        if (entry < 0 || entry > kMaxDisplays - 1) return;
        DisplayRecord* c = slot == 0 ? &D : DisplayAt(entry);
        if (!c) return;
        const bool projection = c->derivedKind == DerivedKind::XProjection || c->derivedKind == DerivedKind::YProjection;
        if (projection && c->derivedParam < 0) return;
        const uint32_t type = c->curveStyle & kCurveTypeMask;
        CurveScale s{static_cast<double>(D.view.lower), D.view.upper, D.view.span,
                     c->scale.scaletype == kScaleLinear, 0, 0};
        FinishScale(s, H);
        const double aspect = canvas.PixelAspect();
        const uint32_t cell = ComputeSymbolCell(aspect, c->curveStyle, c->symbolSize, W, H);
        const int32_t cw = static_cast<int32_t>(cell & 0xFFFF), ch = static_cast<int32_t>(cell >> 16);
        const int32_t dotW = static_cast<int32_t>(c->symbolSize), dotH = static_cast<int32_t>(aspect * c->symbolSize);
        const DotCell dot{cw, ch, dotW, c->curveStyle, (c->derivedKind & DerivedKind::FormulaMask) ? c : nullptr};
        const auto map = [&](double v) {
            return s.linear ? H - DivToInt((v - s.lower) * H, s.span) : ToInt(s.logOffset - SafeLog10(v) * s.logFactor);
        };
        canvas.BeginSymbols(c->curveStyle, c->symbolSize, W, H);
        if (c->curveStyle != 0) canvas.MoveTo(0, H);
        canvas.BeginSegment(gColors.S[15 - slot]);
        for (int64_t i = 0; i < n; ++i) {
            const int64_t channel = static_cast<int64_t>(D.view.xFirst) + i;
            const double v = GetDisplayValue(*c, channel);
            const int32_t x = X(static_cast<double>(i)), xl = X(i - 0.5), xr = X(i + 0.5), xn = X(static_cast<double>(i + 1));
            if (v <= s.lower || v > s.upper) {
                const int32_t edge = v <= s.lower ? H : 0;
                switch (type) {
                case CurveHistogram:
                    canvas.LineTo(xl, edge);
                    if (edge == H) canvas.MoveTo(xr, H); else canvas.LineTo(xr, 0);
                    break;
                case CurveSpline: canvas.LineTo(x, edge); break;
                case CurveLines:
                    if (edge == 0) canvas.LineTo(x, 0);
                    canvas.MoveTo(xn, H);
                    break;
                default: break;
                }
                continue;
            }
            const int32_t y = map(v);
            if (dot.style & kCurveErrorBars) {
                const double e = ErrorOfPoint(dot, channel, v);
                const int32_t top = s.linear ? H - DivToInt((v + e - s.lower) * H, s.span) : map(v + e);
                const int32_t bottom = s.linear ? H - DivToInt((v - e - s.lower) * H, s.span) : map(v - e);
                canvas.ErrorBar(x, top, bottom);
            }
            switch (type) {
            case CurveHistogram:
                canvas.LineTo(xl, y);
                canvas.LineTo(xr, y);
                break;
            case CurveSpline: canvas.LineTo(x, y); break;
            case CurveLines:
                canvas.LineTo(x, y);
                canvas.MoveTo(xn, H);
                break;
            default: break;
            }
            if (HasSymbol(dot.style))
                canvas.Symbol(x - cw / 2 + 1, y + 1 - ch / 2);
            else if (type == CurveDot)
                canvas.FillBlock(x - dotW / 2, y - dotH / 2, dotW, dotH);
        }
        canvas.EndSegment();
        canvas.EndSymbols();
    }
}

void ComparedCurvesRange(DisplayRecord& D, uint32_t* min, uint32_t* max)
{
    const DisplayRegion& v = D.view;
    ForEachCurve(D, [&](const DisplayRecord& c, int slot, int pass) {
        if (slot == 0 && pass == 0) return; // the display's own values
        for (int64_t x = v.xFirst; x <= v.xLast; ++x) {
            // A formula may give negative values: the range takes them as 0, as the curve
            // plotters' scan does.
            const double value = CurveValue(c, x, pass);
            const auto u = static_cast<uint32_t>(std::clamp(value, 0.0, 4294967295.0));
            *min = std::min(*min, u);
            *max = std::max(*max, u);
        }
    });
}
