// The system definition (modules grouped into systems, the inputs' active words, the counts
// of the definition records) and the upkeep of the derived spectra.
#pragma once

#include <cstdint>
#include <vector>

#include "SectionTable.h"
#include "SettingsRecords.h"

// Applies the system word (bits 2m..2m+1: system of module m minus 1) and publishes the
// definition and the module settings. Always 0.
int ApplySystemDefinition(uint32_t systemWord);
// Keeps every derived spectrum's range, shifts and activity consistent with its sources, both
// ways: a source that shrinks cuts the derived spectra, one that grows again gives them back
// the size their definitions asked for (SectionTable's DerivedAsked).
void UpdateCalcSpectra();
// A derived spectrum that a planned layout would give fewer channels (or, a map, a narrower
// row) than it has: its counts beyond the new size would be lost.
struct DerivedCut {
    int spectrum;
    uint32_t from;
    uint32_t to;
};
// The derived spectra that the settings `planned` (every spectrum) and `plannedTav` (every
// module) would cut, computed as UpdateCalcSpectra would; nothing is changed.
std::vector<DerivedCut> PlannedDerivedCuts(const SettingData* planned, const TAVSetting* plannedTav);
// The same rules applied in place to settings planned before they are laid out (every
// spectrum, every module): the inputs take their module's range, every derived spectrum the
// size and word UpdateCalcSpectra would give it (0 for one across two modules), from the sizes
// asked and given last (null: SectionTable's). The live records are not changed.
void PlanCalcSpectra(SettingData* setting, TAVSetting* tav, const DerivedSize* asked = nullptr,
                     const DerivedSize* given = nullptr);
// The inputs' active words that ApplySystemDefinition(systemWord) would give, written into the
// base spectra of `setting` for the module records `tav`; `thresholds67` gives every module's
// threshold words of inputs 6 and 7 (null: those of the hardware records).
void PlanInputActiveWords(SettingData* setting, const TAVSetting* tav, const uint32_t (*thresholds67)[2],
                          uint32_t systemWord);
// Removes the derived spectra; keep nonzero spares those whose active word has bit 7 set.
void ClearCalcSpectra(int keep);
// The active word that derived spectrum s had before UpdateCalcSpectra switched it off because
// its sources or condition lie in two modules, while its slot still holds that definition
// (switched off, nothing else changed); 0 otherwise. The settings files keep such a definition
// as it was, so that it is switched off again with its message when they are read, and can be
// mended.
uint32_t SwitchedOffDefinition(int s);
