// The spectra's named shared sections: mapping, freeing and sizing them, and telling the
// clients of a re-layout. The table of views and handles is in SectionTable.h.
#pragma once

#include <cstdint>

#include "SectionTable.h"

int CreateSharedSections();            // 1 when every fixed section of spectra 0..63 is mapped
void CloseSharedSections();
int MapSpectrumMemory(int s);          // 1 mapped, 0 failed
void FreeSpectrumMemory(int s);
void CheckSpectrumRange(int s);
// 0, or -1 when a base spectrum's section fails; a layout that asks for more channels than a
// section may hold is refused before anything is freed.
int AllocSpectra();
// The first base spectrum to be mapped whose counts section would need more than
// kMaxCountsChannels (cycles below 1 included) with the settings in force, and its channel
// count; -1 when every one fits.
int OversizedBaseSpectrum(uint64_t* channels);
// The same for settings of every spectrum and sweep records of every module given in place of
// the live ones.
int OversizedBaseSpectrum(const SettingData* setting, const TAVSetting* tav, uint64_t* channels);
// The range that the layout gives every input of module m: spectrum m's range, rounded up to a
// multiple of 64 unless module A counts time differences or folds.
uint64_t ModuleRange(const SettingData* setting, const TAVSetting* tav, int m);
void StoreSpectrumSetting(int s);

// True when the counts section of spectrum s holds its module's `cycles` blocks: a base
// spectrum of a module in sequential-cycle mode, or with bit 8 or 11 of its active word.
bool SectionHoldsCycles(int s);
// The channels that the counts section of spectrum s needs for a range: the range, times the
// cycles where the section holds them. Computed in 64 bits; cycles below 1 give kBadChannels.
inline constexpr uint64_t kBadChannels = UINT64_MAX;
uint64_t CountsChannels(int s, uint32_t range);
// The same for the settings of every spectrum and the sweep records of every module given in
// place of the live ones (a layout planned before it is made).
bool SectionHoldsCycles(const SettingData* setting, const TAVSetting* tav, int s);
uint64_t CountsChannels(const SettingData* setting, const TAVSetting* tav, int s, uint32_t range);

// "KORVStatus" 160 to the display frame unless it was told already in this re-layout; sets
// LayoutChanged.
void WarnLayoutChange();
// Ends a re-layout for the clients: "KORVStatus" 139 to all top-level windows when sections
// went away (LayoutChanged, which is cleared), then 162.
void PostLayoutStatus();
