// Values that the module, scaler and spectrum keys of settings files write and the settings
// writer writes back, owned by the key handlers and the evaluation: declared here until their
// owners provide them.
#pragma once

#include <cstdint>

#include "SettingsRecords.h"

// "showstarts=": nonzero shows the starts (initial 1).
extern int32_t showstarts;
// "sclog=" (scaler log bits) and "sclogrefresh=" (a log row every n-th refresh, initial 1).
extern uint32_t sclog;
extern int32_t sclogrefresh;
// Per module the scaler start time in milliseconds since 1970 ("scrtstart=").
extern double scrtstart[kMaxModules];

// One condition on ROIs (76 bytes).
struct ConditionDef {
    uint32_t flags;     // CondFlags
    uint32_t reference; // low 16 bits spectrum, high 16 bits ROI number or shaped ROI id
    uint32_t reserved8;
    char name[40];
    char roiname[21];
    char pad[3];
};
static_assert(sizeof(ConditionDef) == 76);
inline constexpr int kMaxConditions = 64;
extern ConditionDef gConditions[kMaxConditions];
extern int32_t ConditionCount;
