// What a spectrum reference names, and the module of a spectrum.
#pragma once

#include <cstdint>

// bit 15 set: base spectrum (low 8 bits); bit 8 set: not a spectrum, the value is passed on;
// otherwise a derived spectrum, low 8 bits + nbase.
int DecodeSpecRef(uint16_t reference);
// Module 0..3 of spectrum s.
int ModuleOfSpectrum(int s);
