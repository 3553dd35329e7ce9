// The spectra's section bookkeeping, the consistency of a spectrum's range and ROI, and the
// publication of a spectrum's setting. No section is created here (see SharedSections.cpp).
#include <algorithm>
#include <cstdint>

#include "DataLib.h"
#include "Hardware.h"
#include "Messages.h"
#include "Notify.h"
#include "Settings.h"
#include "SpectrumMemory.h"

namespace {

constexpr uint32_t kCycleActiveBits = (1u << 8) | (1u << 11);

} // namespace

bool SectionHoldsCycles(int s)
{
    return SectionHoldsCycles(gSetting, gTav, s);
}

bool SectionHoldsCycles(const SettingData* setting, const TAVSetting* tav, int s)
{
    if (s < 0 || s >= gDef.nbase) return false;
    // Sweep mode bits 1..3 equal to binary 010: sequential cycles.
    const bool sequential = (tav[s % ModuleCount()].sweepmode & 0xE) == SweepMode::SeqCycles;
    return sequential || (setting[s].active & kCycleActiveBits) != 0;
}

uint64_t CountsChannels(int s, uint32_t range)
{
    return CountsChannels(gSetting, gTav, s, range);
}

uint64_t CountsChannels(const SettingData* setting, const TAVSetting* tav, int s, uint32_t range)
{
    if (!SectionHoldsCycles(setting, tav, s)) return range;
    const int32_t cycles = tav[s % ModuleCount()].cycles;
    if (cycles < 1) return kBadChannels;
    return static_cast<uint64_t>(range) * static_cast<uint64_t>(cycles);
}

void CheckSpectrumRange(int s)
{
    SettingData& d = gSetting[s];
    if ((d.active & ActiveBits::ActiveMask) && d.range == 0) {
        d.range = 256;
        d.roimax = 256;
    }
    // The ROI asked for, unless it was set anew since it was last checked: a range that grows
    // again gives back the ROI that a smaller one cut.
    RoiBounds& asked = gSections.RoiAsked[s];
    RoiBounds& given = gSections.RoiGiven[s];
    if (d.roimin != given.roimin || d.roimax != given.roimax) asked = {d.roimin, d.roimax};
    if (CalibBusy.load(std::memory_order_relaxed) == 0) {
        d.roimin = asked.roimin;
        d.roimax = asked.roimax;
        // A ROI that starts below channel 0 is as unusable as one beyond the range.
        const int64_t range = d.range;
        if (!(0 <= d.roimin && d.roimin <= d.roimax && d.roimax <= range)) {
            d.roimin = 0;
            d.roimax = static_cast<int32_t>(std::min<int64_t>(range, INT32_MAX));
        }
    }
    if (d.roimax == 0) d.roimax = 1;
    given = {d.roimin, d.roimax};
}

void StoreSpectrumSetting(int s)
{
    if (!gRovud.StoreSettingData) return;
    // Clients see the real channel count of the section (range x cycles where that applies).
    // The decoders read the live range, so it is a copy that carries the count.
    SettingData published = gSetting[s];
    published.range = static_cast<uint32_t>(std::min<uint64_t>(gSections.SpecChannels[s], UINT32_MAX));
    gRovud.StoreSettingData(&published, s);
}

void WarnLayoutChange()
{
    if (gSections.LayoutChanged.load(std::memory_order_relaxed)) return;
    SendStatusToFrame(StatusSectionsGoing);
    gSections.LayoutChanged.store(1, std::memory_order_relaxed);
}

void PostLayoutStatus()
{
    if (gSections.LayoutChanged.exchange(0, std::memory_order_relaxed)) PostStatusToAll(StatusLayoutChanged, 0);
    PostStatusToAll(StatusChanged, 0);
}
