// Calibrations of spectra and the calibrated add and subtract of a loaded spectrum.
#include "Calibration.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Settings.h"
#include "SpectrumMemory.h"

namespace {

// The calibration of the live spectrum while a file's header has replaced it.
CalibRecord gSaved;
// False until the first SetSavedCalibration, so that RestoreCalibration does not write the zeroed
// record over a spectrum's calibration.
bool gSavedValid;

// p0..p3 of spectrum s; zero while its values section is not mapped.
void Coefficients(int s, double p[4])
{
    const double* v = SpecValues(s);
    p[0] = v ? v[SpectrumValue::caloff] : 0.0;
    p[1] = v ? v[SpectrumValue::calfact] : 0.0;
    p[2] = v ? v[SpectrumValue::calfact2] : 0.0;
    p[3] = v ? v[SpectrumValue::calfact3] : 0.0;
}

void SavedCoefficients(double p[4])
{
    p[0] = gSaved.caloff;
    p[1] = gSaved.calfact;
    p[2] = gSaved.calfact2;
    p[3] = gSaved.calfact3;
}

// The channel of the loaded spectrum whose calibrated value is E, from its own calibration:
// a first estimate and one Newton step. Also the slope at the estimate. False when the
// calibration gives no finite position.
bool LoadedPosition(int s, double E, double& x, double& slopeAtEstimate)
{
    double p[4];
    Coefficients(s, p);
    const int caluse = gSetting[s].caluse;
    double x0;
    if (caluse == 7) {
        // The rising branch of E = ((x - p0) / p1)^2 solved for x: with p0 = 10, p1 = 2 and E = 9
        // it gives 16. A negative E makes this NaN, which the test below turns away.
        x0 = p[1] * std::sqrt(E) + p[0];
    } else {
        const double u = (E - p[0]) / p[1];
        // With p2 = 0 this is the plain linear solution. For p = {0, 2, 0.01} and E = 20, u is 10
        // and x0 is 9; the Newton step then gives 9.546, against an exact 9.545. The cubic term
        // enters only through that step.
        x0 = u * (1.0 - 2.0 * u * p[2] / p[1]);
    }
    slopeAtEstimate = CalibSlope(caluse, p, x0);
    // A zero p[1] shows up here as an infinite or NaN estimate, and a zero slope would be the
    // divisor of the next line.
    if (!std::isfinite(x0) || !std::isfinite(slopeAtEstimate) || slopeAtEstimate == 0.0) return false;
    x = x0 + (E - CalibValue(caluse, p, x0)) / slopeAtEstimate;
    return std::isfinite(x);
}

uint32_t RoundedCount(double c)
{
    constexpr double kLargest = 4294967295.0;
    // A sum beyond what a channel holds stays at its largest value instead of wrapping round.
    const double r = std::floor(c + 0.5);
    // Written as a negation so that NaN gives 0 as well; converting NaN or a negative value to
    // uint32_t is undefined.
    if (!(r >= 0.0)) return 0;
    return r >= kLargest ? UINT32_MAX : static_cast<uint32_t>(r);
}

} // namespace

double CalibValue(int caluse, const double p[4], double x)
{
    switch (caluse) {
    case 1: return p[0] + x * p[1];
    case 3: return p[0] + x * (p[1] + x * p[2]);
    case 5: return p[0] + x * (p[1] + x * (p[2] + x * p[3]));
    case 7: {
        const double r = (x - p[0]) / p[1];
        return r * r;
    }
    default: return x;
    }
}

double CalibSlope(int caluse, const double p[4], double x)
{
    switch (caluse) {
    case 1: return p[1];
    case 3: return p[1] + 2.0 * x * p[2];
    case 5: return p[1] + x * (2.0 * p[2] + 3.0 * x * p[3]);
    // The derivative of the square in CalibValue; the two must change together, because
    // LoadedPosition divides a value error by this slope.
    case 7: return 2.0 * (x - p[0]) / p[1] / p[1];
    default: return 1.0;
    }
}

double SpecCalibValue(int s, double x)
{
    if (!IsSpectrum(s)) return x;
    double p[4];
    Coefficients(s, p);
    return CalibValue(gSetting[s].caluse, p, x);
}

double SpecCalibSlope(int s, double x)
{
    if (!IsSpectrum(s)) return 1.0;
    double p[4];
    Coefficients(s, p);
    return CalibSlope(gSetting[s].caluse, p, x);
}

double SavedCalibValue(double x)
{
    double p[4];
    SavedCoefficients(p);
    return CalibValue(gSaved.caluse, p, x);
}

double SavedCalibSlope(double x)
{
    double p[4];
    SavedCoefficients(p);
    return CalibSlope(gSaved.caluse, p, x);
}

CalibRecord TakeCalibration(int s)
{
    CalibRecord r{};
    if (!IsSpectrum(s)) return r;
    r.spectrum = s;
    // The count is used as a copy length below, so it must not exceed the record's arrays.
    r.calpoints = std::clamp(gSetting[s].calpoints, 0, SpectrumValue::kCalPoints);
    r.caluse = gSetting[s].caluse;
    r.range = gSetting[s].range;
    if (const double* v = SpecValues(s)) {
        std::copy_n(v + SpectrumValue::calch, r.calpoints, r.calch);
        std::copy_n(v + SpectrumValue::calvl, r.calpoints, r.calvl);
        r.caloff = v[SpectrumValue::caloff];
        r.calfact = v[SpectrumValue::calfact];
        r.calfact2 = v[SpectrumValue::calfact2];
        r.calfact3 = v[SpectrumValue::calfact3];
    }
    if (const SpectrumTexts* t = SpecTexts(s)) {
        // The text may fill its field without a terminator, hence the bounded length. The record
        // starts zeroed and its last byte is left alone, so the copy is terminated.
        const size_t n = strnlen(t->calunit, std::min(sizeof t->calunit, sizeof r.calunit - 1));
        std::memcpy(r.calunit, t->calunit, n);
    }
    return r;
}

void PutCalibration(int s, const CalibRecord& r)
{
    if (!IsSpectrum(s)) return;
    const int points = std::clamp(r.calpoints, 0, SpectrumValue::kCalPoints);
    gSetting[s].calpoints = points;
    gSetting[s].caluse = r.caluse;
    // The range goes back with the coefficients, because a file's header may have changed both.
    gSetting[s].range = r.range;
    if (double* v = SpecValues(s)) {
        std::copy_n(r.calch, points, v + SpectrumValue::calch);
        std::copy_n(r.calvl, points, v + SpectrumValue::calvl);
        v[SpectrumValue::caloff] = r.caloff;
        v[SpectrumValue::calfact] = r.calfact;
        v[SpectrumValue::calfact2] = r.calfact2;
        v[SpectrumValue::calfact3] = r.calfact3;
    }
    if (SpectrumTexts* t = SpecTexts(s)) {
        // Cleared first, so that a shorter unit leaves no tail of the longer one before it.
        std::memset(t->calunit, 0, sizeof t->calunit);
        std::memcpy(t->calunit, r.calunit, strnlen(r.calunit, sizeof r.calunit - 1));
    }
}

void SetSavedCalibration(const CalibRecord& record)
{
    // There is one record only: a second save replaces the first, whichever spectrum it came from.
    gSaved = record;
    gSavedValid = true;
}

void SaveCalibration(int s)
{
    if (IsSpectrum(s)) SetSavedCalibration(TakeCalibration(s));
}

void RestoreCalibration(int s)
{
    // Nothing was saved yet: there is nothing to put back.
    if (gSavedValid) PutCalibration(s, gSaved);
}

double IntegrateChannels(const uint32_t* data, int s, double lo, double hi)
{
    if (!data || !IsSpectrum(s)) return 0.0;
    const uint64_t length = std::min<uint64_t>(gSetting[s].range, gSections.MappedChannels[s]);
    const double R = static_cast<double>(length);
    // The negated comparisons also turn away NaN limits. An interval with hi equal to the range is
    // refused as a whole, not cut.
    if (length == 0 || !(hi < R) || !(lo <= hi)) return 0.0;
    // Only the channels' own widths hold counts: nothing below the first channel, nothing
    // beyond the last.
    lo = std::max(lo, -0.5);
    hi = std::min(hi, R - 0.5);
    if (!(lo < hi)) return 0.0;
    const uint64_t last = length - 1;
    // Channel j is centred on j, so adding 0.5 before the floor finds the channel that holds the
    // position. At hi = R - 0.5 this gives R, one too many, which the minimum brings back to the
    // last channel.
    const uint64_t ja = std::min(static_cast<uint64_t>(std::floor(lo + 0.5)), last);
    const uint64_t jb = std::min(static_cast<uint64_t>(std::floor(hi + 0.5)), last);
    if (ja == jb) return data[ja] * (hi - lo);
    // The first and last channels count by the part covered, those between in full: lo = 0.8 and
    // hi = 3.1 give 0.7 of channel 1, all of channel 2 and 0.6 of channel 3.
    double sum = data[ja] * (static_cast<double>(ja) + 0.5 - lo);
    for (uint64_t j = ja + 1; j < jb; ++j) sum += data[j];
    sum += data[jb] * (hi - (static_cast<double>(jb) - 0.5));
    return sum;
}

void AddCalibratedSpectrum(int s, int mode, const uint32_t* data)
{
    if (!IsSpectrum(s)) return;
    uint32_t* counts = SpecCounts(s);
    if (counts && data && (mode == 2 || mode == -2)) {
        // The target has the saved range, since the setting now describes the loaded data; the
        // mapped channels bound the writes to counts.
        const uint64_t channels = std::min<uint64_t>(gSaved.range, gSections.MappedChannels[s]);
        for (uint64_t i = 0; i < channels; ++i) {
            const double position = static_cast<double>(i);
            const double E = SavedCalibValue(position);
            const double W = SavedCalibSlope(position);
            double x;
            double slope;
            // A channel without a position in the loaded spectrum keeps its counts.
            if (!LoadedPosition(s, E, x, slope)) continue;
            // Half the width of target channel i, in channels of the loaded spectrum: W = 2 and
            // slope = 0.5 give h = 2, so four loaded channels go into one. Slopes of opposite sign
            // make h negative, and IntegrateChannels then returns 0.
            const double h = W / (2.0 * slope);
            const double A = IntegrateChannels(data, s, x - h, x + h);
            if (!std::isfinite(A)) continue;
            double c = counts[i];
            c = mode == 2 ? c + A : std::max(c - A, 0.0);
            counts[i] = RoundedCount(c);
        }
    }
    // Must come after the loop, which reads the loaded calibration and range from the spectrum's
    // own setting. It also runs when the data is missing or the mode is neither 2 nor -2.
    RestoreCalibration(s);
}
