// Creation and release of the spectra's named sections.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "RunControl.h"
#include "SectionSeam.h"
#include "Settings.h"
#include "Shell.h"
#include "SpectrumMemory.h"

namespace {

// Creates (unless its handle exists) and maps (unless its view exists) one fixed section.
template <typename T>
bool OpenFixedSection(const char* fmt, int s, uint32_t bytes, void*& handle, T*& view)
{
    char name[32];
    std::snprintf(name, sizeof name, fmt, s);
    if (!handle) handle = CreateNamedSection(name, bytes);
    if (!handle) return false;
    if (!view) view = static_cast<T*>(MapNamedSection(handle, bytes));
    return view != nullptr;
}

// View first, then handle.
template <typename T>
void CloseFixedSection(void*& handle, T*& view)
{
    if (view) UnmapNamedSection(view);
    view = nullptr;
    if (handle) CloseNamedSection(handle);
    handle = nullptr;
}

} // namespace

int CreateSharedSections()
{
    for (int s = 0; s < kMaxSpectra; ++s) {
        SpectrumViews& v = gSections.views[s];
        if (!OpenFixedSection(kRoiSectionFmt, s, kRoiSectionBytes, v.roimap, v.roiview)) return 0;
        if (!OpenFixedSection(kValueSectionFmt, s, kValueSectionBytes, v.valuemap, v.valueview)) return 0;
        if (!OpenFixedSection(kTextSectionFmt, s, TextSectionBytes(s), v.textmap, v.textview)) return 0;
        const bool fresh = gSections.roinameview[s] == nullptr;
        if (!OpenFixedSection(kRoiNameSectionFmt, s, kRoiNameSectionBytes, gSections.roinamemap[s], gSections.roinameview[s])) return 0;
        if (fresh) std::memset(gSections.roinameview[s], 0, kRoiNameSectionBytes);
    }
    CreateScalerMemory();
    return 1;
}

void CloseSharedSections()
{
    for (int s = kMaxSpectra - 1; s >= 0; --s) {
        SpectrumViews& v = gSections.views[s];
        CloseFixedSection(v.textmap, v.textview);
        CloseFixedSection(v.valuemap, v.valueview);
        CloseFixedSection(v.roimap, v.roiview);
        CloseFixedSection(gSections.roinamemap[s], gSections.roinameview[s]);
    }
    FreeScalerMemory();
}

int MapSpectrumMemory(int s)
{
    SpectrumViews& v = gSections.views[s];
    const uint32_t range = gSetting[s].range;
    const uint64_t channels = CountsChannels(s, range);
    // A size that is no size (no channels, cycles below 1) or that no client could address is
    // refused like a section the system cannot create.
    if (channels == 0 || channels > kMaxCountsChannels) return 0;
    const uint64_t bytes = channels * sizeof(uint32_t);
    char name[32];
    std::snprintf(name, sizeof name, kCountsSectionFmt, s);
    v.countsmap = CreateNamedSection(name, bytes);
    if (!v.countsmap) return 0;
    v.countsview = static_cast<uint32_t*>(MapNamedSection(v.countsmap, bytes));
    if (!v.countsview) {
        CloseNamedSection(v.countsmap);
        v.countsmap = nullptr;
        return 0;
    }
    gSections.MappedRange[s] = range;
    gSections.SpecChannels[s] = gSections.MappedChannels[s] = channels;
    gSections.MappedBlock[s] = SectionHoldsCycles(s) ? range : channels;
    // A section made anew is zero-filled by the system.
    gSections.UntouchedCounts[s].store(1, std::memory_order_relaxed);
    return 1;
}

namespace {

// Counts of the spectrum about to be thrown away: the run of its module (of system 1's modules
// for a derived spectrum) can no longer be continued, its sweeps and time would count on over
// counts that are gone.
void MarkCountsLost(int s)
{
    const uint32_t* counts = gSections.views[s].countsview;
    if (!counts || CountsUntouched(s)) return;
    const uint32_t* end = counts + gSections.MappedChannels[s];
    if (std::all_of(counts, end, [](uint32_t c) { return c == 0; })) return;
    const int modules = ModuleCount();
    const bool derived = s >= std::clamp(gDef.nbase, 0, kMaxSpectra);
    for (int m = 0; m < modules; ++m)
        if (derived ? gTav[m].sysnum == 1 : m == s % modules) gRun.CountsLost[m] = 1;
}

} // namespace

void FreeSpectrumMemory(int s)
{
    SpectrumViews& v = gSections.views[s];
    MarkCountsLost(s);
    if (v.countsview || v.countsmap) {
        // The display program lets go of its views before the section goes.
        WarnLayoutChange();
        if (v.countsview) UnmapNamedSection(v.countsview);
        if (v.countsmap) CloseNamedSection(v.countsmap);
        v.countsview = nullptr;
        v.countsmap = nullptr;
        gSections.LayoutChanged.store(1, std::memory_order_relaxed);
    }
    gSections.MappedChannels[s] = 0;
    gSections.MappedRange[s] = 0;
    gSections.MappedBlock[s] = 0;
    gSections.UntouchedCounts[s].store(0, std::memory_order_relaxed);
}
