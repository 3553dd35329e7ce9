// The first channel of a model 6 module whose sweeps start at the start input ("sweepmode" bit
// 29 clear). Such a module writes the start of every sweep as an event of its first input at
// time 0: with the first channel 0 the first input's spectrum would count every sweep's start in
// its channel 0 (raising its total and ROI sum, and ending ROI presets early). Its first channel
// is therefore at least 1, and the start events fall before the sweep window. A model 6 module
// whose sweeps start at its first input (Multi-Start, bit 29 set) and the other models keep the
// first channel as it is, 0 as well.
#pragma once

#include <cstdint>

inline constexpr uint32_t kModelStartAtInput = 6; // the model with the start-input rule

// `fstchan` (in units of 64 time bins) as the module of model `modelType` with `sweepmode`
// measures it: 1 for a value below 1 (its whole part 0, or below) on a model 6 module with bit
// 29 clear, otherwise `fstchan` unchanged.
double RuledFirstChannel(uint32_t modelType, uint32_t sweepmode, double fstchan);
