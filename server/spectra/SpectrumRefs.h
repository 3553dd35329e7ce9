// What a spectrum reference names, and the module of a spectrum.
#pragma once

#include <cstdint>
#include <string>

// bit 15 set: base spectrum (low 8 bits); bit 8 set: not a spectrum, the value is passed on;
// otherwise a derived spectrum, low 8 bits + nbase.
int DecodeSpecRef(uint16_t reference);
// Module 0..3 of spectrum s.
int ModuleOfSpectrum(int s);

struct SettingData;

// The modules whose inputs a derived definition takes its events from, one bit per module: the
// modules of its sources and of a DLL spectrum's third source, and those of the spectra whose
// ROIs its condition tests (a combination by both operands). A derived source counts by its own
// definition in `table` (the live records or a dialog's working copies). Sources that name no
// spectrum count nothing. A sweep slot holds the events of one module, so a definition whose
// bits name two modules can never be evaluated.
uint32_t DerivedSourceModules(const SettingData& d, const SettingData* table);
// The same with the conditions of `conditions` (`conditionCount` of them) in place of those in
// force (a data file's header, before it is read).
struct ConditionDef;
uint32_t DerivedSourceModules(const SettingData& d, const SettingData* table, const ConditionDef* conditions,
                              int conditionCount);
// True when the bits of DerivedSourceModules name more than one module.
inline bool SpansModules(uint32_t modules)
{
    return (modules & (modules - 1)) != 0;
}
// "modules A and B" (every module named, in order) for the messages about such a definition.
std::string ModuleLetters(uint32_t modules);
