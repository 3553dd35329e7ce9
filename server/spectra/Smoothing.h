// Smoothing of a spectrum's counts by a moving average, in place.
#pragma once

#include <cstdint>

// Smooths the counts of spectrum s with a window of `points` channels (at most 21) and
// broadcasts "KORVStatus" 162. Always 0.
int SmoothSpectrum(int s, uint32_t points);
