/*
 * Turns typed or clicked view settings into values that can be stored, and applies scale changes
 * to display records. The dialog helpers touch no record. The functions that move a visible limit
 * recompute the span with it, counting both ends, so 0 to 99 spans 100. The linear/logarithmic
 * switch also copies its outcome into gOptions as the new default.
 */
#include "ViewRules.h"

#include <algorithm>
#include <cmath>

#include "Autoscale.h"
#include "DisplaySeam.h"
#include "Options.h"
#include "PlotMath.h"

// Comparisons with NaN are false, so the negated range test refuses NaN as well.
bool TakeScaleLimits(double upper, double lower, uint32_t* upperTaken, int32_t* lowerTaken)
{
    // Values outside the integer ranges would make the truncation undefined.
    if (!(upper >= 0 && upper < 4294967296.0 && lower > -2147483649.0 && lower < 2147483648.0)) return false;
    const uint32_t U = static_cast<uint32_t>(upper);
    const int32_t L = static_cast<int32_t>(lower);
    // Compared after truncation, so 10.9 over 10.2 is refused as 10 and 10; 64 bits keep a
    // negative minimum from turning into a large unsigned value.
    if (static_cast<int64_t>(L) >= static_cast<int64_t>(U)) return false;
    *upperTaken = U;
    *lowerTaken = L;
    return true;
}

double SnapPrecession(double p)
{
    // A boundary belongs to the upper step: 45 gives 90, and 315 comes round to 0.
    if (p < 45) return 0;
    if (p < 135) return 90;
    if (p < 225) return 180;
    if (p < 315) return 270;
    return 0;
}

void TakeIsoValues(double precession, double tilt, double heightPercent, IsoParams* iso)
{
    iso->precession = SnapPrecession(precession);
    iso->tilt = std::clamp(tilt, 1.0, 89.0);
    iso->heightFraction = std::min(heightPercent, 99.0) / 100;
}

uint32_t SymbolSizeOf(int64_t typed)
{
    // Clamped before narrowing, so that -5 gives 1 and a huge number gives 20 instead of wrapping.
    return static_cast<uint32_t>(std::clamp<int64_t>(typed, 1, 20));
}

uint32_t PixelModesAfterClick(uint32_t modes, uint32_t bit, bool checked)
{
    const uint32_t keep = modes & ~0xFu; // the analysis bits stay
    if (bit == PixelMode::All) return keep | (checked ? PixelMode::All : PixelMode::Max);
    modes = checked ? modes | bit : modes & ~bit;
    // All itself was handled above, so this cannot clear the bit just set.
    if (checked) modes &= ~PixelMode::All;
    return modes;
}

uint32_t CurveStyleOf(int type, int symbol, bool errorBars, bool fill)
{
    // The masks keep an oversized number out of the neighbouring fields: symbol 9 is stored as 1.
    return (static_cast<uint32_t>(type) & kCurveTypeMask) | ((static_cast<uint32_t>(symbol) & 0x7) << kCurveSymbolShift) |
           (errorBars ? kCurveErrorBars : 0) | (fill ? kCurveFill : 0);
}

HalfLabels HalfButtonLabels(bool polarity)
{
    if (polarity) return {"low half (rising edge)", "high half (falling edge)"};
    return {"low half (falling edge)", "high half (rising edge)"};
}

int FindScaleTarget(int spectrum)
{
    // Runs downwards so that the highest index wins; records below baseCount are not searched.
    for (int i = gDisplays.baseCount + gDisplays.windowCount - 1; i >= gDisplays.baseCount; --i) {
        const DisplayRecord* d = DisplayAt(i);
        if (d && d->window && d->spectrum == spectrum) return i;
    }
    return -1;
}

void SetAutoscale(DisplayRecord* d, int on)
{
    if (!d) return;
    d->scale.autoscale = on;
    // Switching autoscale on leaves autoscmin as it was.
    if (!on) d->scale.autoscmin = 0;
}

void SetScaleMinOf(DisplayRecord* d, int32_t value)
{
    if (!d) return;
    d->view.lower = value;
    d->view.span = d->view.upper - d->view.lower + 1;
    d->fullRedraw = 1;
}

void SetScaleMaxOf(DisplayRecord* d, int32_t value)
{
    if (!d) return;
    d->view.upper = value;
    d->view.span = d->view.upper - d->view.lower + 1;
    d->fullRedraw = 1;
}

void ToggleLinLogRecord(DisplayRecord* d)
{
    if (!d) {
        const bool wasLinear = gOptions.scaletype == kScaleLinear;
        gOptions.scaletype = wasLinear ? kScaleLog : kScaleLinear;
        if (wasLinear) gOptions.autoscmin = 0;
        return;
    }
    // Read before scaletype changes below, since the limits depend on the scale being left.
    const bool wasLinear = d->scale.scaletype == kScaleLinear;
    if (wasLinear) d->scale.autoscmin = 0;
    if (d->scale.autoscale || wasLinear) {
        // Autoscale restarts at 0 to 4 in either direction; without it, going logarithmic takes 0
        // to the full maximum and going linear restores both full limits.
        d->view.upper = d->scale.autoscale ? 4.0 : d->full.upper;
        d->view.lower = 0;
    } else {
        d->view.upper = d->full.upper;
        d->view.lower = d->full.lower;
    }
    d->view.span = d->view.upper - d->view.lower + 1;
    d->scale.scaletype = wasLinear ? kScaleLog : kScaleLinear;
    gOptions.scaletype = d->scale.scaletype;
    gOptions.autoscmin = d->scale.autoscmin;
}

void RaiseScaleMax(DisplayRecord& d, double newFullMax, double newVisibleMax)
{
    if (newFullMax > d.full.upper) {
        d.full.upper = newFullMax;
        d.full.span = newFullMax - d.full.lower + 1;
        // A map takes its scale type from bit 0 of colsctype, where clear means logarithmic.
        const bool log = d.viewKind == ViewMap ? (d.scale.colsctype & 1) == 0 : d.scale.scaletype != kScaleLinear;
        int32_t position;
        if (log) {
            const double a = SafeLog10(newFullMax / newVisibleMax);
            const double b = SafeLog10(newFullMax / std::max(d.view.lower, 1));
            position = DivToInt(a * 1000, b);
        } else {
            // The position runs in thousandths down from the full maximum: full 999, visible 499
            // and lower 0 give 500000 / 1000 = 500.
            position = DivToInt((newFullMax - newVisibleMax) * 1000, newFullMax - d.view.lower + 1);
        }
        d.scalePos = position;
        // The scroll bar is moved here only when no full redraw is pending; scalePos is stored
        // either way.
        if (!d.fullRedraw) SeamSetVisibleScrollPos(d.scaleScroll, position);
    }
    if (newVisibleMax > d.view.upper) {
        d.view.upper = newVisibleMax;
        d.view.span = newVisibleMax - d.view.lower + 1;
    }
}
