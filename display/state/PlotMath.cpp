#include "PlotMath.h"

#include <cmath>
#include <limits>

#include "DeviceFamily.h"

double SafeLog(double x)
{
    return x >= 1.0 ? std::log(x) : -1.0;
}

double SafeLog10(double x)
{
    return x >= 1.0 ? std::log10(x) : -1.0;
}

double AddLeadingUnit(double x)
{
    if (!(x > 10.0)) return x;
    double m = 1.0;
    do {
        x /= 10.0;
        m *= 10.0;
    } while (x > 10.0);
    return (x + 1.0) * m;
}

double NextDecade(double x)
{
    double decade = 10.0;
    for (int i = 1; i < 9; ++i, decade *= 10.0)
        if (x <= decade) return decade;
    return x <= 1e9 ? 1e9 : 1e10;
}

int32_t ToInt(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int32_t DivToInt(double numerator, double denominator, int32_t fallback)
{
    if (denominator == 0.0) return fallback;
    const double q = numerator / denominator;
    return std::isfinite(q) ? ToInt(q) : fallback;
}

uint32_t ToUint(double v)
{
    if (std::isnan(v) || v <= 0.0) return 0;
    if (v >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}

int DecodeSpectrumRef(uint16_t ref, const SpectrumRefContext& context)
{
    // This system's server writes no 0x4000 references and leaves the CDefData bound word 0;
    // it decodes a reference as bit 15 = a base slot in the low byte, bit 8 = a special source
    // passed on whole, otherwise a derived slot counted from the base spectra. The display
    // program reads a KORV server's references exactly so.
    if (context.family == FamilyKorv) {
        if (ref & 0x8000) return ref & 0xFF;
        if (ref & 0x0100) return ref;
        return (ref & 0xFF) + context.baseCount;
    }
    const int idx = ref & 0x3FF;
    if (context.family < FamilyRizev || (ref & 0x8100) != 0) return idx;
    if (ref & 0x4000) return context.baseCount + idx;
    return idx >= context.refBound ? idx : context.baseSlots + idx;
}
