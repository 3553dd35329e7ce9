// The formulas of our ZUZA3.DLL stand-in, standard C++: each a simple deterministic function of
// the counts that a test can compute on its own. Counts are read only below `channels`.
#pragma once

#include <cstdint>

#include "CustomForm.h"

inline constexpr int kFormulaCount = 6;
inline constexpr int kFourierIndex = 5;

// Defaults and texts of formula `index`; false beyond the last formula.
bool FormulaDefaults(int index, CustomFormParams* params, CustomFormDesc* desc);
// Keeps parameters as the formula's new defaults; false for an unknown index or no record.
bool SaveFormulaDefaults(int index, const CustomFormParams* params);
// The value of channel `channel` of formula number `formula` (index + 1); false (value 0) for
// an unknown formula.
bool FormulaValue(int formula, const CustomFormParams& params, const uint32_t* counts, int channel, int channels,
                  int32_t* value);
// Restores every default (tests).
void ResetFormulas();
