#include "SystemDefinition.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "DataLib.h"
#include "Dialogs.h"
#include "ModuleRecord.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "SpectrumRefs.h"
#include "WaitInfo.h"

namespace {

constexpr uint32_t kModelWithoutStart = 6; // model 6: eight stop inputs, no start spectrum
constexpr uint32_t kModelKeepsOffInputs = 5;
constexpr uint32_t kPulseWidthBit = 1u << 11;

int Nbase()
{
    return std::clamp(gDef.nbase, 0, kMaxSpectra);
}

bool HasStartSpectrum(int m)
{
    return gModuleRecord[m].ModelType != kModelWithoutStart;
}

// Stop inputs of module m: models 4 and 5 give their last slot to the start input.
int StopInputs(int m)
{
    const int inputs = std::clamp(gModule[m].tofnum, 0, kMaxInputs);
    return HasStartSpectrum(m) ? std::max(inputs - 1, 0) : inputs;
}

// The records ApplySystemDefinition works on: the live ones, or settings planned before a
// commit lays them out (with the thresholds of inputs 6 and 7, which the live records keep in
// the hardware record).
struct InputRecords {
    SettingData* setting;
    const TAVSetting* tav;
    const uint32_t (*thresholds67)[2]; // null: the hardware records'
    bool live;

    // Threshold word of input k + 1 of module m: inputs 1..5 vdac1..vdac5, 6 and 7 the hardware
    // record's vdac6 and vdac7, 8 vdac0.
    uint32_t ThresholdWord(int m, int k) const
    {
        if (k <= 4) return tav[m].vdac[k + 1];
        if (k <= 6) return thresholds67 ? thresholds67[m][k - 5] : gModuleRecord[m].Thresholds[k + 1];
        return tav[m].vdac[0];
    }
};

// The active word of an input of system `sys`: the system and sweep mode bits 8..11; the
// pulse-width bit only for an input whose threshold word selects mode binary 10.
uint32_t InputActiveWord(uint32_t sys, uint32_t sweepmode, uint32_t threshold)
{
    uint32_t active = sys | (sweepmode & ActiveBits::SweepCopyMask);
    if (((threshold >> 14) & 3) != 2) active &= ~kPulseWidthBit;
    return active;
}

struct Tally {
    int perSystem[5] = {};
    bool changed = false;
    int lastActive = 0;
};

void Activate(uint32_t& active, int s, uint32_t sys, uint32_t word, Tally& tally, int32_t& moduleSystem)
{
    if ((active & ActiveBits::SystemMask) != sys) tally.changed = true;
    active = word;
    ++tally.perSystem[sys];
    tally.lastActive = s + 1;
    moduleSystem = static_cast<int32_t>(sys);
}

void Deactivate(uint32_t& active, uint32_t activeMask, Tally& tally)
{
    if (active & activeMask) {
        active = 0;
        tally.changed = true;
    }
}

void RecordInput(const InputRecords& records, int s)
{
    if (!records.live) return;
    StoreSpectrumSetting(s);
    if (s < kDefDataSpectra) {
        gDef.activewords[s] = gSetting[s].active;
        gDef.sysnums[s] = gSetting[s].active & ActiveBits::SystemMask;
    }
}

void ApplyModule(const InputRecords& records, int m, uint32_t sys, int slots, Tally& tally)
{
    const int devices = ModuleCount();
    const uint32_t sweepmode = records.tav[m].sweepmode;
    const uint32_t model = gModuleRecord[m].ModelType;
    const int stops = StopInputs(m);
    const bool hasStart = HasStartSpectrum(m);
    const uint32_t enabled = ~(sweepmode >> SweepMode::InputOffShift) & (hasStart ? 0x7Fu : 0xFFu);
    int32_t moduleSystem = 0;

    for (int k = 0; k < slots; ++k) {
        if (hasStart && k == stops) continue; // the start input's spectrum, below
        const int s = m + k * devices;
        uint32_t& active = records.setting[s].active;
        if (k >= stops) {
            // Not an input of this module: never active.
            Deactivate(active, ActiveBits::ActiveMask, tally);
        } else if (enabled & (1u << k)) {
            Activate(active, s, sys, InputActiveWord(sys, sweepmode, records.ThresholdWord(m, k)), tally, moduleSystem);
        } else if (model != kModelKeepsOffInputs) {
            Deactivate(active, ~0u, tally);
        }
        RecordInput(records, s);
    }
    if (hasStart) {
        const int t = m + stops * devices;
        uint32_t& active = records.setting[t].active;
        if (!(sweepmode & SweepMode::StartSpectrum) || gModule[m].tofnum == 0)
            Deactivate(active, ~0u, tally);
        else
            Activate(active, t, sys, InputActiveWord(sys, sweepmode, records.tav[m].vdac[0]), tally, moduleSystem);
        RecordInput(records, t);
    }
    if (records.live) gTav[m].sysnum = moduleSystem;
}

// Every module's inputs as the system word `systemWord` makes them.
Tally ApplyModules(const InputRecords& records, uint32_t systemWord)
{
    Tally tally;
    int slots = 0;
    for (int m = 0; m < ModuleCount(); ++m) slots = std::max(slots, StopInputs(m));
    for (int m = 0; m < ModuleCount(); ++m) ApplyModule(records, m, ((systemWord >> (2 * m)) & 3) + 1, slots, tally);
    return tally;
}

void Publish()
{
    if (gRovud.StoreDefData) gRovud.StoreDefData(&gDef);
    if (gRovud.StoreCDefData) gRovud.StoreCDefData(&gCDef);
    for (int m = 0; m < ModuleCount(); ++m)
        if (gRovud.StoreTAVSetting) gRovud.StoreTAVSetting(&gTav[m], m);
    if (gRovud.StoreDatSetting) gRovud.StoreDatSetting(&gDat);
    if (gIni.replver && gRovud.StoreReplaySetting) gRovud.StoreReplaySetting(&gReplay);
}

} // namespace

void PlanInputActiveWords(SettingData* setting, const TAVSetting* tav, const uint32_t (*thresholds67)[2],
                          uint32_t systemWord)
{
    if (setting && tav) ApplyModules({setting, tav, thresholds67, false}, systemWord);
}

int ApplySystemDefinition(uint32_t systemWord)
{
    // The counts last published, to tell whether the clients' layout changes.
    DefData published = gDef;
    if (gRovud.GetDefData) gRovud.GetDefData(&published);
    gCDef.reserved0 = 0;
    gCDef.nactivebase = 0;
    const Tally tally = ApplyModules({gSetting, gTav, nullptr, true}, systemWord);

    gCDef.nactivebase = tally.lastActive;
    gDef.nused = Nbase();
    for (int s = Nbase(); s < kMaxSpectra; ++s)
        if (gSetting[s].active & ActiveBits::KindMask) gDef.nused = s + 1;
    // With no input active at all the definition still names one system.
    gDef.nsystems = 1;
    for (int sys = 1; sys <= 4; ++sys)
        if (tally.perSystem[sys]) gDef.nsystems = sys;
    gDef.sysdef = systemWord;

    if (gDef.nused != published.nused || gDef.nsystems != published.nsystems || tally.changed)
        WarnLayoutChange();
    Publish();
    return gDef.reserved12;
}

namespace {

// The derived-spectra rules over a set of settings: the live ones, or a layout planned before it
// is made (the module settings dialog asks before its commit would cut derived spectra).
struct DerivedRules {
    SettingData* setting;
    TAVSetting* tav;

    bool IsActive(int x) const { return IsSpectrum(x) && (setting[x].active & ActiveBits::ActiveMask) != 0; }
    uint64_t RangeOf(int x) const { return setting[x].range; }
    // Maps, copies, sums and differences are evaluated per sweep: they need the sweep counter
    // of their source's module in the data.
    void NeedSweepCounter(int source) const
    {
        tav[ModuleOfSpectrum(source)].sweepmode &= ~SweepMode::NoSweepCounter;
    }
    void Map(SettingData& d, int a, int b) const;
    void Sum(SettingData& d, int a, int b) const;
    void Copy(SettingData& d, int a) const;
    // Spectrum s from the size its definition asked for: the same size comes out for the same
    // sources, whatever they were before.
    void Update(int s, DerivedSize asked) const;
};

// How often `value` is halved until it is at most `limit`.
uint32_t Halvings(uint64_t value, uint64_t limit)
{
    uint32_t n = 0;
    for (; value > limit; value >>= 1) ++n;
    return n;
}

// The smallest n (at most 15, the width of a map's shift field) with step x 2^n >= target.
uint32_t CoverShift(uint64_t step, uint64_t target)
{
    uint32_t n = 0;
    while (n < 15 && (step << n) < target) ++n;
    return n;
}

void SetSourceShift(uint32_t& active, uint32_t shift)
{
    active = (active & ~0xFF00u) | (std::min<uint32_t>(shift, 0xFF) << 8);
}

void DerivedRules::Map(SettingData& d, int a, int b) const
{
    if (!IsActive(a) || !IsActive(b)) {
        d.active = 0;
        return;
    }
    if (RangeOf(a) < static_cast<uint64_t>(std::max(d.xdim, 0))) d.xdim = static_cast<int32_t>(RangeOf(a));
    if (d.xdim <= 0) {
        d.active = 0;
        return;
    }
    const uint64_t xdim = static_cast<uint64_t>(d.xdim);
    uint64_t rows = std::max<uint64_t>(d.range / xdim, 1);
    if (RangeOf(b) < rows) {
        rows = std::max<uint64_t>(RangeOf(b), 1);
        d.range = static_cast<uint32_t>(xdim * rows);
    }
    if (!(d.active & ActiveBits::MapKeepX)) d.active = (d.active & ~0x0F00u) | (CoverShift(xdim, RangeOf(a)) << 8);
    if (!(d.active & ActiveBits::MapKeepY)) d.active = (d.active & ~0xF000u) | (CoverShift(rows, RangeOf(b)) << 12);
    NeedSweepCounter(a);
}

void DerivedRules::Sum(SettingData& d, int a, int b) const
{
    if (!IsActive(a) || !IsActive(b)) {
        d.active = 0;
        return;
    }
    const uint64_t total = RangeOf(a) + RangeOf(b);
    if (d.range > total) d.range = static_cast<uint32_t>(total);
    if (!(d.active & ActiveBits::NoCompression)) {
        SetSourceShift(d.active, Halvings(total, d.range));
        // Its two values are matched per sweep, as a map's are; without the sweep counter in
        // the data the sum would stay empty. (An interleaved pair is filled by the pair
        // evaluation, which needs no counter.)
        NeedSweepCounter(a);
    } else {
        d.range = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
    }
}

void DerivedRules::Copy(SettingData& d, int a) const
{
    if (!IsActive(a)) {
        d.active = 0;
        return;
    }
    if (d.range > RangeOf(a)) d.range = static_cast<uint32_t>(RangeOf(a));
    SetSourceShift(d.active, Halvings(RangeOf(a), d.range));
    NeedSweepCounter(a);
}

void UpdateScaler(SettingData& d)
{
    // The source must be a counter: bit 15 clear and bit 8 set.
    const uint32_t ref = d.param & 0xFFFF;
    if ((ref & 0x8000) || !(ref & 0x0100)) d.active = 0;
    if (!(d.scadiv >= 1.0)) d.scadiv = 1.0;
}

void DerivedRules::Update(int s, DerivedSize asked) const
{
    SettingData& d = setting[s];
    d.active = asked.active;
    const uint32_t kind = d.active & ActiveBits::KindMask;
    // Sources that name no spectrum (0..63) count as inactive.
    const int a = DecodeSpecRef(static_cast<uint16_t>(d.param & 0xFFFF));
    const int b = DecodeSpecRef(static_cast<uint16_t>(d.param >> 16));
    const bool sized = kind == KindMap || kind == KindSum || kind == KindDif || kind == KindCop;
    if (sized) {
        d.range = asked.range;
        d.xdim = asked.xdim;
    }
    switch (kind) {
    case KindMap: Map(d, a, b); break;
    case KindSum:
    case KindDif: Sum(d, a, b); break;
    case KindCop: Copy(d, a); break;
    case KindSca: UpdateScaler(d); break;
    // A DLL spectrum's sources are matched per sweep as a map's are.
    case KindDll:
        if (IsActive(a) && IsActive(b)) NeedSweepCounter(a);
        break;
    default: break;
    }
}

// A derived spectrum whose sources or condition lie in two modules is switched off with a
// message: the events of a sweep are collected per module, so it could never count.
// The definitions switched off across modules, as they were: the active word and the head.
struct SwitchedOff {
    uint32_t active = 0;
    unsigned char head[kSettingDialogBytes] = {};
};
SwitchedOff gSwitchedOff[kMaxSpectra];

bool SwitchedOffAcrossModules(int s)
{
    SettingData& d = gSetting[s];
    const uint32_t modules = DerivedSourceModules(d, gSetting);
    if (!SpansModules(modules)) return false;
    gSwitchedOff[s].active = d.active;
    d.active = 0;
    std::memcpy(gSwitchedOff[s].head, &d, kSettingDialogBytes);
    const SpectrumTexts* texts = SpecTexts(s);
    const int nameLen = texts ? static_cast<int>(strnlen(texts->cmline[kCmlineName], 59)) : 0;
    char text[256];
    std::snprintf(text, sizeof text,
                  "Spectrum %d %.*s switched off: its sources and condition lie in modules %s, and a derived "
                  "spectrum combines the events of one module only",
                  s + 1, nameLen, texts ? texts->cmline[kCmlineName] : "", ModuleLetters(modules).c_str());
    ShowWaitInfo(3000, text);
    return true;
}

} // namespace

namespace {

bool Same(const SettingData& d, const DerivedSize& given)
{
    return d.range == given.range && d.xdim == given.xdim && d.active == given.active;
}

} // namespace

void UpdateCalcSpectra()
{
    const DerivedRules rules{gSetting, gTav};
    for (int s = Nbase(); s < kMaxSpectra; ++s) {
        SettingData& d = gSetting[s];
        // A size or word other than the one given last is a new request.
        DerivedSize& asked = gSections.DerivedAsked[s];
        DerivedSize& given = gSections.DerivedGiven[s];
        if (!Same(d, given)) asked = {d.range, d.xdim, d.active};
        if ((asked.active & ActiveBits::KindMask) == KindNone) {
            given = {d.range, d.xdim, d.active};
            continue;
        }
        // A definition that a source switched off comes back with the source; one across two
        // modules is switched off for good, with its message.
        d.active = asked.active;
        if (SwitchedOffAcrossModules(s)) {
            asked = given = {d.range, d.xdim, d.active};
            continue;
        }
        rules.Update(s, asked);
        given = {d.range, d.xdim, d.active};
    }
}

void PlanCalcSpectra(SettingData* setting, TAVSetting* tav, const DerivedSize* asked, const DerivedSize* given)
{
    if (!setting || !tav) return;
    if (!asked) asked = gSections.DerivedAsked;
    if (!given) given = gSections.DerivedGiven;
    // Every input takes its module's range, as the layout gives it.
    for (int s = 0; s < Nbase(); ++s) setting[s].range = static_cast<uint32_t>(ModuleRange(setting, tav, s % ModuleCount()));
    const DerivedRules rules{setting, tav};
    for (int s = Nbase(); s < kMaxSpectra; ++s) {
        SettingData& d = setting[s];
        const DerivedSize wanted = Same(d, given[s]) ? asked[s] : DerivedSize{d.range, d.xdim, d.active};
        if ((wanted.active & ActiveBits::KindMask) == KindNone) continue;
        d.active = wanted.active;
        if (SpansModules(DerivedSourceModules(d, setting))) {
            d.active = 0;
            continue;
        }
        rules.Update(s, wanted);
    }
}

std::vector<DerivedCut> PlannedDerivedCuts(const SettingData* planned, const TAVSetting* plannedTav)
{
    std::vector<DerivedCut> cuts;
    if (!planned || !plannedTav) return cuts;
    auto setting = std::make_unique<SettingData[]>(kMaxSpectra);
    TAVSetting tav[kMaxModules];
    std::copy(planned, planned + kMaxSpectra, setting.get());
    std::copy(plannedTav, plannedTav + kMaxModules, tav);
    PlanCalcSpectra(setting.get(), tav);
    for (int s = Nbase(); s < kMaxSpectra; ++s) {
        const SettingData& now = gSetting[s];
        const bool narrower = (now.active & ActiveBits::KindMask) == KindMap && setting[s].xdim < now.xdim;
        if (setting[s].range < now.range || narrower) cuts.push_back({s, now.range, setting[s].range});
    }
    return cuts;
}

uint32_t SwitchedOffDefinition(int s)
{
    if (s < Nbase() || s >= kMaxSpectra || gSwitchedOff[s].active == 0) return 0;
    if (std::memcmp(gSwitchedOff[s].head, &gSetting[s], kSettingDialogBytes) != 0) return 0;
    return gSwitchedOff[s].active;
}

void ClearCalcSpectra(int keep)
{
    DlgListCount = 0;
    for (int s = 0; s < Nbase(); ++s) DlgListMap[s] = 0;
    for (int s = Nbase(); s < kMaxSpectra; ++s) {
        if (keep && (gSetting[s].active & ActiveBits::NoCompression)) continue;
        DlgListMap[s] = 0;
        std::memset(&DlgSpecHead[s], 0, kSettingDialogBytes);
        std::memset(&gSetting[s], 0, kSettingDialogBytes);
        gSections.DerivedAsked[s] = gSections.DerivedGiven[s] = DerivedSize{};
    }
    ApplySystemDefinition(gDef.sysdef);
}
