/*
 * Turns channel positions into calibrated values and slopes, using the coefficients in the
 * spectrum's mapped values and the formula chosen by caluse in its settings. AxisCalibAt builds on
 * both for a display: it first decides whether the display's x axis can carry the calibration at
 * all, then adds the unit text. Without mapped values a position comes back unchanged with slope
 * 1.
 */
#include "CalibMath.h"

#include <algorithm>
#include <cstring>

#include "ServerData.h"

namespace {

bool Coefs(int spectrum, double c[4])
{
    const double* v = ValuesOf(spectrum);
    if (!v) return false;
    c[0] = v[SpectrumValue::caloff];
    c[1] = v[SpectrumValue::calfact];
    c[2] = v[SpectrumValue::calfact2];
    c[3] = v[SpectrumValue::calfact3];
    return true;
}

int32_t Caluse(int spectrum)
{
    return IsSpectrum(spectrum) ? gServer.settings[spectrum].caluse : 0;
}

void UnitOf(int spectrum, char* out, size_t size)
{
    out[0] = '\0';
    if (!IsSpectrum(spectrum) || !gServer.views[spectrum].textview) return;
    // A view too small for the whole text record counts as having no unit.
    if (gServer.bytes[spectrum].text < sizeof(SpectrumTexts)) return;
    const auto* t = static_cast<const SpectrumTexts*>(gServer.views[spectrum].textview);
    const size_t n = strnlen(t->calunit, std::min(size - 1, sizeof t->calunit - 1));
    std::memcpy(out, t->calunit, n);
    out[n] = '\0';
}

} // namespace

double ChannelToCalib(int spectrum, double x)
{
    double c[4];
    if (!Coefs(spectrum, c)) return x;
    switch (Caluse(spectrum)) {
    case 1: return c[0] + c[1] * x;
    case 3: return (x * c[2] + c[1]) * x + c[0];
    case 5: return ((x * c[3] + c[2]) * x + c[1]) * x + c[0];
    case 7: {
        // With p0 = 10 and p1 = 2, channel 16 gives q = 3 and the value 9; CalibSlope gives 2 * 6
        // / 2 / 2 = 3 there.
        const double q = (x - c[0]) / c[1];
        return q * q;
    }
    default: return x;
    }
}

double CalibSlope(int spectrum, double x)
{
    double c[4];
    if (!Coefs(spectrum, c)) return 1.0;
    switch (Caluse(spectrum)) {
    case 1: return c[1];
    case 3: return 2 * c[2] * x + c[1];
    case 5: return (3 * c[3] * x + 2 * c[2]) * x + c[1];
    case 7: return 2 * (x - c[0]) / c[1] / c[1];
    default: return 1.0;
    }
}

PeakAxisCalib AxisCalibAt(const DisplayRecord& d, double position)
{
    PeakAxisCalib a{};
    const int s = d.spectrum;
    const uint16_t formula = d.derivedKind & DerivedKind::FormulaMask;
    const uint16_t kind = d.derivedKind & ~DerivedKind::FormulaMask;
    if (formula == 0x600) {
        // The frequency axis of the Fourier transform: N channels, half of them negative.
        double c[4];
        const double n = d.channels;
        if (!Coefs(s, c) || c[1] == 0.0 || n <= 0) return a;
        // r is the highest frequency, reached at half the channels; the upper half holds the
        // negative ones. With c[1] = 0.01 and 1024 channels r is 50, so position 256 gives 25 and
        // position 768 gives -25.
        const double r = 1.0 / (2 * c[1]), half = n / 2;
        a.calibrated = true;
        a.position = position < half ? r * position / half : -((n - position) * r / half);
        a.slope = r / half;
        std::strcpy(a.unit, "MHz");
        return a;
    }
    if (formula != 0) return a;
    switch (kind) {
    case DerivedKind::Plain:
    case DerivedKind::XSlice:
    case DerivedKind::YSlice:
    case DerivedKind::XProjection:
    case DerivedKind::YProjection:
    case DerivedKind::FirstHalf:
    case DerivedKind::SecondHalf: break;
    default: return a;
    }
    // Bit 0 of caluse switches the calibration on, so even values leave the axis uncalibrated.
    if (!(Caluse(s) & 1)) return a;
    // The second half starts rowLength channels into the spectrum: with rowLength 4096, position
    // 10 is channel 4106.
    const double x = kind == DerivedKind::SecondHalf ? position + d.rowLength : position;
    a.calibrated = true;
    a.position = ChannelToCalib(s, x);
    a.slope = CalibSlope(s, x);
    UnitOf(s, a.unit, sizeof a.unit);
    return a;
}
