// The conditions on ROIs that gate derived spectra: the server's live table, which settings
// files and the condition dialogs fill and the evaluation plan compiles before every run.
// User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>

enum CondFlags : uint32_t {
    CondRect = 0x1,     // rectangular ROI of a one-parameter spectrum
    CondProi = 0x2,     // shaped ROI
    CondNotInRoi = 0x4, // the condition holds outside the ROI
    CondRect2D = 0x8,   // with CondRect: the ROI's channels are the corners of an x/y box
    CondAnd = 0x10,     // combination: left AND right
    CondOr = 0x20,      // combination: left OR right
    CondNot = 0x40,     // the combination is negated
};

struct ConditionDef {
    uint32_t flags;   // CondFlags; 0 marks a free slot
    uint32_t ref;     // ROI condition: spectrum in bits 0-15, ROI number 1..99 or shaped-ROI id
                      // in bits 16-31; combination: left and right condition index
    int32_t compiled; // index of the compiled record in the current run; -1 before the plan build
    char name[40];
    char roiname[21]; // empty for combinations
    uint8_t fill[3];
};
static_assert(sizeof(ConditionDef) == 76);
static_assert(offsetof(ConditionDef, ref) == 4);
static_assert(offsetof(ConditionDef, compiled) == 8);
static_assert(offsetof(ConditionDef, name) == 12);
static_assert(offsetof(ConditionDef, roiname) == 52);

inline constexpr int kMaxConditions = 64;
// Slots below the count are the conditions; the slots from the count up are all zero.
extern ConditionDef ConditionTable[kMaxConditions];
extern int32_t ConditionCount;

// What the condition dialogs edit: the working copy with its count, the record being edited and
// its working slot, the list box's lines (condition index per line) and the combo boxes' maps.
inline constexpr int kMaxRoiComboEntries = 300;
struct ConditionWorkState {
    ConditionDef work[kMaxConditions] = {};
    int32_t workcount = 0;
    ConditionDef edit = {};
    int32_t editslot = -1;
    int32_t listmap[kMaxConditions] = {};
    int32_t listlines = 0;
    int32_t speccombo[64] = {};               // spectrum combo position -> spectrum index
    int32_t speccombocount = 0;
    int32_t roicombo[kMaxRoiComboEntries] = {}; // ROI combo position -> ROI number or id
    int32_t roicombocount = 0;
    int32_t condcombo[kMaxConditions] = {};   // condition combo position -> condition index
    int32_t condcombocount = 0;
};
extern ConditionWorkState gCondWork;
