// The spectra's named shared sections as the server holds them: their views, handles and
// mapped sizes. The spectra own the sections (SpectrumMemory.h maps and frees them); every
// folder reads the counts, ROIs, texts and values through this table.
#pragma once

#include <atomic>
#include <cstdint>

#include "SettingsRecords.h"
#include "SpectrumSections.h"

// A derived spectrum's size and type word: its channels, for a map its row width, and its
// active word (kind, flags, shifts, condition).
struct DerivedSize {
    uint32_t range;
    int32_t xdim;
    uint32_t active;
};
// A spectrum's preset ROI, channels roimin up to roimax (exclusive).
struct RoiBounds {
    int32_t roimin;
    int32_t roimax;
};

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
    // The channels of one block of the mapped counts section: the range it is laid out for
    // when it holds one block per cycle, tag or pulse-width half, else its channel count; 0
    // while unmapped. Written by the layout alone, whatever else resets MappedRange.
    uint64_t MappedBlock[kMaxSpectra] = {};
    // Set while a counts section laid out anew has not been handed to any writer: it is empty,
    // and its sums need no pass over it. Cleared by SpecCounts, the writers' way in.
    std::atomic<uint32_t> UntouchedCounts[kMaxSpectra] = {};
    // A derived spectrum's size as its definition asked for it, and as UpdateCalcSpectra last
    // gave it from its sources: a source that shrinks lowers what is given, one that grows again
    // gives back what was asked; a source switched off switches it off, one switched on again
    // brings it back. A size or word set since (a dialog, a settings line, a file) is what is
    // asked from then on.
    DerivedSize DerivedAsked[kMaxSpectra] = {};
    DerivedSize DerivedGiven[kMaxSpectra] = {};
    // The same for the preset ROI of every spectrum, which a smaller range cuts (the layout,
    // CheckSpectrumRange) and the range grown again gives back.
    RoiBounds RoiAsked[kMaxSpectra] = {};
    RoiBounds RoiGiven[kMaxSpectra] = {};
    // Set once the display program was told (status 160) that sections go away; cleared by
    // the caller that finishes the re-layout and broadcasts 139.
    std::atomic<uint32_t> LayoutChanged{0};
};

// The one section table of the server.
extern SectionTable gSections;

// The largest counts section in channels. Clients take a spectrum's channel count as a signed
// 32-bit value (GetSVal's count, the published range), so no section may hold more.
inline constexpr uint64_t kMaxCountsChannels = 0x7FFFFFFF;

// Typed access to a spectrum's mapped sections; null while a section is not mapped. The
// counts, as they may be written through it, are no longer known to be empty.
inline uint32_t* SpecCounts(int s)
{
    std::atomic<uint32_t>& untouched = gSections.UntouchedCounts[s];
    if (untouched.load(std::memory_order_relaxed)) untouched.store(0, std::memory_order_relaxed);
    return gSections.views[s].countsview;
}
// The counts for reading only; leaves a section laid out anew known to be empty.
inline const uint32_t* SpecCountsToRead(int s) { return gSections.views[s].countsview; }
// True while spectrum s's counts section was laid out anew and handed to no writer since.
inline bool CountsUntouched(int s) { return gSections.UntouchedCounts[s].load(std::memory_order_relaxed) != 0; }
inline RoiPairs* SpecRois(int s) { return static_cast<RoiPairs*>(gSections.views[s].roiview); }
inline SpectrumTexts* SpecTexts(int s) { return static_cast<SpectrumTexts*>(gSections.views[s].textview); }
inline double* SpecValues(int s) { return gSections.views[s].valueview; }
