// What the status dialog shows, in standard C++ (both builds): the template for the modules'
// configuration, the state text, the printed values, the data name and the row of a spectrum.
#pragma once

#include <cstddef>
#include <cstdint>

// What the template depends on.
struct StatusLayoutInput {
    int modules;           // 1..4
    int inputs;            // "tofnum=" of module A
    uint32_t sweepmode;    // module A's: bit 15 the start input is recorded as the last input
    uint32_t modelType;    // module A's
    uint16_t timePatch[3]; // word formats of modules A, B, C
    int baseSpectra;
};
struct StatusLayout {
    const char* name;     // the template
    bool moduleSelect;    // the four-module templates: one module's inputs at a time
};
StatusLayout ChooseStatusTemplate(const StatusLayoutInput& in);

// The state text of a module from the state word of its first spectrum.
const char* StatusStateText(uint32_t state);
// A value as the dialog prints it ("%.2lf" or "%.0lf"), whatever it holds; `out` always ends
// in a zero byte.
void FormatStatusValue(char* out, size_t size, double value, int decimals);
inline constexpr size_t kStatusDataNameChars = 120; // 119 characters and the zero byte
// Module A's data name: the LUM base name, at most 119 characters, cut at its last "." and
// taken after its last backslash; "Please wait..." while the module initialises or calibrates.
void StatusDataName(char out[kStatusDataNameChars], const char* lumBase, uint32_t state);
// The row of spectrum s: s itself, or in the four-module templates its input index when it
// belongs to the selected module, else -1 (nothing written).
int StatusRow(int spectrum, int modules, bool moduleSelect, int selectedModule);
