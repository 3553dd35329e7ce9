/*
 * Converts between channels, counts and pixels for single, MAP and isometric displays, and works
 * out the value a display shows at a channel. Single counts are read through RecordCount, except
 * that ChannelRunMinMax walks the mapped view directly and custom transforms apply their own
 * limit. Projections first get their ROI from GetDisplayRoiBounds, whose result decides which
 * summing function runs over the source display's cells. Zoom comes from the record's view region,
 * while pixel positions come from its full region.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>

#include "CustomTransform.h"
#include "DisplaySeam.h"
#include "PlotMath.h"
#include "ServerData.h"

uint32_t RecordCount(const DisplayRecord& d, int64_t channel)
{
    if (channel < 0 || channel >= d.channels) return 0;
    return CountAt(d.spectrum, channel);
}

void ChannelToPixel(const DisplayRecord& d, int32_t xChannel, int32_t yChannel, int32_t* xPixel, int32_t* yPixel,
                    double value, int mode)
{
    if (d.viewKind == ViewIso) {
        IsoProject(d, xPixel, yPixel, xChannel, yChannel);
        return;
    }
    const DisplayRegion& v = d.view;
    if (d.viewKind == ViewMap) {
        // Widened to 64 bits so that the products of channel distance and pixel size below can't
        // overflow before they are divided.
        const int64_t L = d.full.xPixStart, T = d.full.yPixStart, W = d.full.xPixels, H = d.full.yPixels;
        const int64_t dx = static_cast<int64_t>(xChannel) - v.xFirst;
        const int64_t dy = static_cast<int64_t>(yChannel) - v.yFirst;
        if (mode == 0) {
            *xPixel = v.xCount > 0 ? static_cast<int32_t>(std::clamp<int64_t>(dx * W / v.xCount + L, INT32_MIN, INT32_MAX))
                                   : static_cast<int32_t>(L);
            *yPixel = v.yCount > 0 ? static_cast<int32_t>(std::clamp<int64_t>(T - dy * H / v.yCount + H, INT32_MIN, INT32_MAX))
                                   : static_cast<int32_t>(T + H);
        } else {
            *xPixel = ToInt(v.xCount > 0 ? static_cast<double>(dx) * W / v.xCount + L : static_cast<double>(L));
            *yPixel = ToInt(v.yCount > 0 ? static_cast<double>(T + H) - static_cast<double>(dy) * H / v.yCount
                                         : static_cast<double>(T + H));
        }
        return;
    }
    // In a single view the x pixel depends on the channel alone and the y pixel on `value` alone;
    // yChannel and mode play no part.
    const int64_t L = d.full.xPixStart, T = d.full.yPixStart, W = d.full.xPixels, H = d.full.yPixels;
    const int64_t dx = static_cast<int64_t>(xChannel) - v.xFirst;
    if (v.xCount <= 0)
        *xPixel = static_cast<int32_t>(L);
    else if (W >= v.xCount)
        *xPixel = static_cast<int32_t>(std::clamp<int64_t>(dx * W / v.xCount + L, INT32_MIN, INT32_MAX));
    else
        *xPixel = ToInt(static_cast<double>(dx) * static_cast<double>(W) / v.xCount + static_cast<double>(L));
    // The plot's last pixel row; k counts upwards from it. On a linear scale with lower 0, span
    // 1000 and H 200, a value of 500 gives k = 100.
    const int64_t bottom = T + H - 1;
    int32_t k = 0;
    if (d.scale.scaletype == kScaleLinear) {
        k = DivToInt((value - v.lower) * static_cast<double>(H), v.span);
    } else {
        // A logarithm needs a positive base, so a lower limit under 2 starts the axis at 0.1. A
        // value of 0 keeps k = 0 and lies on the bottom row. With upper 1000, a value of 10
        // reaches half the height: log(100) / log(10000).
        const double b = v.lower < 2 ? 0.1 : v.lower;
        if (value != 0.0 && v.upper > v.lower)
            k = DivToInt(std::log(value / b) * static_cast<double>(H), std::log(v.upper / b));
    }
    *yPixel = static_cast<int32_t>(std::clamp<int64_t>(bottom - k, INT32_MIN, INT32_MAX));
}

namespace {

// The count that the pixel-to-channel search compares, by derived kind; -1 where the kind
// keeps the first channel of the pixel.
int64_t KindCount(const DisplayRecord& d, int64_t c)
{
    // A 2-D spectrum is stored row after row. With xdim 256 and derivedParam 3, position 10 of a
    // YSlice is channel 10 + 256 * 3 = 778, and position 10 of an XSlice is 256 * 10 + 3 = 2563.
    const int64_t xdim = SettingXdim(d.spectrum);
    switch (d.derivedKind) {
    case DerivedKind::Plain:
    case DerivedKind::FirstHalf:
        return RecordCount(d, c);
    case DerivedKind::YSlice:
        return RecordCount(d, c + xdim * d.derivedParam);
    case DerivedKind::XSlice:
        return RecordCount(d, xdim * c + d.derivedParam);
    case DerivedKind::SecondHalf:
        return RecordCount(d, d.rowLength + c);
    default:
        return -1;
    }
}

} // namespace

void PixelToChannel(const DisplayRecord& d, int32_t xPixel, int32_t yPixel, int32_t* xChannel, int32_t* yChannel,
                    double* value)
{
    // The outputs stay untouched here, so a caller must have set them beforehand.
    if (d.viewKind == ViewIso) return;
    const DisplayRegion& v = d.view;
    const int32_t L = d.full.xPixStart, T = d.full.yPixStart, W = d.full.xPixels, H = d.full.yPixels;
    const double dx = static_cast<double>(xPixel) - L;
    // Dividing by W - 1 lets the last pixel reach the full xCount; the result is limited to
    // full.xLast further down. A plot one pixel wide divides by 1 instead of 0.
    const double w1 = W > 1 ? W - 1 : 1;
    int64_t x;
    if (W > v.xCount) {
        // ChannelToPixel rounds down when the width is no multiple of the channel count; the extra
        // pixel makes up for it. With W 500 and xCount 200, channel 3 lies at pixel 7. Back again,
        // 7 * 200 / 499 would give 2, but 8 * 200 / 499 gives 3. The two edge pixels are left out
        // so that they keep their exact ends.
        const bool inner = v.xCount > 0 && W % v.xCount != 0 && xPixel != L && xPixel != L + W - 1;
        x = static_cast<int64_t>(ToInt((inner ? dx + 1 : dx) * v.xCount / w1)) + v.xFirst;
    } else if (d.viewKind == ViewMap) {
        x = ToInt(dx * v.xCount / w1 + v.xFirst);
    } else {
        // With no more pixels than channels, one pixel stands for the run c0..c1, both included.
        // For W 100, xCount 1000 and dx 10 that is 101..111, counted from xFirst. Neighbouring
        // pixels share their border channel.
        const int64_t c0 = std::max<int64_t>(ToInt(dx * v.xCount / w1 + v.xFirst), 0);
        const int64_t c1 = std::min<int64_t>(ToInt((dx + 1) * v.xCount / w1 + v.xFirst), d.full.xLast);
        x = c0;
        // Real counts are never negative, so this tests only whether the derived kind has counts
        // to compare. The other kinds keep c0.
        if (KindCount(d, c0) >= 0) {
            // The highest count of the pixel's channels; on ties the highest channel.
            int64_t best = -1;
            for (int64_t c = c1; c >= c0; --c) {
                const int64_t n = KindCount(d, c);
                if (n > best) {
                    best = n;
                    x = c;
                }
            }
        }
    }
    *xChannel = static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(x, d.full.xLast), INT32_MIN, INT32_MAX));
    if (d.viewKind == ViewMap) {
        // The bottom pixel row gives r = 1 and the top one r = H. With H 100 and yCount 50 these
        // become rows 0 and 50 above yFirst, and the limit to yLast catches the second. There is
        // no lower limit: a pixel far enough below the plot gives a row before yFirst.
        const double r = static_cast<double>(T) - yPixel + H;
        const double rows = H <= v.yCount ? DivToInt(r * v.yCount, H) : DivToInt(r * v.yCount, H - 1);
        *yChannel = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(rows) + v.yFirst, v.yLast));
        return;
    }

    const double up = static_cast<double>(T) - yPixel + H; // pixels above the row below the plot
    if (d.scale.scaletype != kScaleLinear) {
        // Inverse of the logarithmic branch of ChannelToPixel. On the bottom row e is 0, so the
        // value is b itself, which becomes 0 when b is 0.1.
        const double b = v.lower > 1 ? v.lower : 0.1;
        const double e = H > 0 ? std::log(v.upper / b) * (H - 1 + T - yPixel) / H : 0.0;
        *value = static_cast<double>(ToInt(b * std::exp(e)));
    } else if (v.span >= H) {
        *value = H > 0 ? static_cast<double>(ToInt(up * v.span / H + v.lower)) : v.lower;
    } else {
        // Here the plot has more pixels than count steps, so several pixels share one value. The
        // minimum of 1 keeps the modulo below from dividing by 0 when the span is under 1.
        const int64_t g = std::max<int64_t>(ToInt(v.span), 1);
        const int64_t upInt = static_cast<int64_t>(up);
        int64_t n = H > 0 ? upInt * ToInt(v.span) / H : 0;
        // Matters for a span with a fraction: with span 30.5, H 100 and 66 pixels up, the
        // whole-number product gives 1980 / 100 = 19, while the full span gives 2013 / 100 = 20.
        if (H > 0 && H % g != 0 && yPixel != T && upInt != 0)
            n = std::max<int64_t>(n, ToInt(up * v.span) / H);
        *value = static_cast<double>(n + v.lower);
    }
}

void LogAxisParams(double* offset, double* factor, double lower, double upper, int32_t n)
{
    // The offset places b at pixel n - 1 and the upper limit one pixel before the origin. With b
    // 0.1, upper 1000 and n 400, the factor is 100 and the offset 299, so a count of 10 lies at
    // 299 - 100 = 199.
    const double b = lower >= 2 ? lower : 0.1;
    // An axis without extent would divide by log10(1) = 0 or run backwards; factor 0 puts all
    // counts at pixel n - 1 instead.
    if (upper <= b) {
        *offset = n - 1;
        *factor = 0.0;
        return;
    }
    *factor = n / std::log10(upper / b);
    *offset = std::log10(b) * *factor + n - 1;
}

void ChannelRunMinMax(const DisplayRecord& d, int64_t base, int64_t first, int, int64_t n, uint32_t* min,
                      double* max)
{
    // n is the distance to the last channel, not the number of channels: first 10 and n 5 cover
    // 10..15, and n = 0 covers one. A negative n or an unmapped spectrum leaves min and max alone.
    if (n < 0 || MappedChannels(d.spectrum) == 0) return;
    const int64_t lo = base + first;
    const int64_t hi = lo + n; // inclusive
    // Channels outside the record or the view read as 0.
    const int64_t readable = std::min<int64_t>(d.channels, MappedChannels(d.spectrum));
    // p is indexed below without further checks, so a..b must stay within both the record and the
    // mapped view.
    const int64_t a = std::max<int64_t>(lo, 0);
    const int64_t b = std::min<int64_t>(hi, readable - 1);
    uint32_t mn = *min;
    uint32_t mx = 0;
    bool any = false;
    if (a <= b) {
        const uint32_t* p = gServer.views[d.spectrum].countsview;
        int64_t c = a;
        // Four separate pairs of extremes keep one channel's comparison from waiting for the
        // previous one. All minima start at the caller's value, so a pair that a short run never
        // uses can't change the result.
        uint32_t m0 = mn, m1 = mn, m2 = mn, m3 = mn, x0 = 0, x1 = 0, x2 = 0, x3 = 0;
        for (; c + 3 <= b; c += 4) {
            m0 = std::min(m0, p[c]);
            x0 = std::max(x0, p[c]);
            m1 = std::min(m1, p[c + 1]);
            x1 = std::max(x1, p[c + 1]);
            m2 = std::min(m2, p[c + 2]);
            x2 = std::max(x2, p[c + 2]);
            m3 = std::min(m3, p[c + 3]);
            x3 = std::max(x3, p[c + 3]);
        }
        // The up to three channels left over go into the first pair.
        for (; c <= b; ++c) {
            m0 = std::min(m0, p[c]);
            x0 = std::max(x0, p[c]);
        }
        mn = std::min(std::min(m0, m1), std::min(m2, m3));
        mx = std::max(std::max(x0, x1), std::max(x2, x3));
        any = true;
    }
    // With 1024 readable channels, a run 1020..1030 takes its maximum from 1020..1023, and its
    // minimum becomes 0.
    if (lo < a || hi > b) { // some channels of the run lie outside: they count as 0
        mn = 0;
        any = true;
    }
    if (!any) return;
    *min = std::min(*min, mn);
    *max = std::max(*max, static_cast<double>(mx));
}

int64_t RowOffset(const DisplayRecord& d, int64_t row)
{
    return row * SettingXdim(d.spectrum);
}

uint32_t GetChannelValue(const DisplayRecord& d, int64_t a, int64_t b)
{
    return RecordCount(d, a + b);
}

int64_t SplitChannel(DisplayRecord& d, int64_t linear, int32_t* x, int32_t* y)
{
    // A row length that names no rows (0, or a negative one from a bad record) becomes the
    // spectrum's x dimension, or 1.
    if (d.rowLength <= 0) d.rowLength = SettingXdim(d.spectrum) > 0 ? SettingXdim(d.spectrum) : 1;
    // Linear channel 1000 with row length 256 gives y = 3 and x = 232, and 768 is returned.
    const int64_t yy = linear / d.rowLength;
    *y = static_cast<int32_t>(yy);
    *x = static_cast<int32_t>(linear - yy * d.rowLength);
    return yy * d.rowLength;
}

int GetDisplayRoiBounds(const DisplayRecord& d, int32_t* x1, int32_t* x2, int32_t* y1, int32_t* y2, int32_t* roi)
{
    const int32_t param = d.derivedParam;
    if (param < 0) return 0;
    // Small values are indexes into the spectrum's ROI pairs. Values from 0x10000 up are shaped
    // ROI handles: 0x20003 means id 2, slot 3.
    if (param >= 0x10000) {
        ShapedRoiRef shaped{};
        if (!SeamShapedRoi(param, &shaped)) return 0;
        *x1 = shaped.left;
        *x2 = shaped.right;
        *y1 = shaped.bottom;
        *y2 = shaped.top;
        *roi = param;
        // Kind 2 bounds exclude x2 and y2, while those of kinds 1 and 3 include them. A caller has
        // to pick the summing function that matches the kind.
        return 2;
    }
    // Not const, because SplitChannel may replace a row length that names no rows in the source
    // record.
    DisplayRecord* source = DisplayAt(d.sourceDisplay);
    const int s = d.spectrum;
    if (!source || !IsSpectrum(s)) return 0;
    // The count comes from the server's setting; clamping it keeps param inside the pair array.
    const int32_t count = std::clamp(gServer.settings[s].roicount, 0, kMaxRois);
    const auto* rois = static_cast<const RoiPairs*>(gServer.views[s].roiview);
    if (param >= count || !rois || gServer.bytes[s].roi < sizeof(RoiPairs)) return 0;
    const RoiPair pair = rois->pair[param];
    // `end` is exclusive and unsigned, so it is tested for 0 before 1 is subtracted, which would
    // otherwise wrap to a huge channel.
    if (pair.end < 1 || pair.end - 1 > static_cast<uint32_t>(SettingRange(s)) || pair.first >= pair.end) return 0;
    int32_t x = 0, y = 0;
    // The pair's first and last channels are two opposite corners of the rectangle. With row
    // length 256, first 514 and end 1291 give (2, 2) and (10, 5): columns 2..10 of rows 2..5.
    SplitChannel(*source, pair.first, &x, &y);
    *x1 = x;
    *y1 = y;
    SplitChannel(*source, static_cast<int64_t>(pair.end) - 1, &x, &y);
    *x2 = x;
    *y2 = y;
    *roi = param;
    const bool plainSingle = source->viewKind == ViewSingle && source->derivedKind == DerivedKind::Plain;
    if (source->axis.yOffset != 0 || (d.derivedKind == DerivedKind::YProjection && plainSingle)) return 3;
    return 1;
}

double GetDisplayValue(const DisplayRecord& d, int64_t channel)
{
    if (d.derivedKind == DerivedKind::XProjection || d.derivedKind == DerivedKind::YProjection) {
        int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, roi = 0;
        const int kind = GetDisplayRoiBounds(d, &x1, &x2, &y1, &y2, &roi);
        const DisplayRecord* source = DisplayAt(d.sourceDisplay);
        // The upper limit allows the narrowing to 32 bits that follows.
        if (kind == 0 || !source || channel < 0 || channel > INT32_MAX) return 0.0;
        const int32_t c = static_cast<int32_t>(channel);
        if (d.derivedKind == DerivedKind::XProjection) {
            if (kind == 2) return SumColumnInPoly(*source, c, x1, x2, y1, y2, roi);
            return kind == 1 ? SumColumnInRect(*source, c, x1, x2, y1, y2) : 0.0;
        }
        if (kind == 1) return SumRowInRect(*source, c, x1, x2, y1, y2);
        if (kind == 2) return SumRowInPoly(*source, c, x1, x2, y1, y2, roi);
        // The count-value distribution: how often the value origin + channel occurs.
        if (y1 > y2) return 0.0;
        // Each channel stands for one count value: with yLow 100 and yOffset 20, channel 5 asks
        // how often 125 occurs. The bounds y1..y2 serve as the linear channels to search, not as
        // rows.
        const int64_t value = static_cast<int64_t>(ToInt(source->axis.yLow)) + source->axis.yOffset + channel;
        return CountEqualValues(*source, value, y1, y2);
    }
    if (d.derivedKind & DerivedKind::FormulaMask) return CustomDisplayValue(d, channel);
    // Kinds without a count of their own report -1 and show as 0.
    const int64_t value = KindCount(d, channel);
    return value < 0 ? 0.0 : static_cast<double>(value);
}

double CustomDisplayValue(const DisplayRecord& d, int64_t channel)
{
    // The formula gets the spectrum's count of the channel and may replace it by any signed value.
    const int64_t raw = channel >= 0 && channel < MappedChannels(d.spectrum) ? CountAt(d.spectrum, channel) : 0;
    // Stays the result if the formula sets nothing. The raw count above is limited by the mapped
    // view alone, not by the record's channels, and is capped at INT32_MAX because the formula
    // takes a signed number.
    int32_t value = 0;
    CustomValue(d, channel, static_cast<int32_t>(std::min<int64_t>(raw, INT32_MAX)), &value);
    return value;
}

int PointInPlot(const DisplayRecord& d, int32_t x, int32_t y)
{
    const DisplayRegion& f = d.full;
    // The right and bottom edges are exclusive, so adjoining plots don't both claim a pixel.
    return x >= f.xPixStart && x < f.xPixStart + f.xPixels && y >= f.yPixStart && y < f.yPixStart + f.yPixels;
}

void IsoProject(const DisplayRecord& d, int32_t* xPixel, int32_t* yPixel, int32_t x, int32_t y)
{
    const DisplayRegion& v = d.view;
    const int64_t L = d.full.xPixStart, T = d.full.yPixStart, W = d.full.xPixels, H = d.full.yPixels;
    const double h = d.iso.heightFraction;
    const int p = ToInt(d.iso.precession);
    // vH is the height of the count axis, and D the width left for the cells once the slant of the
    // depth axis is taken off. With W 400, H 200, heightFraction 0.5 and a tilt of 45 degrees, vH
    // is 100 and D is 300.
    const int64_t vH = ToInt(static_cast<double>(H) * h);
    const int64_t D = W - ToInt((1 - h) * static_cast<double>(H) / std::tan(d.iso.tilt * 0.0174532925));
    // A quarter turn swaps the axes: a, na and u then describe y across the screen, and b, nb and
    // w describe x into the depth. Angles other than 90, 180 and 270 are drawn unturned.
    const bool turned = p == 90 || p == 270;
    const int64_t a = turned ? v.yFirst : v.xFirst, na = turned ? v.yCount : v.xCount;
    const int64_t b = turned ? v.xFirst : v.yFirst, nb = turned ? v.xCount : v.yCount;
    const int64_t u = turned ? y : x, w = turned ? x : y;
    // Mirrors the index where the rotation reverses an axis: at 180 degrees, with 64 columns from
    // 0, x = 0 becomes i = 63.
    const int64_t i = (p == 90 || p == 180) ? a + na - 1 - u : u - a;
    const int64_t j = (p == 180 || p == 270) ? b + nb - 1 - w : w - b;
    const int64_t depth = ToInt((1 - h) * static_cast<double>(H));
    // Cells further back move up by dy and right by dx. With the sizes above and nb 50, j = 10
    // moves a cell 20 pixels in both directions.
    const int64_t dy = nb != 0 ? j * depth / nb : 0;
    const int64_t dx = nb != 0 ? (W - D) * j / nb : 0;
    const int64_t di = na != 0 ? i * D / na : 0;
    const double c = RecordCount(d, static_cast<int64_t>(d.full.xCount) * y + x);
    // z is measured downwards from the top of the count axis: vH is the base and 0 the top. Counts
    // below the lower limit stay on the base, and those above the upper limit are cut at the top.
    int64_t z;
    if (c < v.lower) {
        z = vH;
    } else if (c <= v.upper) {
        if (d.scale.scaletype == kScaleLinear) {
            z = ToInt(static_cast<double>(vH) - (c - v.lower) * static_cast<double>(vH) / v.span);
        } else {
            const double base = v.lower >= 2 ? v.lower : 0.1;
            if (v.upper > base) {
                const double f = static_cast<double>(vH) / std::log10(v.upper / base);
                // The same axis as LogAxisParams gives for vH pixels. SafeLog10 is used because an
                // empty cell has count 0.
                z = ToInt(std::log10(base) * f + static_cast<double>(vH) - 1 - SafeLog10(c) * f);
            } else {
                z = vH - 1;
            }
        }
    } else {
        z = 0;
    }
    *xPixel = static_cast<int32_t>(std::clamp<int64_t>(dx + di + L, INT32_MIN, INT32_MAX));
    *yPixel = static_cast<int32_t>(std::clamp<int64_t>(z - dy - vH + H + T, INT32_MIN, INT32_MAX));
}

void GetIsoOrigin(const DisplayRecord& d, int32_t* x, int32_t* y)
{
    // Has to agree with D and vH in IsoProject, or the axes would no longer meet the cells. The
    // result is relative to the plot's corner; xPixStart and yPixStart are not added.
    const double W = d.full.xPixels, H = d.full.yPixels, a = d.iso.heightFraction;
    const double t = std::tan(d.iso.tilt * 0.0174532925);
    *x = static_cast<int32_t>(W) - (t != 0 ? ToInt((1 - a) * H / t) : 0);
    *y = ToInt(H * a);
}

uint32_t SumColumnInRect(const DisplayRecord& d, int32_t x, int32_t x1, int32_t x2, int32_t y1, int32_t y2)
{
    // All four bounds are inclusive, as kind 1 of GetDisplayRoiBounds delivers them.
    if (x < x1 || x > x2 || y1 > y2) return 0;
    const int64_t xdim = SettingXdim(d.spectrum);
    uint32_t sum = 0;
    for (int64_t y = y1; y <= y2; ++y) sum += RecordCount(d, y * xdim + x);
    return sum;
}

uint32_t SumRowInRect(const DisplayRecord& d, int32_t y, int32_t x1, int32_t x2, int32_t y1, int32_t y2)
{
    if (y < y1 || y > y2 || x1 > x2) return 0;
    const int64_t row = static_cast<int64_t>(y) * SettingXdim(d.spectrum);
    uint32_t sum = 0;
    for (int64_t x = x1; x <= x2; ++x) sum += RecordCount(d, row + x);
    return sum;
}

uint32_t SumColumnInPoly(const DisplayRecord& d, int32_t x, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                         int32_t roi)
{
    if (x < x1 || x >= x2 || y1 >= y2) return 0;
    ShapedRoiRef shaped{};
    // The handle is looked up again for the library's entry; if the ROI has gone in the meantime,
    // the sum is 0.
    if (!SeamShapedRoi(roi, &shaped)) return 0;
    const int64_t xdim = SettingXdim(d.spectrum);
    uint32_t sum = 0;
    for (int32_t y = y1; y < y2; ++y)
        if (SeamPointInShapedRoi(shaped.entry, x, y)) sum += RecordCount(d, y * xdim + x);
    return sum;
}

uint32_t SumRowInPoly(const DisplayRecord& d, int32_t y, int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t roi)
{
    if (y < y1 || y >= y2 || x1 >= x2) return 0;
    ShapedRoiRef shaped{};
    if (!SeamShapedRoi(roi, &shaped)) return 0;
    const int64_t row = static_cast<int64_t>(y) * SettingXdim(d.spectrum);
    uint32_t sum = 0;
    for (int32_t x = x1; x < x2; ++x)
        if (SeamPointInShapedRoi(shaped.entry, x, y)) sum += RecordCount(d, row + x);
    return sum;
}

uint32_t CountEqualValues(const DisplayRecord& d, int64_t value, int64_t first, int64_t last)
{
    uint32_t n = 0;
    // The comparison is made in 64 bits, so a negative value matches no count.
    for (int64_t c = first; c <= last; ++c) n += RecordCount(d, c) == value;
    return n;
}
