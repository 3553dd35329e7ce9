// What a spectrum reference names, the module of a spectrum, and the bin width.
#pragma once

#include <cstdint>

// bit 15 set: base spectrum (low 8 bits); bit 8 set: not a spectrum, the value is passed on;
// otherwise a derived spectrum, low 8 bits + nbase.
int DecodeSpecRef(uint16_t reference);
// Module 0..3 of spectrum s.
int ModuleOfSpectrum(int s);
// Bin width in nanoseconds of module m's time bins with the given shift code at clock hz.
double CalcBinWidth(double hz, int module, int shift);
// The acquisition delay in ns of module m's first channel `fstchan` (units of 64 time bins),
// the offset of a linear calibration; 0 for a module without a PLL value.
double AcquisitionDelayNs(int module, double fstchan);
