/*
 * Turns counts, channels and calibrations into the padded strings, legend labels and cursor values
 * that a display shows. Calibrated values come from one routine, Calc, which picks the spectrum,
 * offset and binning for an axis from the spectrum kind and the derived kind; two thin entry
 * points choose between its variants. The text builders work only on the values passed to them,
 * while the calibration and spectrum helpers read the shared server data and check the index and
 * section before using it. The legend is built in two steps: ColorScaleLabels computes the band
 * values, then ColorScalePlaces decides which of them have room.
 */
#include "Readouts.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "CalibMath.h"
#include "DisplayRules.h"
#include "Geometry.h"
#include "PlotMath.h"
#include "Regions.h"
#include "RoiSums.h"
#include "ServerData.h"

namespace {

std::string Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer, so a result longer than 255 characters is cut. The attribute on the
// declaration lets the compiler check arguments against the format, which matters here because int
// and long fields are mixed.
std::string Print(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Thousands(std::string text)
{
    // FormatThousands gets a writable buffer and its size; input beyond 95 characters is cut
    // before the separators go in.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    return FormatThousands(buffer, sizeof buffer);
}

const SpectrumTexts* Texts(int s)
{
    if (!IsSpectrum(s) || !gServer.views[s].textview) return nullptr;
    // A text section smaller than the structure is refused, because the cast below would let
    // callers read past its end.
    if (gServer.bytes[s].text < sizeof(SpectrumTexts)) return nullptr;
    return static_cast<const SpectrumTexts*>(gServer.views[s].textview);
}

// Calibration words that the server or a data file left not finite give no calibrated value.
bool CalibrationFinite(int s)
{
    const double* v = ValuesOf(s);
    if (!v) return false;
    // Relies on the calibration words having consecutive indices from caloff to calfact3. One word
    // that is not finite rejects the whole calibration.
    for (int i = SpectrumValue::caloff; i <= SpectrumValue::calfact3; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

int CalFlag(int s)
{
    // Only the lowest bit switches calibration on, so the result is 0 or 1; an index that names no
    // spectrum gives 0.
    return IsSpectrum(s) ? (gServer.settings[s].caluse & 1) : 0;
}

uint32_t Kind(int s)
{
    return IsSpectrum(s) ? gServer.settings[s].active & ActiveBits::KindMask : 0;
}

int Decode(uint32_t ref)
{
    // Only the low 16 bits count. Two references are packed in one parameter word, so callers
    // shift the upper one down first.
    return DecodeSpectrumRef(static_cast<uint16_t>(ref & 0xFFFF), RefContext());
}

// The spectrum a decoded reference names, or -1 for the special sources and bad indices.
int SourceSpectrum(int decoded)
{
    return IsSpectrum(decoded) ? decoded : -1;
}

double Pow2(uint32_t shift)
{
    // The shift is capped at 30, which keeps a damaged setting from giving an absurd factor. A
    // shift of 3 gives 8.
    return std::ldexp(1.0, static_cast<int>(std::min<uint32_t>(shift, 30)));
}

// One axis of a spectrum's calibration at a position, with the slope scaled by a binning.
bool AxisCalib(int s, double position, double scale, double* value, double* slope)
{
    // On false the outputs may still have been written, so callers must go by the result and not
    // by the values.
    if (!CalFlag(s) || !CalibrationFinite(s)) return false;
    *value = ChannelToCalib(s, position);
    *slope = CalibSlope(s, position) * scale;
    return std::isfinite(*value) && std::isfinite(*slope);
}

const DisplayRecord* SourceOf(const DisplayRecord& d)
{
    const DisplayRecord* source = DisplayAt(d.sourceDisplay);
    // A display that names itself as its source counts as having none.
    return source && source != &d ? source : nullptr;
}

bool IsFormula6(const DisplayRecord& d)
{
    return (d.derivedKind & DerivedKind::FormulaMask) == 0x600;
}

// Tests the cases from special to general and returns at the first match, so their order matters:
// map spectra must be handled before the general formula and projection cases. Results start with
// hasX and hasY false, so an early return means no calibrated value.
CalibValues Calc(const DisplayRecord& d, double x, double y, bool withSlope)
{
    CalibValues c;
    const int s = d.spectrum;
    if (!IsSpectrum(s)) return c;
    const SettingData& set = gServer.settings[s];
    const uint32_t kind = Kind(s);
    const uint16_t derived = d.derivedKind;
    const bool mapKind = kind == KindMap || kind == KindMap2;
    const int xRef = Decode(set.param & 0xFFFF), yRef = Decode(set.param >> 16);
    // With bit 0x100 in its decoded x reference, a KindMap2 spectrum acts as its own x source.
    const bool xSelf = kind == KindMap2 && (xRef & 0x100);
    if (mapKind && derived == DerivedKind::Plain && !xSelf) {
        // A map cell is turned into a source channel before calibrating. With offset 100 and shift
        // 2, cell 5 is channel 100 + 5 * 4 = 120. The slope is multiplied by the same 4, which
        // makes it a slope per cell.
        const double sx = Pow2(set.PlanXShift), sy = Pow2(set.PlanYShift);
        c.hasX = AxisCalib(SourceSpectrum(xRef), set.xoffset + x * sx, sx, &c.x, &c.slopeX);
        c.hasY = AxisCalib(SourceSpectrum(yRef), set.yoffset + y * sy, sy, &c.y, &c.slopeY);
        return c;
    }
    // These displays run along the map's y axis, so the displayed x is a map row and takes the y
    // reference, y offset and y shift.
    if (mapKind && (derived == DerivedKind::XSlice || derived == DerivedKind::YProjection)) {
        if (kind == KindMap2 && (yRef & 0x100)) {
            c.hasX = AxisCalib(s, x, 1.0, &c.x, &c.slopeX);
        } else {
            const double sy = Pow2(set.PlanYShift);
            c.hasX = AxisCalib(SourceSpectrum(yRef), set.yoffset + x * sy, sy, &c.x, &c.slopeX);
        }
        return c;
    }
    if (mapKind && (derived == DerivedKind::YSlice || derived == DerivedKind::XProjection)) {
        // A row of the map, or its sum over the rows: the displayed channel is an x-source cell.
        if (xSelf) {
            c.hasX = AxisCalib(s, x, 1.0, &c.x, &c.slopeX);
        } else {
            const double sx = Pow2(set.PlanXShift);
            c.hasX = AxisCalib(SourceSpectrum(xRef), set.xoffset + x * sx, sx, &c.x, &c.slopeX);
        }
        return c;
    }
    if (xSelf && derived == DerivedKind::Plain) {
        // The spectrum is its own x source: its calibration on x, the y source's on y.
        c.hasX = AxisCalib(s, x, 1.0, &c.x, &c.slopeX);
        const double sy = Pow2(set.PlanYShift);
        c.hasY = AxisCalib(SourceSpectrum(yRef), set.yoffset + y * sy, sy, &c.y, &c.slopeY);
        return c;
    }
    if (IsFormula6(d)) {
        // The frequency axis of the Fourier transform: N channels, the upper half negative.
        const double* v = ValuesOf(s);
        const double n = d.channels;
        // A missing, zero or non-finite calfact, or an empty display, leaves hasX false and keeps
        // the divisions below defined.
        if (!v || !std::isfinite(v[SpectrumValue::calfact]) || v[SpectrumValue::calfact] == 0.0 || n <= 0) return c;
        // With calfact 0.5 and 1024 channels, r is 1 and half is 512. Channel 256 then gives 0.5,
        // channel 512 gives -1 and channel 768 gives -0.5.
        const double r = 1.0 / (2 * v[SpectrumValue::calfact]), half = n / 2;
        c.x = x < half ? r * x / half : -((n - x) * r / half);
        c.slopeX = r / half;
        c.hasX = std::isfinite(c.x);
        return c;
    }
    // Reached for spectra that are not maps; map projections have returned above. Without a source
    // display that has a count offset, the spectrum's own calibration at the end applies.
    if (derived == DerivedKind::YProjection) {
        const DisplayRecord* source = SourceOf(d);
        if (source && source->axis.yOffset != 0) {
            const double f = SpectrumCalfact3(source->spectrum);
            const int32_t o = source->axis.yOffset;
            // The two variants give different quantities. With yLow 100, calfact3 0.5, offset 10
            // and x 3, the slope variant gives (3 + 100) * 0.5 = 51.5. The other gives a count
            // that includes the offset: 100 / 0.5 + 10 + 3 = 213 when ycaluse is set, or 113 when
            // it is not.
            if (withSlope) {
                c.x = (x + source->axis.yLow) * f;
                c.slopeX = f;
            } else {
                const double low = source->axis.ycaluse && f > 0 ? source->axis.yLow / f : source->axis.yLow;
                c.x = std::trunc(low) + o + x;
                c.slopeX = 1.0;
            }
            c.hasX = std::isfinite(c.x);
            return c;
        }
    }
    // Channel 0 of a second half lies one row length into the spectrum: with rowLength 4096,
    // channel 10 is calibrated at 4106.
    const double position = derived == DerivedKind::SecondHalf ? x + d.rowLength : x;
    c.hasX = AxisCalib(s, position, 1.0, &c.x, &c.slopeX);
    return c;
}

} // namespace

// Starts with the spectrum itself on both axes and replaces an axis only where a map takes its
// calibration from a source spectrum. An axis index can become -1, and its calibration flag is
// then 0.
AxisSpectra GetAxisSpectra(const DisplayRecord& d)
{
    AxisSpectra a;
    const int s = d.spectrum;
    a.x = a.y = s;
    if (!IsSpectrum(s)) return a;
    a.xCalibrated = a.yCalibrated = CalFlag(s);
    // Spectra numbered 64 and up get kind 0, so they skip the map branch and keep themselves on
    // both axes.
    const uint32_t kind = s < 64 ? Kind(s) : 0;
    const SettingData& set = gServer.settings[s];
    if (kind == KindMap || kind == KindMap2) {
        const int xRef = Decode(set.param & 0xFFFF), yRef = Decode(set.param >> 16);
        if (kind == KindMap) {
            a.x = SourceSpectrum(xRef);
            a.y = SourceSpectrum(yRef);
        } else if (xRef & 0x100) {
            a.y = SourceSpectrum(yRef);
        } else {
            a.x = SourceSpectrum(xRef);
        }
        a.xCalibrated = CalFlag(a.x);
        a.yCalibrated = CalFlag(a.y);
        // The displayed x axis is the map's y axis here, so the y source and its flag move to x.
        if (d.derivedKind == DerivedKind::XSlice || d.derivedKind == DerivedKind::YProjection) {
            a.x = a.y;
            a.xCalibrated = a.yCalibrated;
        }
        return a;
    }
    if (d.derivedKind == DerivedKind::YProjection) {
        const DisplayRecord* source = SourceOf(d);
        if (source && source->axis.yOffset != 0) a.xCalibrated = 3;
    }
    // Set whatever caluse says, because the frequency axis is computed from calfact alone.
    if (IsFormula6(d)) a.xCalibrated = 1;
    return a;
}

CalibValues CalcCalibValues(const DisplayRecord& d, double x, double y)
{
    // Differs from CalcCalibAndSlope only for the y projection of a display with a count offset,
    // where this one returns offset counts with slope 1.
    return Calc(d, x, y, false);
}

CalibValues CalcCalibAndSlope(const DisplayRecord& d, double x, double y)
{
    return Calc(d, x, y, true);
}

std::string SpectrumUnit(int spectrum)
{
    const SpectrumTexts* t = Texts(spectrum);
    // The length is bounded by the field, since a text that fills it has no terminator.
    return t ? std::string(t->calunit, strnlen(t->calunit, sizeof t->calunit)) : std::string();
}

std::string SpectrumComment2(int spectrum)
{
    const SpectrumTexts* t = Texts(spectrum);
    return t ? std::string(t->cmline[2], strnlen(t->cmline[2], sizeof t->cmline[2])) : std::string();
}

double SpectrumCalfact3(int spectrum)
{
    const double* v = ValuesOf(spectrum);
    // 0 also stands for a missing value, so code that divides by the result has to test it first,
    // as Calc does.
    return v && std::isfinite(v[SpectrumValue::calfact3]) ? v[SpectrumValue::calfact3] : 0.0;
}

bool IsOddEvenSpectrum(int spectrum)
{
    return IsSpectrum(spectrum) && (gServer.settings[spectrum].active & 0x85) == 0x85;
}

std::string StartTimeText(const char* startTime, size_t size)
{
    // Takes at most 19 characters and never reads past the given size. An empty start time gives
    // an empty line, without the heading.
    const size_t n = strnlen(startTime, std::min<size_t>(size, 19));
    if (n == 0) return {};
    return "Start Time: " + std::string(startTime, n) + "     ";
}

std::string TotalText(double total)
{
    return Thousands(Print("%-12.0lf   ", total));
}

std::string OddSumText(double sum)
{
    return Thousands(Print("%-12.0lf   ", sum));
}

std::string EvenSumText(double sum)
{
    return Thousands(Print("%-12.0lf", sum));
}

std::string CursorLineText(const CursorLineInput& in)
{
    // With a count offset, the count is also shown in mV. Count 300, offset 100 and calfact3 0.5
    // give (300 - 100) * 0.5 = 100 mV.
    if (in.yOffset != 0 && !in.yProjection) {
        double mv = in.formula6 ? in.count * in.calfact3 : (in.count - in.yOffset) * in.calfact3;
        // The formula 6 value leaves the offset in and is divided by 1000 on all channels except
        // 0.
        if (in.formula6 && in.channel != 0) mv /= 1000;
        return Print("%-10.0lf (%-7.3lf mV)       ", in.count, mv);
    }
    return Thousands(Print("%-10.0lf            ", in.count));
}

// Picks one of several layouts: two-parameter views show two positions with a calibrated value for
// each axis that has one, other views show a single channel. Trailing blanks pad the text.
std::string CursorCalibText(const CursorCalibInput& in)
{
    const long X = in.X, Y = in.Y;
    if (in.twoParameter) {
        if (in.xCal && in.yCal)
            return Print("%-4d %-4d (%-7.2lf %s %-7.2lf %s)           ", in.X, in.Y, in.cX, in.xUnit.c_str(), in.cY,
                         in.yUnit.c_str());
        if (in.xCal) return Print("%-4ld %-4ld (%-7.2lf %s none)                ", X, Y, in.cX, in.xUnit.c_str());
        if (in.yCal) return Print("%-4d %-4d (none %-7.2lf %s)                  ", in.X, in.Y, in.cY, in.yUnit.c_str());
        return Print("%-4ld %-4ld                                   ", X, Y);
    }
    if (!in.xCal) return Print("%-4ld                         ", X);
    if (in.formula6) return Print("%-4ld (%-7.3lf MHz)           ", X, in.cX);
    // Large values lose their decimals and gain separators. Only the value passes through
    // Thousands, so the channel number stays plain.
    if (in.cX > 1e6) {
        const std::string value = Thousands(Print("%-9.0lf", in.cX));
        return Print("%-4ld (%s %s)           ", X, value.c_str(), in.xUnit.c_str());
    }
    // The mV value is derived from cX, which must be a count that still includes the offset. With
    // cX 213, offset 10 and factor 0.5 it is 101.5; a cX already multiplied by the factor would be
    // scaled twice.
    if (in.yProjection && in.sourceOffset != 0)
        return Print("%-4ld (%-7.2lf, %-7.2lf mV)               ", X, in.cX,
                     (in.cX - in.sourceOffset) * in.sourceCalfact3);
    if (in.yProjection) return Print("%-4ld (%-7.2lf %s)           ", X, in.cX, in.xUnit.c_str());
    return Print("%-4ld (%-7.3lf %s)           ", X, in.cX, in.xUnit.c_str());
}

std::string RegionLineText(const RegionLineInput& in)
{
    // A hidden band gives a line of blanks rather than an empty string, which would have no width
    // to cover an earlier line with.
    if (!in.shown) return std::string(185, ' ');
    const long x1 = in.x1, x2 = in.x2, y1 = in.y1, y2 = in.y2, L = in.lower;
    const unsigned long U = ToUint(in.upper);
    const char* unit = in.unit.c_str();
    // In single views the y values are counts and get wider fields. Differences are end minus
    // start, not a number of channels: 100 to 120 gives dx=20.
    if (!in.twoParameter) {
        switch (in.shape) {
        case 1:
            if (in.xCal)
                return Print("x1=%-6ld  x2=%-6ld dx=%-6ld (%-7.2lf %s)                      ", x1, x2, x2 - x1, in.width,
                             unit);
            return Print("x1=%-6ld  x2=%-6ld dx=%-6ld                                     ", x1, x2, x2 - x1);
        case 2:
            return Print("y1=%-10ld y2=%-10ld dy=%-6ld                                    ", y1, y2, y2 - y1);
        default:
            return Print("x1=%-6ld  x2=%-6ld dx=%-6ld, y1=%-10ld y2=%-10ld dy=%-6ld    ", x1, x2, x2 - x1, y1, y2,
                         y2 - y1);
        }
    }
    // For a slice of a map, a calibrated width replaces the range on the other axis and the count
    // limits; without calibration those are printed instead.
    switch (in.shape) {
    case 1:
        if (in.xCal) return Print("%6ld  %6ld, dx=%-6ld (%-7.2lf %s)                      ", x1, x2, x2 - x1, in.width, unit);
        return Print("%6ld  %6ld ,%-6ld  %-6ld , %-10ld %-10lu                   ", x1, x2, static_cast<long>(in.firstRow),
                     static_cast<long>(in.lastRow), L, U);
    case 2:
        if (in.yCal) return Print("%6ld  %6ld, dy=%-6ld (%-7.2lf %s)                      ", y1, y2, y2 - y1, in.width, unit);
        return Print("%6ld  %6ld ,%-6ld  %-6ld , %-10ld %-10lu                   ", static_cast<long>(in.firstX),
                     static_cast<long>(in.lastX), y1, y2, L, U);
    default:
        return Print("%6ld  %6ld ,%-6ld  %-6ld , %-10ld %-10lu   ", x1, x2, y1, y2, L, U);
    }
}

std::string RoiNumberText(int32_t number)
{
    // The number is filled with zeros to four digits, so ROI 7 reads "ROI# 0007".
    return Print("ROI# %04d  ", number);
}

std::string GrossText(double v, bool shaped)
{
    // Shaped ROIs get one more trailing blank, which shifts whatever is drawn after this field.
    return Thousands(Print(shaped ? "%-10.0lf  " : "%-10.0lf ", v));
}

std::string NetText(double v, bool shaped)
{
    return Thousands(Print(shaped ? "%-10.0lf " : "%-10.0lf", v));
}

std::string MeanText(double v, bool shaped)
{
    // The shaped ROI's mean has no separators.
    return shaped ? Print("%-10.0lf ", v) : Thousands(Print("%-10.0lf", v));
}

std::string CentroidXYText(double x, double y)
{
    return Print("<x>= %-10.2lf  <y>= %-10.2lf", x, y);
}

std::string RoiRangeText(int32_t first, int32_t last, bool calibrated, double cFirst, double cLast,
                         const std::string& unit)
{
    // The calibrated ends are printed only on the caller's word; cFirst and cLast are ignored
    // otherwise.
    if (calibrated)
        return Print("%-6ld - %6ld  (%-7.2lf - %7.2lf %s)                                         ", static_cast<long>(first),
                     static_cast<long>(last), cFirst, cLast, unit.c_str());
    return Print("%-6ld - %6ld                                           ", static_cast<long>(first),
                 static_cast<long>(last));
}

bool RoiLineChannels(DisplayRecord& d, int32_t* first, int32_t* last)
{
    int64_t from = 0, end = 0;
    // The range is half open, so the last channel is end - 1: 100 to 121 is reported as 100 and
    // 120. The 64-bit ends are clamped to 32 bits, and on false neither output is written.
    if (!RoiDisplayRange(d, d.selectedRoi, &from, &end)) return false;
    *first = static_cast<int32_t>(std::clamp<int64_t>(from, INT32_MIN, INT32_MAX));
    *last = static_cast<int32_t>(std::clamp<int64_t>(end - 1, INT32_MIN, INT32_MAX));
    return true;
}

std::string RoiCentroidText(double centroid, bool calibrated, double cCentroid, const std::string& unit)
{
    if (calibrated) return Print("%-10.2lf (%-10.2lf %s)          ", centroid, cCentroid, unit.c_str());
    return Print("%-10.2lf                                                                    ", centroid);
}

// Band 0 starts at 0 and band 1 at the lower count; the bands above are spaced evenly or by equal
// ratios up to the upper count.
LegendLabels ColorScaleLabels(int32_t colsctype, double upper, double lower, int32_t mapcol)
{
    LegendLabels l;
    // At least one band keeps the vector usable, and the upper bound limits its size when the
    // stored number is out of range.
    const int32_t m = std::clamp(mapcol, 1, 256);
    const double U = upper, L = lower;
    const uint32_t span = ToUint(U - L);
    const uint32_t Lu = ToUint(L);
    // Words above 3 come only from option files; they are drawn as adapted logarithmic.
    const bool linear = colsctype == 1 || colsctype == 3;
    l.bands.assign(m, 0);
    // A lower count of 0 becomes 1, because this value is the divisor and starting point of the
    // logarithmic steps below.
    if (m > 1) l.bands[1] = Lu == 0 ? 1 : Lu;
    const double B = l.bands.size() > 1 ? l.bands[1] : 1;
    for (int32_t i = 2; i < m; ++i) {
        // The product is formed in 64 bits because a large span times the band index overflows 32.
        // With 11 bands, lower 0 and upper 1000, band 2 starts at 100 and band 10 at 900.
        if (linear)
            l.bands[i] = static_cast<uint32_t>(static_cast<uint64_t>(i - 1) * span / static_cast<uint32_t>(m - 1)) + Lu;
        else
            l.bands[i] = ToUint(std::exp((i - 1) * SafeLog(U / B) / (m - 1)) * B + 0.5);
        // A band starts at no less than the band below it (with a maximum below the number of
        // bands, the steps round down below the first band's 1).
        l.bands[i] = std::max(l.bands[i], l.bands[i - 1]);
    }
    l.top = ToUint(U);
    return l;
}

// Walks the bands from the bottom up and labels a band only when its lower edge is clear of the
// last label. With bottom 100, top 0, ten bands of 10 pixels and h 15, labels stand at 100, 80,
// 60, 40 and 20, and the top label at 0.
std::vector<LegendPlace> ColorScalePlaces(int32_t top, int32_t bottom, double band, int32_t m, int32_t h,
                                          const LegendLabels* labels)
{
    std::vector<LegendPlace> places;
    // Holds the lower edge of the current band; rows grow downwards, so it decreases as the bands
    // rise.
    int32_t previous = bottom;
    int32_t lastLabel = INT32_MAX;
    // A band that starts at the value of the band below it (a maximum smaller than the bands)
    // has no label of its own: its value is labelled once, where it starts.
    const auto repeats = [&](int32_t i) {
        return labels && i > 0 && static_cast<size_t>(i) < labels->bands.size() &&
               labels->bands[static_cast<size_t>(i)] == labels->bands[static_cast<size_t>(i) - 1];
    };
    for (int32_t i = 0; i < m; ++i) {
        // INT32_MAX means that no label has been placed yet. It is tested first so that it never
        // enters the subtraction.
        if (!repeats(i) && (lastLabel == INT32_MAX || lastLabel - previous > h)) {
            places.push_back({i, previous});
            lastLabel = previous;
        }
        previous = i == m - 1 ? top : ToInt(bottom - (i + 1) * band);
    }
    // The top value is labelled unless the last band label names it already.
    if (labels && !places.empty() && static_cast<size_t>(places.back().band) < labels->bands.size() &&
        labels->bands[static_cast<size_t>(places.back().band)] == labels->top)
        return places;
    // Centre to centre, as the band labels keep their distance: a top label less than h above the
    // last band label would cover part of it.
    int32_t centre = top;
    // Moves the top label up by whole bands until it clears the last one. With the last label at
    // 10, h 15 and the bands above, row 0 is too close and the first step goes to -10. The limit
    // on k ends the search when the bands are too thin to gain the distance.
    for (int k = 1; lastLabel - centre < h && k < 64; ++k) centre = ToInt(bottom - (m + k) * band);
    places.push_back({-1, centre});
    return places;
}

int IsCursorVisible(const DisplayRecord& d)
{
    // 64-bit arithmetic keeps first plus count from overflowing near the end of the 32-bit range.
    const int64_t x = d.cursorChannel[0], y = d.cursorChannel[1];
    const DisplayRegion& v = d.view;
    if (x < v.xFirst || x > static_cast<int64_t>(v.xFirst) + v.xCount) return 0;
    if (y < v.yFirst || y > static_cast<int64_t>(v.yFirst) + v.yCount) return 0;
    // The count is treated as one unit high, so a count of 9 still touches a lower limit of 10.
    return d.cursorValue <= v.upper && v.lower <= d.cursorValue + 1 ? 1 : 0;
}

// Looks up the count in one of three ways: projections need their ROI, views other than single
// ones index the record by row and channel, and the rest read the displayed value at x.
bool CursorCountAt(const DisplayRecord& d, int32_t x, int32_t y, double* count, int32_t* rowBase)
{
    const uint16_t derived = d.derivedKind;
    if (derived == DerivedKind::XProjection || derived == DerivedKind::YProjection) {
        int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0, roi = 0;
        const int kind = GetDisplayRoiBounds(d, &x1, &x2, &y1, &y2, &roi);
        // Returns before either output is written, so the caller's count and row start keep their
        // values.
        if (kind == 0) return false;
        *rowBase = 0;
        // The x projection of an offset rectangle keeps its count.
        if (!(derived == DerivedKind::XProjection && kind == 3)) *count = GetDisplayValue(d, x);
        return true;
    }
    if (d.viewKind != ViewSingle) {
        // The row start is computed in 64 bits and clamped only for rowBase; the count lookup uses
        // the full index.
        const int64_t base = RowOffset(d, y);
        *count = RecordCount(d, base + x);
        *rowBase = static_cast<int32_t>(std::clamp<int64_t>(base, 0, INT32_MAX));
        return true;
    }
    *count = GetDisplayValue(d, x);
    switch (derived) {
    // Each channel of an x slice is a different map row, so the row start follows x, while a y
    // slice stays on the row in derivedParam.
    case DerivedKind::XSlice: *rowBase = static_cast<int32_t>(std::clamp<int64_t>(RowOffset(d, x), 0, INT32_MAX)); break;
    case DerivedKind::YSlice:
        *rowBase = static_cast<int32_t>(std::clamp<int64_t>(RowOffset(d, d.derivedParam), 0, INT32_MAX));
        break;
    case DerivedKind::SecondHalf: *rowBase = d.rowLength; break;
    case DerivedKind::Plain:
    case DerivedKind::FirstHalf: *rowBase = 0; break;
    default: break; // custom formulas keep the row start
    }
    return true;
}
