/*
 * Turns the region [firstChannel, endChannel) of gPeakEval into peak results, written back to that
 * same global state. EvalRoi computes them directly from the background-subtracted values, while
 * FitRoiGauss only derives start values from the region's moments, which RunGaussFit refines with
 * the iterative engine in gFit. The region and display must be set first, for example by
 * SetPeakRegion, and RunGaussFit also needs the start values and realTime in place. Values are
 * read through EvalChannelValue, so slices and custom formulas are evaluated as displayed.
 */
#include "PeakEval.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CustomTransform.h"
#include "DisplaySeam.h"
#include "FitEngine.h"
#include "Geometry.h"
#include "ServerData.h"

namespace {

double RealTimeOf(int spectrum)
{
    return ValueAt(spectrum, SpectrumValue::realtime);
}

void Report(bool report, const char* text)
{
    if (report) SeamMessageBox(text, BoxType::IconInformation);
}

// The set-up that evaluation and fit share; false when the display cannot give values.
bool PrepareRegion()
{
    PeakEvalState& e = gPeakEval;
    e.realTime = RealTimeOf(e.spectrum);
    // Both flags are cleared on each call, so a caller that wants the position or width held must
    // set them after EvalRoi or FitRoiGauss and before RunGaussFit, which copies them into the
    // parameters.
    e.fixPosition = e.fixWidth = 0;
    gFit.iterations = 0;
    const DisplayRecord* d = PeakDisplay();
    if (!d) return false;
    e.projection = PeakProjection{};
    if (d->derivedKind == DerivedKind::XProjection || d->derivedKind == DerivedKind::YProjection) {
        // The projection's ROI bounds are not available to the analysis yet: no result.
        return false;
    }
    if (d->derivedKind == DerivedKind::XSlice || d->derivedKind == DerivedKind::YSlice) {
        e.sliceRow = d->derivedParam;
        e.rowOffset = static_cast<int32_t>(std::clamp<int64_t>(RowOffset(*d, d->derivedParam), INT32_MIN, INT32_MAX));
    }
    return e.endChannel > e.firstChannel;
}

// Finds where the line from an inner channel p with value np to its outer neighbour with value n
// crosses halfMax. With p = 10, np = 60, n = 40 and a level of 50 the result is 10.5 for direction
// 1 and 9.5 for -1. Equal values would divide by zero, so p is returned.
double Interpolate(double p, double np, double n, double halfMax, int direction)
{
    if (n == np) return p;
    return p + direction * (halfMax - np) / (n - np);
}

} // namespace

DisplayRecord* PeakDisplay()
{
    return Lookup(gPeakEval.display);
}

int64_t EvalChannelValue(int64_t channel)
{
    const DisplayRecord* d = PeakDisplay();
    if (!d) return 0;
    int64_t c = channel;
    const uint16_t kind = d->derivedKind & ~DerivedKind::FormulaMask;
    // Only these two kinds are held to the spectrum's channels, so a read past the edge gives the
    // edge channel's value; other kinds pass the index on unchanged.
    if (kind == DerivedKind::Plain || kind == DerivedKind::FirstHalf)
        c = std::clamp<int64_t>(c, 0, std::max<int64_t>(0, SettingRange(d->spectrum) - 1));
    // The value is read through a copy without the formula bits, because the formula is applied
    // afterwards to that raw value.
    DisplayRecord plain = *d;
    plain.derivedKind = kind;
    const auto raw = static_cast<uint32_t>(GetDisplayValue(plain, c));
    if (!(d->derivedKind & DerivedKind::FormulaMask)) return raw;
    int32_t value = 0;
    CustomValue(*d, channel, static_cast<int32_t>(raw), &value);
    return value;
}

namespace {

double ChannelValue(int64_t c)
{
    return static_cast<double>(EvalChannelValue(c));
}

// The background at the left edge: the lowest of the region's first five channels.
double LeftBackground(int64_t first, int64_t end)
{
    double background = ChannelValue(first);
    for (int64_t c = first + 1; c <= first + 4 && c < end; ++c) background = std::min(background, ChannelValue(c));
    return background;
}

} // namespace

int EvalRoi()
{
    PeakEvalState& e = gPeakEval;
    if (!PrepareRegion()) return 0;
    const int64_t first = e.firstChannel, end = e.endChannel;
    auto v = ChannelValue;
    const double background = LeftBackground(first, end);
    double right = v(end - 1);
    for (int64_t c = end - 2; c >= end - 5 && c > first; --c) right = std::min(right, v(c));
    // A region of fewer than two channels has no slope.
    const int64_t span = end - first - 1;
    e.slope = span > 0 ? (right - background) / static_cast<double>(span) : 0.0;
    e.background = background;
    const int64_t n = end - first;
    std::vector<double> net(static_cast<size_t>(n));
    double area = 0.0, max = 0.0;
    int64_t maxAt = 0;
    for (int64_t k = 0; k < n; ++k) {
        net[k] = v(first + k) - (e.slope * static_cast<double>(k) + background);
        area += net[k];
        if (net[k] > max) {
            max = net[k];
            maxAt = k;
        }
    }
    e.area = area;
    // Height, position and width are not written yet and keep their earlier values, so they may be
    // read only after a return of 1.
    if (area == 0.0) return 0;
    e.halfMax = max / 2;
    e.height = max;
    e.position = static_cast<double>(first + maxAt);
    // Half-maximum crossings, relative to the first channel; a side without one ends at the
    // region's edge.
    e.halfRight = static_cast<double>(n - 1);
    for (int64_t k = maxAt + 1; k < n; ++k)
        if (net[k] <= e.halfMax) {
            e.halfRight = Interpolate(static_cast<double>(k - 1), net[k - 1], net[k], e.halfMax, 1);
            break;
        }
    e.halfLeft = 0.0;
    for (int64_t k = maxAt - 1; k >= 0; --k)
        if (net[k] <= e.halfMax) {
            e.halfLeft = Interpolate(static_cast<double>(k + 1), net[k + 1], net[k], e.halfMax, -1);
            break;
        }
    e.width = e.halfRight - e.halfLeft;
    e.areaError = std::sqrt(std::fabs(area));
    e.areaRate = e.realTime > 0 ? area / e.realTime : 0.0;
    e.areaRelError = area > 0 && e.realTime > 0 ? e.areaError * 100 / area : 0.0;
    // Tenth-maximum crossings, searched outward from the half-maximum ones.
    const double tenth = max / 10;
    e.tenthRight = e.halfRight;
    // A halfRight of 12.5 starts the search at 12; the lower limit of 1 keeps net[k - 1] inside
    // the vector.
    for (int64_t k = std::max<int64_t>(1, static_cast<int64_t>(e.halfRight)); k < n; ++k)
        if (net[k] <= tenth) {
            e.tenthRight = Interpolate(static_cast<double>(k - 1), net[k - 1], net[k], tenth, 1);
            break;
        }
    e.tenthLeft = e.halfLeft;
    // A halfLeft of 7.5 starts at 8; the limit n - 2 keeps net[k + 1] inside the vector.
    for (int64_t k = std::min<int64_t>(n - 2, 1 + static_cast<int64_t>(e.halfLeft)); k >= 0; --k)
        if (net[k] <= tenth) {
            e.tenthLeft = Interpolate(static_cast<double>(k + 1), net[k + 1], net[k], tenth, -1);
            break;
        }
    return 1;
}

int FitRoiGauss()
{
    PeakEvalState& e = gPeakEval;
    if (!PrepareRegion()) return 0;
    const int64_t first = e.firstChannel, end = e.endChannel;
    auto v = ChannelValue;
    const double background = LeftBackground(first, end);
    // The right end is anchored at channel end, one past the region, so the slope below divides by
    // n and not by n - 1 as in EvalRoi.
    double right = v(end);
    for (int64_t c = end - 1; c >= end - 4 && c > first; --c) right = std::min(right, v(c));
    const int64_t n = end - first;
    e.slope = (right - background) / static_cast<double>(n);
    e.background = background;
    double s0 = 0, s1 = 0, s2 = 0;
    for (int64_t k = 0; k < n; ++k) {
        const double x = static_cast<double>(k);
        const double net = v(first + k) - (e.slope * x + background);
        s0 += net;
        s1 += net * x;
        s2 += net * x * x;
    }
    if (s0 == 0.0) return 0;
    const double mean = s1 / s0;
    e.position = static_cast<double>(first) + mean;
    // Net values 1, 2, 1 at k = 1, 2, 3 give s0 = 4, s1 = 8, s2 = 18: mean 2, variance 18/4 - 4 =
    // 0.5, width about 0.71. Negative net values can make the variance negative, hence the
    // absolute value.
    e.width = std::sqrt(std::fabs(s2 / s0 - mean * mean));
    e.height = v(static_cast<int64_t>(e.position)) - ((e.position - static_cast<double>(first)) * e.slope + background);
    return 1;
}

int RunGaussFit(bool report)
{
    PeakEvalState& e = gPeakEval;
    const int64_t n = static_cast<int64_t>(e.endChannel) - e.firstChannel;
    // The engine's weight table holds 600 points: a wider region is not fitted.
    if (n > kFitMaxPoints || n < 0) {
        Report(report, kMsgFitNotPossible);
        return 0;
    }
    FitParam* p = gFit.param;
    const double start[5] = {e.background, e.slope, e.height, e.position, e.width};
    for (int k = 0; k < kFitMaxParams; ++k) p[k] = FitParam{k < 5 ? start[k] : 0.0, 0, 0.0, 0.0, 0.0};
    p[3].fixed = e.fixPosition;
    p[4].fixed = e.fixWidth;
    p[4].low = 0.3;
    p[4].high = 0.25 * static_cast<double>(n);
    gFit.model = FitModelGauss;
    uint32_t counts[kFitMaxPoints];
    for (int64_t k = 0; k < n; ++k) {
        // Negative values of a custom display are taken as empty channels.
        const int64_t value = EvalChannelValue(e.firstChannel + k);
        counts[k] = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, UINT32_MAX));
    }
    const int m = static_cast<int>(n);
    if (!InitFitParams(5, 0, m, counts, 0)) {
        Report(report, kMsgNotEnoughPoints);
        return 0;
    }
    int result = kFitAgain;
    while (result == kFitAgain) {
        result = FitIterate(5, 0, m, nullptr, nullptr, counts, 0);
        // A Gaussian is the same for either sign of its width, but the area computed from it below
        // needs the positive one.
        p[4].value = std::fabs(p[4].value);
        if (p[4].value < 0.2) {
            Report(report, kMsgPeakTooNarrow);
            return 0;
        }
    }
    if (result != kFitFinished) {
        Report(report, kMsgFitNotPossible);
        return 0;
    }
    e.background = p[0].value;
    e.slope = p[1].value;
    e.height = p[2].value;
    e.position = p[3].value;
    e.width = p[4].value;
    e.area = p[2].value * p[4].value * kSqrtTwoPi;
    // The area is height * width * sqrt(2 pi), so its derivatives by height and width are the
    // other factor times sqrt(2 pi), and 0 for the rest. The engine's matrix covers free
    // parameters only, so the next loop packs the gradient in freeIndex order; with the width
    // fixed, its entry drops out.
    const double full[5] = {0.0, 0.0, p[4].value * kSqrtTwoPi, 0.0, p[2].value * kSqrtTwoPi};
    double gradient[kFitMaxParams] = {};
    for (int k = 0; k < gFit.freeCount; ++k) gradient[k] = full[gFit.freeIndex[k]];
    e.areaError = FitDerivedError(gradient);
    e.areaRate = e.realTime > 0 ? e.area / e.realTime : 0.0;
    e.areaRelError = e.area > 0 && e.realTime > 0 ? e.areaError * 100 / e.area : 0.0;
    return kFitFinished;
}

void SetPeakRegion(DisplayRecord& d, int32_t left, int32_t right, bool forFit)
{
    // The band's right channel is inclusive and endChannel is not: left 10 and right 11 become
    // right 13 and the region [10, 14). For a fit, left 0 and right 700 become right 599, which is
    // exactly 600 channels. A right below left is also widened to four.
    if (right <= left + 2) right = left + 3;
    if (forFit && right - left > kFitMaxPoints - 1) right = left + kFitMaxPoints - 1;
    gPeakEval.firstChannel = left;
    gPeakEval.endChannel = right + 1;
    gPeakEval.spectrum = d.spectrum;
    gPeakEval.display = RefOf(&d);
}
