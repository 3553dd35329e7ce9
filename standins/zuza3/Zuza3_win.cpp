// Our ZUZA3.DLL stand-in: the four entry points of the custom-formula library over Formulas.cpp.
#include <windows.h>

#include <cmath>
#include <cstdlib>

#include "Formulas.h"

extern "C" {

// The index counts from 0 here and in SaveCustomForm, while CalcForm takes the formula number,
// which is index + 1.
__declspec(dllexport) int GetCustomForm(int index, CustomFormParams* params, CustomFormDesc* desc)
{
    return FormulaDefaults(index, params, desc) ? 1 : 0;
}

__declspec(dllexport) int CalcForm(int formula, const CustomFormParams* params, const uint32_t* counts, int channel,
                                   int32_t* value, int channels)
{
    if (!value) return 0;
    // A null record still leaves a defined 0 in the caller's value before the call answers
    // failure.
    if (!params) {
        *value = 0;
        return 0;
    }
    return FormulaValue(formula, *params, counts, channel, channels, value) ? 1 : 0;
}

// The value is widened to double before fabs, so INT32_MIN has a magnitude too; a value of -9
// gives an error of 3.
__declspec(dllexport) int CalcErr(int, const CustomFormParams*, const uint32_t*, int, int32_t value, double* error,
                                  int)
{
    if (!error) return 0;
    *error = std::sqrt(std::fabs(static_cast<double>(value)));
    return 1;
}

__declspec(dllexport) int SaveCustomForm(int index, const CustomFormParams* params)
{
    return SaveFormulaDefaults(index, params) ? 1 : 0;
}

} // extern "C"
