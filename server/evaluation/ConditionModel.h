// The condition dialogs without their windows: the working copy of the condition table, the
// list lines, the combo entries, the default names and the rules of OK, Add, Delete and
// "Delete All". The dialog procedures move text between their controls and these functions.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Conditions.h"

inline constexpr int kConditionNameChars = 39;
inline constexpr int kConditionRoiNameChars = 20;

// The list line of working condition `index` (tabs between the columns). False when the
// condition gets no line: a free slot, or a ROI condition whose shaped ROI no longer exists or
// holds no valid shape, or flags of neither a ROI kind nor a combination; those two are freed
// (flags 0).
bool ConditionLineText(int index, std::string& line);
// The shape names of the list and the ROI combo ("POLYGONE", "CIRCLE  ", ...).
const char* ShapeName(int32_t shape);
// The display name of a spectrum (its comment line 1), empty outside 0..63.
std::string SpectrumDisplayName(int s);

// Copies the live table into the working copy and builds the list lines (SETCONDITION's start).
void BeginConditionEdit(std::vector<std::string>& lines);
// Rebuilds the list lines and the list map from the working copy.
void BuildConditionLines(std::vector<std::string>& lines);
// The working slot for a new condition: the first free one below the working count, else the
// working count while below 64; -1 when the table is full.
int FreeConditionSlot();
// After OK of an added condition in `slot`: the working count grows when the slot is the count.
void ConditionAdded(int slot);
// Removes the working condition of list line `line`; later ones move down one place (references
// of combinations are kept as they are). False when there is nothing to delete.
bool DeleteConditionLine(int line);
// OK of "SETCONDITION": the working copy becomes the live table.
void CommitConditionEdit();

// The record being edited: a copy of working slot `slot` (a combination without AND becomes
// an OR). OK writes it back into the slot, Cancel drops it.
void BeginConditionRecord(int slot);
void BeginCombinedRecord(int slot);

// "ROICONDITION": the spectra it offers (in use, no POS spectra), the ROI combo of spectrum s
// (rectangular ROIs 1..99, then the shaped ROIs of a two-parameter spectrum; at most 300), and
// the edited record's changes.
struct RoiComboEntry {
    std::string text;
    int32_t roi; // ROI number or shaped-ROI id
};
std::vector<int> ConditionSpectra();
std::vector<RoiComboEntry> RoiComboEntries(int s);
// The edited record takes spectrum s; the entry of the record's ROI in `entries` (or -1) is
// returned, and the record's kind and ROI name follow that ROI.
int SelectConditionSpectrum(int s, const std::vector<RoiComboEntry>& entries, std::string& roiname);
// SetCondRoi: the edited record takes ROI r; the ROI's name (empty when it has none) and the
// default condition name.
void SetConditionRoi(int32_t r, std::string& roiname, std::string& name);
std::string DefaultRoiConditionName(int s, int32_t r, bool notInRoi);
// OK of "ROICONDITION" with the two edits (cut to 39 and 20 characters): false when the ROI name
// would be borne by more than one ROI (nothing written then); otherwise the name goes into the
// ROI's name slot and the record into its working slot.
bool AcceptRoiCondition(const std::string& name, const std::string& roiname);

// "COMBINECONDITION": the conditions its combos offer (every working condition below the count
// but the edited one), the kind chosen and the default name.
std::vector<int> CombineChoices();
void SetCombineKind(bool orChecked, bool notChecked);
std::string DefaultCombinedName(const ConditionDef& c);
void AcceptCombinedCondition(const std::string& name);
