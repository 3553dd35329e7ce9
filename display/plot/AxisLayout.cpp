/*
 * Turns the visible range of a display into tick positions, grid lines and label texts, in two
 * stages. The Calc functions take channel or count limits and the text size, let ChooseTickStep
 * propose a step, and ask for fewer ticks until the labels fit; the result is stored in the
 * AxisParams of the display record. The tick, grid and label functions then work from those stored
 * values and a pixel size, so the matching Calc function has to run first. They drop whatever
 * falls outside the axis, since the stored first value and count may reach past its ends.
 */
#include "AxisLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "PlotMath.h"
#include "Regions.h"

namespace {

double lg(double x)
{
    return SafeLog10(x);
}

// Single precision and back: the y and depth layouts are kept so.
double Single(double v)
{
    return static_cast<double>(static_cast<float>(v));
}

// The axis reaches the far edge of its last channel when every channel has more than a pixel.
double Extend(double lo, double hi, int32_t pixels, int64_t n)
{
    // Equal ends, as with one uncalibrated channel, would give a range of 0 that later divisions
    // cannot use.
    if (lo == hi) return lo + 1;
    const double perChannel = static_cast<double>(pixels) / static_cast<double>(n);
    // A single channel takes all the pixels, which would make the divisor below 0.
    if (pixels - perChannel <= 0) return hi;
    // The range is stretched by the pixels of the last channel itself. Channels 0 to 9 on 100
    // pixels take 10 pixels each, so 9 * 100 / 90 moves hi from 9 to 10.
    return lo + (hi - lo) * pixels / (pixels - perChannel);
}

// Enough steps to end any reduction loop: n only falls.
constexpr int kMaxReductions = 100000;

} // namespace

// Divides the range into n - 1 intervals, rounds the interval up to a round step and widens the
// range to multiples of that step. For 0 to 100 with n = 11 the interval 10 becomes a step of 20,
// with first 0, last 120 and count 6. On a logarithmic axis the same is done with the exponents.
TickStep ChooseTickStep(int linear, double a, double b, int n, double step)
{
    TickStep t;
    double lo = std::min(a, b), hi = std::max(a, b);
    if (lo == hi) hi = lo + 1;
    if (!linear) {
        // A logarithmic range is widened to whole decades: 3 to 500 becomes the exponents 0 to 3.
        lo = std::floor(lg(lo));
        hi = std::ceil(lg(hi));
    }
    double f = 1;
    int32_t e = 0;
    if (!(n == -1 && step > 0)) {
        const int m = std::max(n - 1, 1);
        const double d = (hi - lo) / m;
        e = ToInt(lg(d));
        // The power is taken one lower for intervals up to 1, and the last branch below can raise
        // it again: d = 1 gives r = 10, so f is 1 and e returns to 0, a step of 1 without
        // decimals.
        if (d <= 1) e -= 1;
        const double r = d / std::pow(10.0, e);
        // 2.5 is taken only on a linear axis and from e = 2 on: an interval of 250 stays 250,
        // while 25 goes up to 50.
        if (r <= 2)
            f = 2;
        else if (r <= 2.5 && e > 1 && linear)
            f = 2.5;
        else if (r <= 5)
            f = 5;
        else {
            f = 1;
            e += 1;
        }
        step = f * std::pow(10.0, e);
    }
    t.step = step;
    // The cast cuts towards zero, so a negative quotient is lowered by one to end at or below lo:
    // -30 with step 20 gives -1.5, then -1, then -2, and first is -40. An exact -2 becomes -3 as
    // well; that surplus step is dropped when positions are worked out.
    const double q1 = lo / step;
    int64_t k1 = static_cast<int64_t>(std::trunc(q1));
    if (q1 < 0) k1 -= 1;
    // The added 1 puts last at or beyond hi.
    const double q2 = hi / step + 1;
    int64_t k2 = static_cast<int64_t>(std::trunc(q2));
    if (q2 < 0) k2 -= 1;
    t.first = static_cast<double>(k1) * step;
    t.last = static_cast<double>(k2) * step;
    t.count = static_cast<int32_t>(std::clamp<int64_t>(k2 - k1, 0, INT32_MAX));
    t.exponent = e;
    if (n <= 5) {
        // Both early returns leave digits and minor at their default of 1. The second one reduces
        // the axis to a single step, a count that passes the fit tests of the callers.
        if (n == -1) return t;
        if (n <= 1 && t.count != 1) {
            t.step = 2 * step;
            t.count = 1;
            return t;
        }
    }
    // digits is the power of ten of the end farther from zero, so 120 gives 2, and
    // MakeNumberFormat adds the missing place. On a logarithmic axis first and last are still
    // exponents here; this has to stay ahead of the conversion below, because YTickLabels prints
    // the exponent with the resulting format.
    const double v = std::fabs(t.last) > std::fabs(t.first) ? t.last : t.first;
    t.digits = v > 0 ? ToInt(lg(v)) : v < 0 ? ToInt(-lg(-v)) : 1;
    // Minor ticks fall on round values: a step of 20 is split into 2 parts, 50 into 5, and 250
    // into 5 parts of 50. A step below f, such as 0.5, is not split.
    if (f == 2.5)
        t.minor = t.step > 2.5 ? 5 : 1;
    else
        t.minor = t.step >= f ? static_cast<int32_t>(f) : 1;
    // A step of one decade gets the ten subdivisions that YTicks spaces logarithmically; wider
    // steps get none.
    if (!linear) {
        t.first = std::pow(10.0, t.first);
        t.last = std::pow(10.0, t.last);
        t.minor = t.step == 1 ? 10 : 1;
    }
    return t;
}

// Digits 2 with exponent 1 gives %3.0f, digits 0 with exponent -1 gives %2.1f. The width leaves
// out the decimal point, which cuts nothing off because a printf width is a minimum.
NumberFormat MakeNumberFormat(int32_t digits, int32_t exponent, char out[8])
{
    NumberFormat f{};
    if (digits > 0) {
        f.width = digits + 1;
        f.decimals = exponent > 0 ? 0 : -exponent;
        f.width += f.decimals;
    } else {
        f.decimals = std::abs(exponent);
        f.width = f.decimals + 1;
    }
    // Widths and decimals beyond two digits cannot come from doubles; kept within the 8 bytes.
    f.width = std::clamp(f.width, 0, 99);
    f.decimals = std::clamp(f.decimals, 0, 99);
    // The longest result, %99.99f, takes 7 characters and the terminator.
    std::snprintf(out, 8, "%c%d.%df", '%', f.width, f.decimals);
    return f;
}

void CalcXAxisLabels(DisplayRecord& d, const AxisInputs& in)
{
    AxisParams& a = d.axis;
    // With the grid and both tick rows off, the record keeps the x layout it had.
    if (!a.xbGrid && !a.xbTickTop && !a.xbTickBottom) return;
    // At precession 90 or 270 the rows of the isometric view run along x, and CalcDepthAxisLabels
    // takes the columns.
    const bool rows = d.viewKind == ViewIso && (d.iso.precession == 90 || d.iso.precession == 270);
    double lo = rows ? d.view.yFirst : d.view.xFirst;
    const int64_t N = std::max<int64_t>(rows ? d.view.yCount : d.view.xCount, 1);
    double hi = lo + static_cast<double>(N) - 1;
    if (in.xCalibrated) {
        lo = in.xCalLow;
        hi = in.xCalHigh;
    }
    const int32_t W = d.full.xPixels;
    const int32_t cw = std::max(in.charWidth, 1);
    int64_t n;
    // With more pixels than channels the search starts from one tick per channel, otherwise from
    // one per three characters of width.
    if (W > N) {
        hi = Extend(lo, hi, W, N);
        n = N;
    } else {
        n = W / (3 * cw);
    }
    n = std::max<int64_t>(n, 2);
    TickStep t;
    NumberFormat f{};
    for (int guard = 0; guard < kMaxReductions; ++guard) {
        t = ChooseTickStep(1, lo, hi, static_cast<int>(std::min<int64_t>(n, INT32_MAX)), 0);
        f = MakeNumberFormat(t.digits, t.exponent, a.xFormat);
        // Labels may use half of the axis, the rest stays as gaps. With W = 600, cw = 7 and a
        // width of 3, 21 steps need 882 pixels and are too many, while 11 need 462 and are kept.
        // Two steps or fewer are accepted at any width.
        if (static_cast<double>(f.width + f.decimals) * t.count * cw * 2 > W && t.count > 2 && n > 1) {
            --n;
            continue;
        }
        break;
    }
    a.xLow = lo;
    a.xHigh = hi;
    a.xFirst = t.first;
    a.xStep = t.step;
    a.xCount = t.count;
    a.xMinor = t.minor;
}

void CalcYAxisLabels(DisplayRecord& d, const AxisInputs& in)
{
    AxisParams& a = d.axis;
    if (!a.ybGrid && !a.ybTickLeft && !a.ybTickRight) return;
    const int32_t ch = std::max(in.charHeight, 1);
    double lo, hi;
    int64_t N;
    int32_t H = d.full.yPixels;
    int linear = 1;
    int32_t o = 0;
    if (d.viewKind == ViewMap) {
        lo = d.view.yFirst;
        N = std::max<int64_t>(d.view.yCount, 1);
        hi = lo + static_cast<double>(N) - 1;
        if (in.yCalibrated) {
            lo = in.yCalLow;
            hi = in.yCalHigh;
        }
        if (H > N) hi = Extend(lo, hi, H, N);
    } else {
        lo = d.view.lower;
        hi = d.view.lower + d.view.span - 1;
        // The span is limited before the cast, because converting a double beyond the int64_t
        // range is undefined.
        N = std::max<int64_t>(static_cast<int64_t>(std::clamp(d.view.span, 1.0, 9e18)), 1);
        o = in.yCountOffset;
        // Outside the two kinds excepted here, the offset comes off the limits before the factor
        // is applied below, so the labels show calfact3 * (count - o).
        if (d.derivedKind != DerivedKind::YProjection && d.derivedKind != 0x600) {
            lo -= o;
            hi -= o;
        }
        // The front face gets this fraction of the height and the depth axis the remainder. H has
        // to shrink before Extend and the fit test use it.
        if (d.viewKind == ViewIso) H = ToInt(H * d.iso.heightFraction);
        if (H > N) hi = Extend(lo, hi, H, N);
        if (o != 0 && a.ycaluse) {
            lo *= in.calfact3;
            hi *= in.calfact3;
        }
        linear = d.scale.scaletype == kScaleLinear ? 1 : 0;
    }
    int64_t n = H > N ? (N > 4000000000LL ? 2 : N) : H / (2 * ch);
    n = std::max<int64_t>(n, 2);
    TickStep t;
    for (int guard = 0; guard < kMaxReductions; ++guard) {
        t = ChooseTickStep(linear, lo, hi, static_cast<int>(std::min<int64_t>(n, INT32_MAX)), 0);
        MakeNumberFormat(t.digits, t.exponent, a.yFormat);
        // Each step needs two text lines: at H = 400 and ch = 14, 15 steps need 420 pixels and are
        // too many, 14 need 392 and fit.
        if (static_cast<double>(t.count) * ch * 2 > H && t.count >= 3) {
            if (--n <= 0) break;
            continue;
        }
        // Logarithmic labels stand at whole powers of ten, so a step below one decade asks for
        // fewer ticks, and one decade is forced when n runs out.
        if (!linear && t.step < 1) {
            if (--n <= 0) {
                t.step = 1;
                break;
            }
            continue;
        }
        break;
    }
    a.yCount = t.count;
    a.yMinor = t.minor;
    a.yLow = Single(lo);
    a.yHigh = Single(hi);
    a.yStep = Single(t.step);
    a.yFirst = Single(t.first);
    // With a calfact3 of 0 the record keeps the yOffset it had.
    if (in.calfact3 != 0) a.yOffset = o;
}

// The depth axis follows the switches of the x axis but the calibration of y. It covers the
// channel direction that CalcXAxisLabels does not use: rows at precession 0 or 180, columns at 90
// or 270.
void CalcDepthAxisLabels(DisplayRecord& d, const AxisInputs& in)
{
    AxisParams& a = d.axis;
    if (d.viewKind != ViewIso || (!a.xbGrid && !a.xbTickTop && !a.xbTickBottom)) return;
    const bool rows = d.iso.precession == 0 || d.iso.precession == 180;
    double lo = rows ? d.view.yFirst : d.view.xFirst;
    const int64_t N = std::max<int64_t>(rows ? d.view.yCount : d.view.xCount, 1);
    double hi = lo + static_cast<double>(N) - 1;
    if (in.yCalibrated) {
        lo = in.yCalLow;
        hi = in.yCalHigh;
    }
    const int32_t ch = std::max(in.charHeight, 1);
    const int32_t H = ToInt((1 - d.iso.heightFraction) * d.full.yPixels);
    int64_t n;
    if (H > N) {
        hi = Extend(lo, hi, H, N);
        n = N;
    } else {
        n = H / ch;
    }
    n = std::max<int64_t>(n, 2);
    TickStep t;
    for (int guard = 0; guard < kMaxReductions; ++guard) {
        t = ChooseTickStep(1, lo, hi, static_cast<int>(std::min<int64_t>(n, INT32_MAX)), 0);
        MakeNumberFormat(t.digits, t.exponent, a.depthFormat);
        // One text line per step is enough here, half of what the y axis asks for: at H = 100 and
        // ch = 14, 7 steps need 98 pixels and fit.
        if (static_cast<double>(t.count) * ch > H && t.count >= 3 && n > 1) {
            --n;
            continue;
        }
        break;
    }
    a.depthCount = t.count;
    a.depthMinor = t.minor;
    a.depthLow = Single(lo);
    a.depthHigh = Single(hi);
    a.depthStep = Single(t.step);
    a.depthFirst = Single(t.first);
}

std::vector<Tick> XTicks(const AxisParams& a, int32_t W)
{
    std::vector<Tick> ticks;
    const double range = a.xHigh - a.xLow;
    const int32_t minor = std::max(a.xMinor, 1);
    // A calibration that falls from left to right gives a negative range, and the axis then gets
    // no ticks.
    if (range <= 0 || a.xStep <= 0) return ticks;
    const int64_t total = static_cast<int64_t>(a.xCount) * minor;
    for (int64_t i = 0; i < total && i < 100000; ++i) {
        // With limits 0 and 100, step 20, minor 2 and W = 500, i = 1 gives a minor tick at 50 and
        // i = 2 a major one at 100. A first value below xLow gives a negative position, which is
        // dropped.
        const int32_t x = ToInt(i * (a.xStep / minor) / range * W + (a.xFirst - a.xLow) / range * W);
        if (x >= 0 && x <= W) ticks.push_back({x, i % minor == 0});
    }
    return ticks;
}

std::vector<Tick> YTicks(const AxisParams& a, int32_t H, bool linear, bool iso)
{
    std::vector<Tick> ticks;
    const int32_t minor = std::max(a.yMinor, 1);
    const int64_t total = std::min<int64_t>(static_cast<int64_t>(a.yCount) * minor, 100000);
    if (linear) {
        const double range = a.yHigh - a.yLow;
        if (range <= 0 || a.yStep <= 0) return ticks;
        const double half = iso ? 0.0 : 0.5;
        for (int64_t i = 0; i < total; ++i) {
            // YGridLines and the linear YTickLabels add the same 0.5, so that a major tick, its
            // line and its label meet.
            const int32_t y = H - ToInt(i * (a.yStep / minor) / range * H + (a.yFirst - a.yLow) / range * H + half);
            if (y >= 0 && y <= H) ticks.push_back({y, i % minor == 0});
        }
        return ticks;
    }
    const double decades = lg(a.yHigh) - lg(a.yLow);
    if (decades <= 0) return ticks;
    // P is the pixels per step. ChooseTickStep sets minor to 10 only for a step of one decade, so
    // in that branch P is also the pixels per decade.
    const double P = H * a.yStep / decades;
    for (int64_t i = 0; i < total; ++i) {
        int32_t pos;
        bool major = true;
        if (minor == 10) {
            const int64_t k = i / 10, j = i % 10;
            // lg(1) is 0, so j = 0 would repeat the end of the decade before. With P = 100, j = 1
            // stands for the value 2 and lies 30 pixels up, and j = 9 reaches the next power of
            // ten at 100, the major tick.
            if (j == 0) continue;
            pos = ToInt(lg(static_cast<double>(j + 1)) * P) + ToInt(k * P);
            major = j == 9;
        } else {
            pos = ToInt(i * P);
        }
        const int32_t y = H - pos;
        if (y >= 0 && y <= H) ticks.push_back({y, major});
    }
    return ticks;
}

std::vector<int32_t> XGridLines(const AxisParams& a, int32_t W)
{
    std::vector<int32_t> lines;
    const double range = a.xHigh - a.xLow;
    if (range <= 0 || a.xStep <= 0) return lines;
    // On an axis that starts at 0 the first line would lie on the axis edge, so it is left out.
    for (int32_t i = a.xLow == 0 ? 1 : 0; i < a.xCount && i < 100000; ++i) {
        const int32_t x = ToInt(i * a.xStep / range * W + (a.xFirst - a.xLow) / range * W);
        if (x >= 0 && x <= W) lines.push_back(x);
    }
    return lines;
}

std::vector<int32_t> YGridLines(const AxisParams& a, int32_t H, bool linear)
{
    std::vector<int32_t> lines;
    const double range = linear ? a.yHigh - a.yLow : lg(a.yHigh) - lg(a.yLow);
    if (range <= 0 || a.yStep <= 0) return lines;
    for (int32_t i = a.yLow == 0 ? 1 : 0; i < a.yCount && i < 100000; ++i) {
        // Logarithmic lines are counted in steps from the bottom edge, as in YTicks, so yFirst
        // plays no part.
        const double offset = linear ? (a.yFirst - a.yLow) / range * H : 0.0;
        const int32_t y = H - ToInt(i * a.yStep / range * H + offset + 0.5);
        if (y >= 0 && y <= H) lines.push_back(y);
    }
    return lines;
}

namespace {

// Takes off the padding that a width such as %5.0f puts before short numbers.
std::string Trimmed(const char* text)
{
    while (*text == ' ') ++text;
    return text;
}

std::string Format(const char* format, double v)
{
    char fmt[8];
    // All 8 bytes are copied whatever the text length, so format has to point to a buffer of at
    // least that size.
    std::memcpy(fmt, format, sizeof fmt);
    fmt[7] = '\0';
    // The formats are ours ("%c%d.%df"); anything else prints with a plain %g.
    if (fmt[0] != '%' || std::strchr(fmt, 'n') || std::strchr(fmt, 's')) std::strcpy(fmt, "%g");
    char text[96];
    std::snprintf(text, sizeof text, fmt, v);
    return Trimmed(text);
}

} // namespace

std::vector<TickLabel> XTickLabels(const AxisParams& a, int32_t W)
{
    std::vector<TickLabel> labels;
    const double range = a.xHigh - a.xLow;
    if (range <= 0 || a.xStep <= 0) return labels;
    // k includes xCount, one step further than XTicks goes, so an end value inside the range still
    // gets its label.
    for (int32_t k = 0; k <= a.xCount && k < 100000; ++k) {
        const double v = a.xFirst + k * a.xStep;
        if (v < a.xLow || v > a.xHigh) continue;
        labels.push_back({v, ToInt((v - a.xLow) / range * W), Format(a.xFormat, v), {}});
    }
    return labels;
}

std::vector<TickLabel> YTickLabels(const AxisParams& a, int32_t H, bool linear)
{
    std::vector<TickLabel> labels;
    if (a.yStep <= 0) return labels;
    if (linear) {
        const double range = a.yHigh - a.yLow;
        if (range <= 0) return labels;
        bool millions = false;
        for (int32_t k = 0; k <= a.yCount && k < 100000; ++k) {
            const double v = a.yFirst + k * a.yStep;
            if (v < a.yLow || v > a.yHigh) continue;
            const int32_t y = H - ToInt((v - a.yLow) / range * H + 0.5);
            // v rises with k, so once the switch is set it holds for the labels that follow:
            // 20000000 becomes 20*10 with a raised 6.
            if (v >= 1e7) millions = true;
            TickLabel l{v, y, Format(a.yFormat, millions ? v / 1e6 : v), {}};
            char text[96];
            std::snprintf(text, sizeof text, "%s", l.text.c_str());
            l.text = FormatThousands(text, sizeof text);
            if (millions) {
                char suffix[8];
                std::snprintf(suffix, sizeof suffix, "*%d", 10);
                l.text += suffix;
                l.raised = "6";
            }
            labels.push_back(l);
        }
        return labels;
    }
    const double low = lg(a.yLow), decades = lg(a.yHigh) - low;
    if (decades <= 0) return labels;
    // yFirst is a power of ten that went through single precision; rounding its logarithm restores
    // the whole exponent. The lower bound keeps log10 away from zero and negative values.
    const double firstExp = std::round(std::log10(std::max(a.yFirst, 1e-300)));
    for (int32_t k = 0; k <= a.yCount && k < 1000; ++k) {
        const double e = firstExp + k * a.yStep;
        const double v = std::pow(10.0, e);
        // The tolerance keeps a decade at the axis end when pow and the stored limit differ in
        // their last bits.
        if (v < a.yLow * (1 - 1e-9) || v > a.yHigh * (1 + 1e-9)) continue;
        const int32_t y = H - ToInt((e - low) / decades * H);
        labels.push_back({v, y, "10", Format(a.yFormat, e)});
    }
    return labels;
}

std::string AxisTitle(const char* comment, size_t size, bool ownSpectrum)
{
    // The length is bounded by size, so a comment that fills its field without a terminator can be
    // passed.
    std::string text(comment, strnlen(comment, size));
    if (!ownSpectrum) return text;
    text = text.substr(0, 15);
    const size_t x = text.find('x');
    if (x == std::string::npos) return text;
    if (!text.empty() && text[0] == 'R') return text.substr(0, x);
    // Skips the 'x' and the character after it: "ADC1 x Energy" gives "Energy". The length test is
    // needed because substr throws for a start past the end, as "ax" would cause.
    return x + 2 < text.size() ? text.substr(x + 2) : std::string();
}
