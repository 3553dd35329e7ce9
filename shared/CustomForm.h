// The records and entry points of the custom-formula library ZUZA3.DLL, which the display
// program loads by name: the parameters of one transform and the texts that describe it.
#pragma once

#include <cstddef>
#include <cstdint>

struct CustomFormParams {
    int32_t length; // channels of the transformed spectrum
    int32_t param1;
    int32_t param2;
    int32_t param3;
    int32_t param4;
};
static_assert(sizeof(CustomFormParams) == 20);
static_assert(offsetof(CustomFormParams, param4) == 16);

// Texts owned by the library; a null or empty label hides that parameter.
struct CustomFormDesc {
    char* description;
    char* title;
    char* label[4]; // param1 .. param4
};
static_assert(sizeof(CustomFormDesc) == 48);
static_assert(offsetof(CustomFormDesc, title) == 8);
static_assert(offsetof(CustomFormDesc, label) == 16);

inline constexpr int kMaxCustomForms = 8;

// The entry points, looked up by their undecorated names. `formula` is the index + 1;
// `channels` the number of channels of `counts` that may be read.
using GetCustomFormFn = int (*)(int index, CustomFormParams* params, CustomFormDesc* desc);
using CalcFormFn = int (*)(int formula, const CustomFormParams* params, const uint32_t* counts, int channel,
                           int32_t* value, int channels);
using CalcErrFn = int (*)(int formula, const CustomFormParams* params, const uint32_t* counts, int channel,
                          int32_t value, double* error, int channels);
using SaveCustomFormFn = int (*)(int index, const CustomFormParams* params);
