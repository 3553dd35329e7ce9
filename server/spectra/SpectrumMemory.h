// The spectra's named shared sections: mapping, freeing and sizing them, and telling the
// clients of a re-layout. The table of views and handles is in SectionTable.h.
#pragma once

#include <cstdint>
#include <vector>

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

// The one rule of the layout for settings given in place of the live ones (the live records, or
// a data file's header as a load will lay it out): the channels of spectrum s's counts section.
// A base spectrum has its module's range (ModuleRange; 256 for an active one of range 0), times
// the cycles where its section holds them; an inactive input other than its module's first has
// none. A derived spectrum has its range, 256 for an active one of range 0; none while inactive.
uint64_t LaidOutChannels(const SettingData* setting, const TAVSetting* tav, int s);

// What a layout does with a spectrum's counts section.
enum class SectionFate { Kept, LaidOutAnew, Freed };
// The size a counts section is mapped with; {0, 0} while it is not mapped.
struct SectionSize {
    uint64_t channels = 0;
    uint32_t range = 0;
};
// The one rule by which AllocSpectra keeps, lays out anew or frees spectrum s's counts section,
// mapped as `mapped`, for the settings given: a base spectrum's section is laid out anew when
// its channel count (LaidOutChannels) changes and freed when it has none; a derived spectrum's
// when its range changes, and freed while it is inactive. A section laid out anew holds no
// counts.
SectionFate LayoutFate(const SettingData* setting, const TAVSetting* tav, int s, SectionSize mapped);
// A re-layout planned before it is made, from the sections as they are mapped now: each Step is
// one AllocSpectra of the settings given, and `anew` marks every section that one of them would
// lay out anew or free (whose counts would go).
struct LayoutPlan {
    SectionSize mapped[kMaxSpectra];
    bool anew[kMaxSpectra] = {};
    LayoutPlan();
    void Step(const SettingData* setting, const TAVSetting* tav);
};
// True when spectrum s's counts section holds a count other than 0.
bool SectionHoldsCounts(int s);

// A data block of a data file: the spectrum it belongs to and the values it holds.
struct PlannedBlock {
    int spectrum;
    uint64_t values;
    bool operator==(const PlannedBlock&) const = default;
};
// The blocks that a data file of these settings holds, in the order the writer writes them:
// of a LUM file (`lum`) one for every spectrum in use (below `nused`) whose active word's low
// byte is set, the inputs of modules outside `system` left out (0: every system); of one
// spectrum's file the block of spectrum `first` when it is active. Each holds the channels of
// its section (LaidOutChannels).
std::vector<PlannedBlock> DataFileBlocks(const SettingData* setting, const TAVSetting* tav, int nused, int system,
                                         int first, bool lum);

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
