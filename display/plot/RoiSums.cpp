/*
 * Computes the gross, net, mean and centroids of a display's selected ROI, and maps ROIs onto the
 * plot as bar segments, hit areas and channel bounds. ROI pairs are half-open channel ranges read
 * from gServer; ReadRoiPair fetches one, RoiPairUsable judges it, and ClipRoiToDisplay turns it
 * into the display's own channels for slices and projections. ComputeRoiSums then picks the
 * shaped, two-parameter or single-view summation, which leaves its results in d.roiSums and copies
 * gross and net to the spectrum's value section. The bar functions share the same clipped range,
 * so marker, bar and sums refer to the same channels.
 */
#include "RoiSums.h"

#include <algorithm>
#include <cmath>

#include "CalibMath.h"
#include "Geometry.h"
#include "PlotMath.h"
#include "Readouts.h"
#include "ServerData.h"

namespace {

// Indexes into DisplayRecord::roiSums. The value section is laid out differently: it takes only
// gross and net, two doubles per ROI slot.
enum RoiSum { Gross = 0, Net = 1, Mean = 2, CentroidX = 3, CentroidY = 4, CalCentroid = 5 };

// Writes gross and net of ROI slot i into the value section of an active spectrum.
void StoreRoiValues(int s, int i, double gross, double net)
{
    if (!IsSpectrum(s) || gServer.settings[s].active == 0) return;
    double* v = ValuesOf(s);
    if (!v || i < 0 || i >= kMaxRois) return;
    // Slot 3, for example, writes v[198] and v[199].
    v[192 + 2 * i] = gross;
    v[193 + 2 * i] = net;
}

// The count-value distribution of a Y projection: the source display's y axis gives the run of
// count values; false when it is empty or 10000 values or more long.
bool CountValueRun(const DisplayRecord& d, int64_t* low, int64_t* high)
{
    const DisplayRecord* source = DisplayAt(d.sourceDisplay);
    if (!source) return false;
    double lo = source->axis.yLow, hi = source->axis.yHigh;
    const double f = SpectrumCalfact3(source->spectrum);
    // Limits shown in calibrated units are divided by the factor to get back to counts before they
    // are turned into integers.
    if (source->axis.ycaluse && f > 0 && source->axis.yOffset != 0) {
        lo /= f;
        hi /= f;
    }
    // Checked before ToInt, since an infinite or NaN limit has no integer count value.
    if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
    *low = static_cast<int64_t>(ToInt(lo)) + source->axis.yOffset;
    *high = static_cast<int64_t>(ToInt(hi)) + source->axis.yOffset;
    // Both ends belong to the run: 0 to 9998 is 9999 values and passes, 0 to 9999 is 10000 and is
    // refused. The caller scans the source once per value, so this bounds the work.
    return *high >= *low && *high - *low + 1 < 10000;
}

// Sums channels first to end - 1 of a one-dimensional view. The net takes off a straight
// background, the mean of the two edge values times the width. With first 10, end 14 and values 5,
// 9, 9, 5, gross is 28, net is 28 - (5 + 5) * 4 / 2 = 8, mean is 7 and the centroid is 322 / 28 =
// 11.5. Returns 0 for derived kinds it does not handle, before any sum is written.
int SingleViewSums(DisplayRecord& d, int64_t first, int64_t end, int roiIndex)
{
    const uint16_t kind = d.derivedKind;
    const bool formula = (kind & DerivedKind::FormulaMask) != 0;
    const bool counts = kind == DerivedKind::Plain || kind == DerivedKind::FirstHalf || kind == DerivedKind::SecondHalf;
    const bool derived = kind == DerivedKind::XSlice || kind == DerivedKind::YSlice ||
                         kind == DerivedKind::XProjection || kind == DerivedKind::YProjection;
    if (!formula && !counts && !derived) return 0;
    const double n = static_cast<double>(end - first);
    double gross = 0, moment = 0, left = 0, right = 0;
    int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, shaped = 0;
    const int bounds = kind == DerivedKind::YProjection ? GetDisplayRoiBounds(d, &x1, &x2, &y1, &y2, &shaped) : 0;
    if (bounds == 3) {
        // How many channels of the source ROI hold each count value of the source's y axis.
        int64_t low = 0, high = 0;
        const DisplayRecord* source = DisplayAt(d.sourceDisplay);
        if (!source || !CountValueRun(d, &low, &high)) return 0;
        // Here c is a count value, not a channel, so the moment and the centroid come out in count
        // values. A run of a single value serves as both left and right edge.
        for (int64_t c = low; c <= high; ++c) {
            const double v = y1 <= y2 ? CountEqualValues(*source, c, y1, y2) : 0.0;
            gross += v;
            moment += static_cast<double>(c) * v;
            if (c == low) left = v;
            if (c == high) right = v;
        }
    } else {
        for (int64_t c = first; c < end; ++c) {
            const double v = GetDisplayValue(d, c);
            gross += v;
            moment += static_cast<double>(c) * v;
        }
        left = GetDisplayValue(d, first);
        // The formula's background reaches to the channel after the ROI.
        right = GetDisplayValue(d, formula ? end : end - 1);
    }
    double* s = d.roiSums;
    s[Gross] = gross;
    if (n != 0) {
        s[Net] = gross - (left + right) * n / 2;
        s[Mean] = gross / n;
    }
    // With a gross of 0 the centroid keeps the 0 that ComputeRoiSums put there.
    if (gross != 0) s[CentroidX] = moment / gross;
    if (counts) s[CalCentroid] = ChannelToCalib(d.spectrum, s[CentroidX]);
    StoreRoiValues(d.spectrum, roiIndex, s[Gross], s[Net]);
    return 1;
}

// Treats the first and the last channel of the pair as opposite corners of a rectangle and sums it
// row by row. Each row has its own background, the mean of its two edge channels times the width.
// Two rows of 2, 7, 2 give gross 22 and edges 8, so net is 22 - 3 * 0.5 * 8 = 10.
int TwoParameterSums(DisplayRecord& d, int64_t first, int64_t end, int roiIndex)
{
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    SplitChannel(d, first, &x1, &y1);
    SplitChannel(d, end - 1, &x2, &y2);
    const int64_t row = d.rowLength;
    const double nx = static_cast<double>(x2) - x1 + 1;
    double gross = 0, sumX = 0, sumY = 0, edges = 0;
    for (int64_t y = y1; y <= y2; ++y) {
        double rowSum = 0;
        for (int64_t x = x1; x <= x2; ++x) {
            const double v = RecordCount(d, y * row + x);
            rowSum += v;
            sumX += static_cast<double>(x) * v;
        }
        gross += rowSum;
        // The row total is weighted once by y, which equals weighting each of its channels.
        sumY += static_cast<double>(y) * rowSum;
        edges += static_cast<double>(RecordCount(d, y * row + x1)) + RecordCount(d, y * row + x2);
    }
    double* s = d.roiSums;
    s[Gross] = gross;
    s[Net] = gross - nx * 0.5 * edges;
    if (nx != 0) s[Mean] = gross / ((static_cast<double>(y2) - y1 + 1) * nx);
    // If every count is zero, both moments are already 0 and the division is skipped.
    if (gross != 0) {
        sumX /= gross;
        sumY /= gross;
    }
    s[CentroidX] = sumX;
    s[CentroidY] = sumY;
    StoreRoiValues(d.spectrum, roiIndex, s[Gross], s[Net]);
    return 1;
}

} // namespace

// The end is exclusive, so it may equal the spectrum's range, while first equal to end is an empty
// ROI and is refused.
bool RoiPairUsable(int spectrum, uint32_t first, uint32_t end)
{
    return IsSpectrum(spectrum) && first < end && end <= static_cast<uint32_t>(SettingRange(spectrum));
}

// Fetches the pair as stored, without judging it; callers follow with RoiPairUsable. The outputs
// are untouched on failure.
bool ReadRoiPair(int spectrum, int index, uint32_t* first, uint32_t* end)
{
    if (!IsSpectrum(spectrum)) return false;
    // The clamp keeps the index inside the fixed pair array whatever count the settings hold.
    const int32_t count = std::clamp(gServer.settings[spectrum].roicount, 0, kMaxRois);
    const auto* rois = static_cast<const RoiPairs*>(gServer.views[spectrum].roiview);
    if (index < 0 || index >= count || !rois || gServer.bytes[spectrum].roi < sizeof(RoiPairs)) return false;
    *first = rois->pair[index].first;
    *end = rois->pair[index].end;
    return true;
}

// Rewrites the range in place as channels of the derived display. Returns 0 on success and 1, with
// the range unchanged, when the slice position misses the ROI. For corners (10, 20) and (30, 40),
// an x slice at 15 gives 20 to 41 with the end exclusive, and one at 5 returns 1.
int ClipRoiToDisplay(DisplayRecord& d, int64_t* first, int64_t* end)
{
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    SplitChannel(d, *first, &x1, &y1);
    // The last channel inside the ROI is split, not the exclusive end, which could already belong
    // to the next row.
    SplitChannel(d, *end - 1, &x2, &y2);
    switch (d.derivedKind) {
    case DerivedKind::XSlice:
        if (d.derivedParam < x1 || d.derivedParam > x2) return 1;
        *first = y1;
        *end = static_cast<int64_t>(y2) + 1;
        break;
    case DerivedKind::YSlice:
        if (d.derivedParam < y1 || d.derivedParam > y2) return 1;
        *first = x1;
        *end = static_cast<int64_t>(x2) + 1;
        break;
    case DerivedKind::XProjection:
        *first = x1;
        *end = static_cast<int64_t>(x2) + 1;
        break;
    case DerivedKind::YProjection:
        *first = y1;
        *end = static_cast<int64_t>(y2) + 1;
        break;
    default:
        break;
    }
    return 0;
}

// When only the clipping fails, the outputs already hold the unclipped pair, so callers must not
// use them after false.
bool RoiDisplayRange(DisplayRecord& d, int roi, int64_t* first, int64_t* end)
{
    uint32_t a = 0, b = 0;
    if (!ReadRoiPair(d.spectrum, roi, &a, &b) || !RoiPairUsable(d.spectrum, a, b)) return false;
    *first = a;
    *end = b;
    return ClipRoiToDisplay(d, first, end) == 0;
}

// Gives the ROI's bar in pixels counted from the plot's left edge. With 100 channels from 0 and a
// plot 199 pixels wide, the ROI 10 to 20 starts at 10 * 200 / 100 = 20 and ends at 19.5 * 200 /
// 100 = 39. The bar extends at least 3 pixels, so a narrow ROI can still be seen and clicked.
bool RoiBarSegment(DisplayRecord& d, int roi, int32_t* from, int32_t* to)
{
    int64_t first = 0, end = 0;
    if (!RoiDisplayRange(d, roi, &first, &end)) return false;
    const int64_t F = d.view.xFirst, L = d.view.xFirst + d.view.xCount - 1, N = std::max(d.view.xCount, 1);
    const int64_t W = d.full.xPixels;
    const bool endInside = end > F && end < L;
    const int64_t last = endInside ? static_cast<int64_t>((static_cast<double>(end) - 0.5 - F) * (W + 1) / N) : W;
    int64_t a;
    if (first > F && first < L)
        a = (first - F) * (W + 1) / N;
    else if (first <= F && endInside)
        a = 0;
    else
        return false;
    *from = static_cast<int32_t>(a);
    *to = static_cast<int32_t>(std::max(last, a + 3));
    return true;
}

// Segment k runs from entry k to entry k + 1, so one segment needs two boundaries. Both pixels and
// channels count from the view's left edge.
void ResetRoiSegments(DisplayRecord& d)
{
    d.segCount = 1;
    d.segPixels[0] = 0;
    d.segPixels[1] = d.full.xPixels;
    d.segChannels[0] = 0;
    d.segChannels[1] = d.view.xCount;
}

// Splits the view into the parts before, inside and after the selected ROI and returns their
// number. In a 199 pixel plot of channels 0 to 99, the ROI 10 to 20 gives pixel boundaries 0, 20,
// 39, 199 and channel boundaries 0, 10, 20, 100.
int SetRoiSegments(DisplayRecord& d)
{
    // Done first, so that each early return leaves one valid segment over the whole view.
    ResetRoiSegments(d);
    if (d.viewKind != ViewSingle || (d.derivedKind & DerivedKind::FormulaMask) == 0x600 || d.selectedShapeRoi >= 0x10000)
        return 1;
    int64_t first = 0, end = 0;
    if (!RoiDisplayRange(d, d.selectedRoi, &first, &end)) return 1;
    const int64_t F = d.view.xFirst, L = d.view.xFirst + d.view.xCount - 1, N = std::max(d.view.xCount, 1);
    const int64_t W = d.full.xPixels;
    const bool startInside = first > F && first < L;
    // A ROI that starts right of the view or ends before it is not marked.
    if ((!startInside && first > F) || end <= F) return 1;
    // A ROI that begins at or before the view's first channel starts at 0, which leaves the first
    // segment empty.
    const int64_t from = startInside ? (first - F) * (W + 1) / N : 0;
    const int64_t chFrom = startInside ? first - F : 0;
    d.segPixels[1] = static_cast<int32_t>(from);
    d.segChannels[1] = static_cast<int32_t>(chFrom);
    if (end > F && end < L) {
        const int64_t to = static_cast<int64_t>((static_cast<double>(end) - 0.5 - F) * (W + 1) / N);
        d.segCount = 3;
        // At least 3 pixels wide, but not past the plot's right edge.
        d.segPixels[2] = static_cast<int32_t>(std::min(std::max(to, from + 3), W));
        d.segPixels[3] = static_cast<int32_t>(W);
        d.segChannels[2] = static_cast<int32_t>(end - F);
        d.segChannels[3] = d.view.xCount;
        return 3;
    }
    // The ROI reaches the right edge of the view, so no third part follows it.
    d.segCount = 2;
    d.segPixels[2] = static_cast<int32_t>(W);
    d.segChannels[2] = d.view.xCount;
    return 2;
}

int32_t RoiBarTop(const DisplayRecord& d)
{
    return d.full.yPixStart + d.full.yPixels + d.axis.FramexDepth - 1;
}

// Bars are tested in index order, so where two overlap the lower index wins. The index is left
// alone when nothing is hit.
bool HitTestRoiBar(DisplayRecord& d, int32_t x, int32_t y, int32_t* index)
{
    if (d.viewKind != ViewSingle) return false;
    const int32_t top = RoiBarTop(d), left = d.full.xPixStart;
    if (y < top || y >= top + 10 || x < left || x >= left + d.full.xPixels) return false;
    const int32_t n = IsSpectrum(d.spectrum) ? std::clamp(gServer.settings[d.spectrum].roicount, 0, kMaxRois) : 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t from = 0, to = 0;
        if (RoiBarSegment(d, i, &from, &to) && x - left >= from && x - left <= to) {
            *index = i;
            return true;
        }
    }
    return false;
}

// Sums the channels whose mask bit is clear, inside a box whose right and top are exclusive. A box
// outside the spectrum, or a mask too small for it, returns 0 with freshly initialised sums,
// before any count is read.
double SumPolygonRoi(const DisplayRecord& d, const ShapedRoiRef& roi, PolygonSums* out)
{
    *out = PolygonSums{};
    const int64_t width = static_cast<int64_t>(roi.right) - roi.left;
    const int64_t height = static_cast<int64_t>(roi.top) - roi.bottom;
    if (!roi.mask || width <= 0 || height <= 0 || roi.left < 0 || roi.bottom < 0) return 0;
    const int64_t xdim = SettingXdim(d.spectrum);
    const int64_t rows = xdim > 0 ? d.channels / xdim : 0;
    if (xdim <= 0 || roi.right > xdim || roi.top > rows) return 0;
    // Mask rows are padded to whole 16-bit words: a width of 20 takes 4 bytes.
    const int64_t stride = (width + 15) / 16 * 2;
    if (stride * height > static_cast<int64_t>(roi.maskBytes)) return 0;
    double S = 0, B2 = 0, K = 0, cx = 0, cy = 0;
    // The mask stores the top row first, so y runs downwards while the mask offset grows.
    for (int64_t y = roi.top - 1; y >= roi.bottom; --y) {
        const uint8_t* bits = roi.mask + (roi.top - 1 - y) * stride;
        const int64_t base = roi.left + RowOffset(d, y);
        double rowSum = 0, n = 0, firstValue = 0, lastValue = 0;
        for (int64_t i = 0; i < width; ++i) {
            // The highest bit of a byte is its leftmost channel: i = 10 tests 0x20 of byte 1.
            if (bits[i >> 3] & (0x80 >> (i & 7))) continue; // a set bit lies outside
            const double v = RecordCount(d, base + i);
            if (n == 0) firstValue = v;
            lastValue = v;
            rowSum += v;
            n += 1;
            cx += static_cast<double>(roi.left + i) * v;
        }
        S += rowSum;
        // Twice the row's background, from its first and last inside channels; the halving follows
        // once in the net. A row with no inside channel adds nothing.
        B2 += (firstValue + lastValue) * n;
        K += n;
        cy += static_cast<double>(y) * rowSum;
    }
    out->gross = S;
    out->net = S - B2 / 2;
    if (K > 0) out->mean = S / K;
    if (S > 0) {
        cx /= S;
        cy /= S;
    }
    out->centroidX = cx;
    out->centroidY = cy;
    return S;
}

// Returns 1 once the sums are stored, and 0 when there is no usable ROI or the display kind has no
// sums.
int ComputeRoiSums(DisplayRecord& d)
{
    const int s = d.spectrum;
    if (!IsSpectrum(s)) return 0;
    double* sums = d.roiSums;
    if (d.viewKind != ViewSingle && d.selectedShapeRoi > 65535) {
        ShapedRoiRef roi{};
        if (!SeamShapedRoi(d.selectedShapeRoi, &roi)) return 0;
        PolygonSums p{};
        SumPolygonRoi(d, roi, &p);
        sums[Gross] = p.gross;
        sums[Net] = p.net;
        sums[Mean] = p.mean;
        sums[CentroidX] = p.centroidX;
        sums[CentroidY] = p.centroidY;
        // A shaped ROI's sums go to the first pair's values, whatever its number.
        StoreRoiValues(s, 0, p.gross, p.net);
        return 1;
    }
    // Cleared before the pair is read, so a missing pair does not leave the former ROI's gross,
    // net or centroids behind.
    sums[Gross] = sums[Net] = sums[CentroidX] = sums[CentroidY] = 0;
    uint32_t pairFirst = 0, pairEnd = 0;
    if (!ReadRoiPair(s, d.selectedRoi, &pairFirst, &pairEnd)) return 0;
    if (!RoiPairUsable(s, pairFirst, pairEnd)) return 0;
    int64_t first = pairFirst, end = pairEnd;
    const uint16_t kind = d.derivedKind;
    if (kind != DerivedKind::Plain && ClipRoiToDisplay(d, &first, &end) != 0) return 0;
    if (kind == DerivedKind::XProjection || kind == DerivedKind::YProjection) {
        int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, roi = 0;
        if (GetDisplayRoiBounds(d, &x1, &x2, &y1, &y2, &roi) == 0) return 0;
    }
    // Tested again because clipping may have replaced both ends since RoiPairUsable passed the
    // pair.
    if (end > SettingRange(s) || first >= end) return 0;
    if (d.viewKind != ViewSingle) return TwoParameterSums(d, first, end, d.selectedRoi);
    return SingleViewSums(d, first, end, d.selectedRoi);
}

// Sorting the corners first makes the result independent of the direction of the drag. Pixel rows
// count downwards, so the smaller pixel y gives yTop.
BandChannels RubberBandChannels(const DisplayRecord& d)
{
    const int32_t xmin = std::min(d.rubberRect[0], d.rubberRect[2]), xmax = std::max(d.rubberRect[0], d.rubberRect[2]);
    const int32_t ymin = std::min(d.rubberRect[1], d.rubberRect[3]), ymax = std::max(d.rubberRect[1], d.rubberRect[3]);
    BandChannels b{};
    double value = 0;
    PixelToChannel(d, xmax, ymax, &b.xHigh, &b.yBottom, &value);
    PixelToChannel(d, xmin, ymin, &b.xLow, &b.yTop, &value);
    return b;
}

// Brings the region's channels and calibrated widths in line with rubberRect, which must be set
// beforehand. A band from pixel 100 to 150 at 0.5 units per pixel is 25 units wide; an axis
// without calibration keeps its former width value.
void CalcRegionBounds(DisplayRecord& d)
{
    const BandChannels b = RubberBandChannels(d);
    d.rubberChannels[0] = b.xLow;
    d.rubberChannels[1] = b.yTop;
    d.rubberChannels[2] = b.xHigh;
    d.rubberChannels[3] = b.yBottom;
    const AxisSpectra a = GetAxisSpectra(d);
    const double xWidth = std::abs(d.rubberRect[2] - d.rubberRect[0]), yWidth = std::abs(d.rubberRect[3] - d.rubberRect[1]);
    if (a.xCalibrated) d.rubberCalWidthX = std::fabs(xWidth * d.calPerPixelX);
    if (a.yCalibrated) d.rubberCalWidthY = std::fabs(yWidth * d.calPerPixelY);
}
