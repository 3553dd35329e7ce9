#include "CurvePlot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ColorTable.h"
#include "DisplaySeam.h"
#include "Geometry.h"
#include "Options.h"
#include "PlotMath.h"
#include "ServerData.h"
#include "UpdateState.h"

PlotScale gPlotScale;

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

// How the plotters differ.
struct PlotterRule {
    bool stretched;
};

// Stretched plotting maps to H - 1 - ..., the compressing plotters to H - ....
int32_t MapValue(const CurveScale& s, double v, int32_t H, bool stretched)
{
    if (!s.linear) return ToInt(s.logOffset - SafeLog10(v) * s.logFactor);
    return (stretched ? H - 1 : H) - DivToInt((v - s.lower) * H, s.span);
}

struct DotCell {
    int32_t cw;
    int32_t ch;
    int32_t side; // the whole symbol size word
};

// One point of a curve at pixel x; the pen then stands ready for the next point at nextX.
void DrawPoint(CurveCanvas& c, uint32_t type, int32_t x, int32_t nextX, int32_t h, double v,
               const CurveScale& s, int32_t H, bool stretched, const DotCell& dot)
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
    switch (type) {
    case CurveDot:
        if (stretched)
            c.FillSquare(x - dot.cw / 2 + 1, y + 1 - dot.ch / 2, dot.side);
        else
            c.FillSquare(x + 1 - dot.side, y, dot.side);
        break;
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
    }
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
            static_cast<int32_t>(c.symbolSize)};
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
        return;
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

} // namespace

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
        // The value scan.
        DataRange data{static_cast<double>(D.view.lower), 2147483647.0};
        for (int32_t i = 0; i < n; ++i) {
            values[i] = CurveValue(c, static_cast<int64_t>(D.view.xFirst) + i, pass);
            data.max = std::max(data.max, values[i]);
            data.min = std::min(data.min, values[i]);
        }
        LiveAutoscale(D, s, data, AutoscaleRule::Full, true);
        FinishScale(s, H);
        StartCurve(canvas, D, type, H);
        for (int j = 0; j < std::min(D.segCount, 3); ++j) {
            canvas.BeginSegment(CurveColor(D, slot, pass, j, -1));
            const int32_t from = std::clamp(D.segChannels[j], 0, n);
            const int32_t to = std::clamp(D.segChannels[j + 1], 0, n);
            for (int32_t i = from; i < to; ++i) DrawPoint(canvas, type, x[i], x[i + 1], h, values[i], s, H, true, dot);
            canvas.EndSegment();
        }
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
        // One value per pixel column; the run of column k covers the visible channels
        // e(k-1) .. e(k) - 1 with e(k) = min(k n / W, last) and e(-1) = 0.
        DataRange data{static_cast<double>(D.view.lower), 2147483647.0};
        int64_t runStart = 0;
        for (int32_t k = 0; k < W; ++k) {
            const int64_t runEnd = std::min<int64_t>(k * n / W, last);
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
        StartCurve(canvas, D, type, H);
        for (int j = 0; j < std::min(D.segCount, 3); ++j) {
            canvas.BeginSegment(CurveColor(D, slot, pass, j, ownColor));
            const int32_t from = std::max(D.segPixels[j], 0);
            for (int32_t p = from; p <= D.segPixels[j + 1]; ++p)
                DrawPoint(canvas, type, p - 1, p, 0, column[std::min(p, W - 1)], s, H, false, dot);
            canvas.EndSegment();
        }
    });
    UpdateCursor(D);
}

void PaintCurveArea(DisplayRecord& d, CurveCanvas& canvas)
{
    gPlotScale = {d.view.upper, d.full.upper, d.view.lower};
    if (d.full.xPixels < d.view.xCount) {
        if (d.pixelModes & PixelMode::Min) PlotCurveCompressed(d, canvas, 0);
        if (d.pixelModes & PixelMode::Mean) PlotCurveCompressed(d, canvas, 1);
        if (d.pixelModes & PixelMode::Max) PlotCurveCompressed(d, canvas, 2);
    } else {
        PlotCurveStretched(d, canvas);
    }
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
