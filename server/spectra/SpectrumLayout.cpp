// Laying the spectra out in their counts sections whenever ranges, cycles or the set of
// active spectra change.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "DataLib.h"
#include "Dialogs.h"
#include "Notify.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "StatusRecords.h"

namespace {

// The largest range that rounding up to a multiple of 64 can give in 32 bits.
constexpr uint64_t kLargestRoundedRange = 0xFFFFFFC0;

void PublishSpectrum(int s)
{
    StoreSpectrumSetting(s);
    if (gRovud.StoreData) gRovud.StoreData(&gSections.views[s], s);
}

// An input spectrum's section made anew holds no counts: its sums are published as such at
// once, not those of the section it replaced, for every client that reads the status records.
void PublishEmptySums(int s)
{
    StatusData& st = gStatus[s];
    std::atomic_ref<uint32_t>(st.maxval).store(0, std::memory_order_relaxed);
    for (double* v : {&st.totalsum, &st.roisum, &st.roirate})
        std::atomic_ref<double>(*v).store(0.0, std::memory_order_relaxed);
    if (gRovud.StoreStatusData) gRovud.StoreStatusData(&st, s);
}

SectionSize MappedSize(int s)
{
    return {gSections.MappedChannels[s], gSections.MappedRange[s]};
}

void SetModuleRanges(int devices, int nbase)
{
    for (int m = 0; m < devices; ++m) {
        const uint64_t r = ModuleRange(gSetting, gTav, m);
        for (int k = 0; k < kMaxInputs; ++k) {
            const int s = m + k * devices;
            if (k == 0 || s < nbase) gSetting[s].range = static_cast<uint32_t>(r);
        }
    }
}

// Steps the base spectra through their sections; -1 when a section cannot be made, the
// spectrum and its module's first spectrum then keep the range of the freed section.
int LayOutBaseSpectra(int devices, int nbase)
{
    for (int s = 0; s < nbase; ++s) {
        const int m = s % devices;
        SettingData& d = gSetting[s];
        d.range = gSetting[m].range;
        // An active spectrum of range 0 gets its 256 channels whether or not its section
        // changes, so that what is saved is what a reading of it lays out again.
        if ((d.active & ActiveBits::ActiveMask) && d.range == 0) CheckSpectrumRange(s);
        uint64_t channels = LaidOutChannels(gSetting, gTav, s);
        if (SectionHoldsCycles(s)) {
            d.xdim = static_cast<int32_t>(d.range);
            StoreSpectrumSetting(s);
        }
        const bool active = (d.active & ActiveBits::ActiveMask) != 0;
        if (s < kDefDataSpectra && d.active != gDef.activewords[s]) WarnLayoutChange();
        if (LayoutFate(gSetting, gTav, s, MappedSize(s)) == SectionFate::Kept) {
            // The section stays; its blocks follow the range and cycles it now holds (1024 x 2
            // and 2048 x 1 are the same size).
            if (SpecCountsToRead(s)) gSections.MappedBlock[s] = SectionHoldsCycles(s) ? d.range : channels;
            continue;
        }

        const uint32_t freedRange = gSections.MappedRange[s];
        FreeSpectrumMemory(s);
        CheckSpectrumRange(s);
        if ((active || s == m) && !MapSpectrumMemory(s)) {
            d.range = freedRange;
            gSetting[m].range = freedRange;
            DlgSpecHead[s].range = freedRange;
            DlgSpecHead[m].range = freedRange;
            return -1;
        }
        PublishSpectrum(s);
        PublishEmptySums(s);
    }
    return 0;
}

void LayOutDerivedSpectra(int nbase)
{
    for (int s = nbase; s < kMaxSpectra; ++s) {
        SettingData& d = gSetting[s];
        const SectionFate fate = LayoutFate(gSetting, gTav, s, MappedSize(s));
        if (fate == SectionFate::Freed) {
            FreeSpectrumMemory(s);
        } else if (fate == SectionFate::LaidOutAnew) {
            WarnLayoutChange();
            const uint32_t freedRange = gSections.MappedRange[s];
            FreeSpectrumMemory(s);
            CheckSpectrumRange(s);
            if (!MapSpectrumMemory(s)) {
                char text[128];
                std::snprintf(text, sizeof text, "Not enough memory!\n cannot allocate %u channels for spectra %d!",
                              d.range, s);
                MainWindowToFront();
                ServerMessageBox(text, kMbOk);
                d.range = freedRange;
                if (!MapSpectrumMemory(s)) {
                    d.range = 0;
                    d.active = 0;
                }
            }
        }
        PublishSpectrum(s);
    }
}

} // namespace

// A multiple of 64, at least 64, unless module A counts time differences or folds (module A's
// mode decides for every module).
uint64_t ModuleRange(const SettingData* setting, const TAVSetting* tav, int m)
{
    const bool keepRange = (tav[0].sweepmode & (SweepMode::TimeDiff | SweepMode::Folded)) != 0;
    uint64_t r = setting[m].range;
    if (!keepRange) {
        if (r & 63) r = (r & ~uint64_t{63}) + 64;
        r = std::clamp<uint64_t>(r, 64, kLargestRoundedRange);
    }
    return r;
}

uint64_t LaidOutChannels(const SettingData* setting, const TAVSetting* tav, int s)
{
    if (s < 0 || s >= kMaxSpectra) return 0;
    const bool active = (setting[s].active & ActiveBits::ActiveMask) != 0;
    if (s >= std::clamp(gDef.nbase, 0, kMaxSpectra)) {
        // A derived spectrum has the range it is given; an active one of range 0 gets 256.
        if (!active) return 0;
        return setting[s].range != 0 ? setting[s].range : 256;
    }
    const int m = s % ModuleCount();
    // An inactive input has no counts section; a module's first spectrum always has one.
    if (!active && s != m) return 0;
    uint64_t range = ModuleRange(setting, tav, m);
    if (range == 0 && active) range = 256; // as CheckSpectrumRange gives it
    return CountsChannels(setting, tav, s, static_cast<uint32_t>(range));
}

std::vector<PlannedBlock> DataFileBlocks(const SettingData* setting, const TAVSetting* tav, int nused, int system,
                                         int first, bool lum)
{
    const int nbase = std::clamp(gDef.nbase, 0, kMaxSpectra);
    const int used = std::clamp(std::max(nused, nbase), 0, kMaxSpectra);
    std::vector<PlannedBlock> blocks;
    const auto written = [&](int s) {
        if ((setting[s].active & ActiveBits::ActiveMask) == 0) return false;
        return s >= nbase || system == 0 || tav[s % ModuleCount()].sysnum == system;
    };
    if (!lum) {
        if (first >= 0 && first < kMaxSpectra && written(first))
            blocks.push_back({first, LaidOutChannels(setting, tav, first)});
        return blocks;
    }
    for (int s = 0; s < used; ++s)
        if (written(s)) blocks.push_back({s, LaidOutChannels(setting, tav, s)});
    return blocks;
}

SectionFate LayoutFate(const SettingData* setting, const TAVSetting* tav, int s, SectionSize mapped)
{
    if (s < 0 || s >= kMaxSpectra) return SectionFate::Kept;
    const bool active = (setting[s].active & ActiveBits::ActiveMask) != 0;
    if (s >= std::clamp(gDef.nbase, 0, kMaxSpectra)) {
        // A derived spectrum's section follows its range; an inactive one has none.
        if (!active) return SectionFate::Freed;
        return mapped.range != setting[s].range ? SectionFate::LaidOutAnew : SectionFate::Kept;
    }
    // A base spectrum's section follows its channel count (1024 x 2 and 2048 x 1 are the same
    // section).
    const uint64_t channels = LaidOutChannels(setting, tav, s);
    if (channels == mapped.channels) return SectionFate::Kept;
    return channels == 0 ? SectionFate::Freed : SectionFate::LaidOutAnew;
}

LayoutPlan::LayoutPlan()
{
    for (int s = 0; s < kMaxSpectra; ++s) mapped[s] = MappedSize(s);
}

void LayoutPlan::Step(const SettingData* setting, const TAVSetting* tav)
{
    // A layout that cannot be made changes no section.
    if (OversizedBaseSpectrum(setting, tav, nullptr) >= 0) return;
    const int nbase = std::clamp(gDef.nbase, 0, kMaxSpectra);
    for (int s = 0; s < kMaxSpectra; ++s) {
        const SectionFate fate = LayoutFate(setting, tav, s, mapped[s]);
        if (fate == SectionFate::Kept) continue;
        if (mapped[s].channels != 0) anew[s] = true;
        mapped[s] = {};
        if (fate == SectionFate::Freed) continue;
        // As MapSpectrumMemory maps it, after CheckSpectrumRange gave an active spectrum of
        // range 0 its 256 channels.
        const bool active = (setting[s].active & ActiveBits::ActiveMask) != 0;
        if (s < nbase) {
            uint64_t range = ModuleRange(setting, tav, s % ModuleCount());
            if (range == 0 && active) range = 256;
            mapped[s] = {LaidOutChannels(setting, tav, s), static_cast<uint32_t>(range)};
        } else {
            const uint32_t range = setting[s].range != 0 ? setting[s].range : 256;
            mapped[s] = {range, range};
        }
    }
}

bool SectionHoldsCounts(int s)
{
    if (s < 0 || s >= kMaxSpectra) return false;
    const uint32_t* counts = SpecCountsToRead(s);
    if (!counts) return false;
    return std::any_of(counts, counts + gSections.MappedChannels[s], [](uint32_t c) { return c != 0; });
}

int OversizedBaseSpectrum(uint64_t* channels)
{
    return OversizedBaseSpectrum(gSetting, gTav, channels);
}

int OversizedBaseSpectrum(const SettingData* setting, const TAVSetting* tav, uint64_t* channels)
{
    const int devices = ModuleCount();
    const int nbase = std::clamp(gDef.nbase, 0, kMaxSpectra);
    for (int s = 0; s < nbase; ++s) {
        const int m = s % devices;
        const bool active = (setting[s].active & ActiveBits::ActiveMask) != 0;
        if (!active && s != m) continue;
        const uint64_t n = LaidOutChannels(setting, tav, s);
        if (n > kMaxCountsChannels) {
            if (channels) *channels = n;
            return s;
        }
    }
    return -1;
}

int AllocSpectra()
{
    const int devices = ModuleCount();
    const int nbase = std::clamp(gDef.nbase, 0, kMaxSpectra);
    // A layout that cannot be made is refused before any section is freed: the spectra keep
    // their sections and counts.
    if (const int s = OversizedBaseSpectrum(nullptr); s >= 0) {
        // The spectrum and its module's first spectrum keep the range of their section.
        const int m = s % devices;
        if (const uint32_t kept = gSections.MappedRange[s]) {
            gSetting[s].range = gSetting[m].range = kept;
            DlgSpecHead[s].range = DlgSpecHead[m].range = kept;
        }
        return -1;
    }
    SetModuleRanges(devices, nbase);
    if (LayOutBaseSpectra(devices, nbase) != 0) return -1;
    LayOutDerivedSpectra(nbase);
    return 0;
}
