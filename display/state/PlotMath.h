// Small numeric rules that every drawing and analysis routine of the display program shares:
// the guarded logarithms, the two autoscale roundings, the decoding of a spectrum reference and
// the one conversion from a double to a pixel, position or index.
#pragma once

#include <cstdint>

// Natural and decimal logarithm of x for x >= 1, else -1 (every logarithmic scale of the
// program goes through these).
double SafeLog(double x);
double SafeLog10(double x);

// x plus one unit of its leading decade: 45 -> 55, 9134 -> 10134; values up to 10 stay.
double AddLeadingUnit(double x);
// The smallest power of ten from 10 to 1e9 that is at least x; 1e10 above 1e9.
double NextDecade(double x);

// Truncation toward zero into 32 bits: NaN gives 0, values beyond the range the nearest end.
// Every conversion of a computed double into a pixel, row, scroll position or index goes
// through these two, so that no non-finite value reaches an integer conversion.
int32_t ToInt(double v);
// trunc(numerator / denominator); `fallback` when the denominator is 0 or the quotient is not
// finite.
int32_t DivToInt(double numerator, double denominator, int32_t fallback = 0);
// The same for unsigned 32-bit targets (negative values give 0).
uint32_t ToUint(double v);

// Families whose spectrum references carry the slot in their low bits as it stands.
struct SpectrumRefContext {
    int family;        // DeviceFamily code
    int32_t baseCount; // DefData base-spectrum count
    int32_t baseSlots; // CDefData base slots (word 2)
    int32_t refBound;  // CDefData word at byte 16 (0 from this system's server)
};
// The spectrum (or special source 256..258) a 16-bit source reference names.
int DecodeSpectrumRef(uint16_t ref, const SpectrumRefContext& context);
