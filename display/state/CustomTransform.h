// The custom-formula library as the display program holds it: its entry points, the formulas'
// defaults and texts (copied once, bounded, owned by the program), the CUSTTRANS dialog's
// working state; the values of custom-transformed displays.
#pragma once

#include <cstdint>

#include "CustomForm.h"
#include "DisplayRecord.h"
#include "DisplayState.h"

inline constexpr int kCustomTitleBytes = 40;  // 39 characters
inline constexpr int kCustomTextBytes = 160;
inline constexpr int kCustomLabelBytes = 40;
inline constexpr int kAutoTransformIndex = 5;  // the frequency transform of command 158

struct CustomFormEntry {
    CustomFormParams defaults; // from the library, then the values last used with Create/Set
    CustomFormParams work;     // the dialog's working copy
    char description[kCustomTextBytes];
    char title[kCustomTitleBytes];
    char label[4][kCustomLabelBytes];
};

struct CustomFormState {
    void* library;             // HMODULE, null without the library
    GetCustomFormFn GetCustomForm;
    CalcFormFn CalcForm;
    CalcErrFn CalcErr;
    SaveCustomFormFn SaveCustomForm;
    int32_t count;             // formulas, 0..8
    CustomFormEntry forms[kMaxCustomForms];
    int32_t current;           // index of the formula the dialog shows
    DisplayRef display;        // the display the dialog works for
    void* dialog;              // HWND of the open dialog
};

extern CustomFormState gCustom;

// Asks the bound GetCustomForm for index 0, 1, ... until it fails or eight are known; copies
// every text bounded. Returns the formula count.
int FillCustomForms();
// The formula index (0..7) of a custom display, -1 for any other display or a formula the
// library does not have.
int CustomFormulaIndex(const DisplayRecord& d);
// The display's custom parameters.
CustomFormParams CustomParamsOf(const DisplayRecord& d);
void SetCustomParams(DisplayRecord& d, const CustomFormParams& p);
// The channels CalcForm may read: the smaller of the display's channels and the mapped view.
int32_t CustomChannelLimit(const DisplayRecord& d);
// The transformed value of a channel of a custom display (raw: the count passed in); false
// without the library or its CalcForm (value then 0).
bool CustomValue(const DisplayRecord& d, int64_t channel, int32_t raw, int32_t* value);
// The error of a value of a custom display; false without CalcErr.
bool CustomError(const DisplayRecord& d, int64_t channel, int32_t value, double* error);
// The length of the automatic transform of a source of that many channels: the largest of
// 32768, 16384, 8192, 4096 not above it; 0 below 4096.
int32_t AutoTransformLength(int64_t channels);
// The formula of command 158 exists (the library gives at least six formulas).
bool AutoTransformAvailable();
