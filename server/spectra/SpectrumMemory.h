// The spectra's named shared sections and their bookkeeping.
#pragma once

#include <atomic>
#include <cstdint>

#include "SettingsRecords.h"
#include "SpectrumSections.h"

// The spectra's sections and their bookkeeping, by spectrum 0..63.
struct SectionTable {
    // The views and handles of each spectrum's sections, handed to the data-exchange library.
    SpectrumViews views[kMaxSpectra] = {};
    // The "KORV_RN_%d" view and handle of each spectrum.
    RoiNames* roinameview[kMaxSpectra] = {};
    void* roinamemap[kMaxSpectra] = {};
    // The range for which the counts section is mapped (0 while unmapped), its channel count,
    // and the channel count of the last mapping (kept when the section is freed).
    uint32_t MappedRange[kMaxSpectra] = {};
    uint64_t MappedChannels[kMaxSpectra] = {};
    uint64_t SpecChannels[kMaxSpectra] = {};
    // Set once the display program was told (status 160) that sections go away; cleared by
    // the caller that finishes the re-layout and broadcasts 139.
    std::atomic<uint32_t> LayoutChanged{0};
};

// The one section table of the server.
extern SectionTable gSections;

// The largest counts section in channels. Clients take a spectrum's channel count as a signed
// 32-bit value (GetSVal's count, the published range), so no section may hold more.
inline constexpr uint64_t kMaxCountsChannels = 0x7FFFFFFF;

// Typed access to a spectrum's mapped sections; null while a section is not mapped.
inline uint32_t* SpecCounts(int s) { return gSections.views[s].countsview; }
inline RoiPairs* SpecRois(int s) { return static_cast<RoiPairs*>(gSections.views[s].roiview); }
inline SpectrumTexts* SpecTexts(int s) { return static_cast<SpectrumTexts*>(gSections.views[s].textview); }
inline double* SpecValues(int s) { return gSections.views[s].valueview; }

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
void StoreSpectrumSetting(int s);

// True when the counts section of spectrum s holds its module's `cycles` blocks: a base
// spectrum of a module in sequential-cycle mode, or with bit 8 or 11 of its active word.
bool SectionHoldsCycles(int s);
// The channels that the counts section of spectrum s needs for a range: the range, times the
// cycles where the section holds them. Computed in 64 bits; cycles below 1 give kBadChannels.
inline constexpr uint64_t kBadChannels = UINT64_MAX;
uint64_t CountsChannels(int s, uint32_t range);

// "KORVStatus" 160 to the display frame unless it was told already in this re-layout; sets
// LayoutChanged.
void WarnLayoutChange();
// Ends a re-layout for the clients: "KORVStatus" 139 to all top-level windows when sections
// went away (LayoutChanged, which is cleared), then 162.
void PostLayoutStatus();
