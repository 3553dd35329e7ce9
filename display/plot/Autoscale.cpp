#include "Autoscale.h"

#include <algorithm>
#include <cstdint>

#include "CurvePlot.h"
#include "CustomTransform.h"
#include "DisplayRecord.h"
#include "DisplayRules.h"
#include "Geometry.h"
#include "Options.h"
#include "PlotMath.h"
#include "ServerData.h"

namespace {

// The visible values of a display by its derived kind, in channel order, with their channel
// numbers (odd and even refer to the channel itself). Plain and half displays read every
// visible row.
struct VisibleRange {
    uint32_t max = 4;
    uint32_t min = 2147483647;
    double odd = 0;
    double even = 0;
    bool known = true; // the kind has values here
};

bool IsProjection(const DisplayRecord& d)
{
    return d.derivedKind == DerivedKind::XProjection || d.derivedKind == DerivedKind::YProjection;
}

// A projection sums its source over the bounds of its ROI; one whose ROI is gone has no values.
bool HasProjectionRoi(const DisplayRecord& d)
{
    int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, roi = 0;
    return GetDisplayRoiBounds(d, &x1, &x2, &y1, &y2, &roi) != 0;
}

void Take(VisibleRange& r, int64_t x, uint32_t v)
{
    r.max = std::max(r.max, v);
    r.min = std::min(r.min, v);
    (x & 1 ? r.odd : r.even) += v;
}

// A custom formula's value may be negative: the sums take it as it is, the largest and smallest
// visible values (unsigned) take it from 0.
void TakeSigned(VisibleRange& r, int64_t x, double v)
{
    const auto u = static_cast<uint32_t>(std::clamp(v, 0.0, 4294967295.0));
    r.max = std::max(r.max, u);
    r.min = std::min(r.min, u);
    (x & 1 ? r.odd : r.even) += v;
}

VisibleRange ScanVisible(const DisplayRecord& d)
{
    VisibleRange r;
    const DisplayRegion& v = d.view;
    const int64_t xdim = SettingXdim(d.spectrum);
    switch (d.derivedKind) {
    case DerivedKind::Plain:
    case DerivedKind::FirstHalf:
    case DerivedKind::SecondHalf: {
        const int64_t offset = d.derivedKind == DerivedKind::SecondHalf ? d.rowLength : 0;
        for (int64_t y = v.yFirst; y <= v.yLast; ++y) {
            const int64_t row = offset + RowOffset(d, y);
            for (int64_t x = v.xFirst; x <= v.xLast; ++x) Take(r, x, GetChannelValue(d, row, x));
        }
        break;
    }
    case DerivedKind::YSlice:
        for (int64_t x = v.xFirst; x <= v.xLast; ++x) Take(r, x, RecordCount(d, x + xdim * d.derivedParam));
        break;
    case DerivedKind::XSlice:
        for (int64_t x = v.xFirst; x <= v.xLast; ++x) Take(r, x, RecordCount(d, xdim * x + d.derivedParam));
        break;
    case DerivedKind::XProjection:
    case DerivedKind::YProjection:
        // Column sums (X), row sums or the count-value distribution (Y) of the source inside
        // the ROI: each is a 32-bit sum.
        if (!HasProjectionRoi(d)) {
            r.known = false;
            break;
        }
        for (int64_t x = v.xFirst; x <= v.xLast; ++x) Take(r, x, static_cast<uint32_t>(GetDisplayValue(d, x)));
        break;
    default:
        if (d.derivedKind & DerivedKind::FormulaMask) {
            for (int64_t x = v.xFirst; x <= v.xLast; ++x) TakeSigned(r, x, CustomDisplayValue(d, x));
            break;
        }
        r.known = false;
        break;
    }
    return r;
}

// The whole-spectrum maximum of a custom display over the transform's length (within the
// spectrum); a negative smallest value moves both lower values below it.
void CustomMaximum(DisplayRecord& d, uint32_t* max)
{
    const int64_t n = std::min<int64_t>(CustomParamsOf(d).length, MappedChannels(d.spectrum));
    double smallest = 2147483647.0;
    for (int64_t c = std::max<int64_t>(gOptions.firstChannel, 0); c < n; ++c) {
        const double v = CustomDisplayValue(d, c);
        *max = std::max(*max, static_cast<uint32_t>(std::clamp(v, 0.0, 4294967295.0)));
        smallest = std::min(smallest, v);
    }
    if (smallest < 0) d.full.lower = d.view.lower = -ToInt(AddLeadingUnit(-smallest));
}

void StoreSums(DisplayRecord& d, const VisibleRange& r)
{
    d.visibleSum = r.odd + r.even;
    d.visibleOddSum = r.odd;
    d.visibleEvenSum = r.even;
}

void Autoscale(DisplayRecord& d)
{
    // A projection without its ROI keeps its scale.
    if (IsProjection(d) && !HasProjectionRoi(d)) {
        StoreSums(d, VisibleRange{});
        return;
    }
    // The whole spectrum's maximum, whatever the derived kind.
    uint32_t max = 4;
    const int64_t n = std::min<int64_t>(d.channels, MappedChannels(d.spectrum));
    const uint32_t* counts = gServer.views[d.spectrum].countsview;
    if (d.derivedKind & DerivedKind::FormulaMask) {
        CustomMaximum(d, &max);
    } else {
        for (int64_t c = std::max<int64_t>(gOptions.firstChannel, 0); c < n; ++c) max = std::max(max, counts[c]);
    }
    if (!IsScopeDisplay(&d)) d.full.upper = AddLeadingUnit(static_cast<double>(max) + max / 10);
    d.scopeStep = std::max(DivToInt(d.full.upper + 1, 16), 1);

    const VisibleRange r = ScanVisible(d);
    uint32_t visMax = r.known ? r.max : 4;
    uint32_t visMin = r.min;
    // The curves drawn over the display's own (its compare list, the other half of a half
    // display) share its scale: it covers them too. The sums stay the display's own.
    if (d.viewKind == ViewSingle) ComparedCurvesRange(d, &visMin, &visMax);
    if (!d.scale.autoscmin && d.scale.autoscale) {
        if (d.scale.scaletype == kScaleLinear) {
            d.view.upper = AddLeadingUnit(static_cast<double>(visMax) + visMax / 10);
        } else {
            d.view.upper = NextDecade(visMax);
            d.full.upper = std::max(d.full.upper, d.view.upper);
        }
    } else if (d.scale.autoscmin) {
        if (d.scale.scaletype == kScaleLinear) {
            d.view.lower = static_cast<int32_t>(visMin);
            d.view.upper = visMin + AddLeadingUnit(static_cast<uint32_t>(visMax - visMin));
        } else {
            d.view.upper = NextDecade(visMax);
        }
    }
    if (d.scale.autoscale || d.scale.autoscmin) d.view.span = d.view.upper - d.view.lower + 1;
    d.full.span = d.full.upper - d.full.lower + 1;
    StoreSums(d, r.known ? r : VisibleRange{});
}

} // namespace

void AutoscaleDisplays(int first, int end)
{
    for (int i = std::max(first, 0); i < std::min(end, kMaxDisplays); ++i) {
        DisplayRecord* d = DisplayAt(i);
        if (!d || MappedChannels(d->spectrum) == 0) continue;
        Autoscale(*d);
    }
}

void SumVisibleRange(int index)
{
    DisplayRecord* d = DisplayAt(index);
    if (!d) return;
    const VisibleRange r = ScanVisible(*d);
    StoreSums(*d, r.known ? r : VisibleRange{});
}
