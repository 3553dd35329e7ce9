// The built-in defaults that the start-up applies before any settings file is read.
#include <cstdio>
#include <cstring>

#include "CalibrationKind.h"
#include "Defaults.h"
#include "Evaluation.h"
#include "FileNames.h"
#include "FirstChannel.h"
#include "Hardware.h"
#include "Settings.h"
#include "Shell.h"
#include "ShellState.h"
#include "SpectrumMemory.h"

namespace {

constexpr uint32_t kDefaultThreshold = 0x92C;
constexpr uint32_t kDefaultSweepMode = 0xB080; // start events, no sweep counter, one-hot tags, start spectrum
constexpr uint32_t kCapability80ps = 1u << 18;

double ModuleClock(int m)
{
    return gModule[m].speedsel == 4 ? kClock80ps : kClock100ps;
}

void CopyDialogPart(SettingData& to, const SettingData& from)
{
    if (&to != &from) std::memcpy(&to, &from, kSettingDialogBytes);
}

void SetCalfact(int s, double calfact)
{
    if (double* v = SpecValues(s)) v[SpectrumValue::calfact] = calfact;
}

double Calfact(int s)
{
    const double* v = SpecValues(s);
    return v ? v[SpectrumValue::calfact] : 0.0;
}

void DefaultBaseSpectrum(int s)
{
    const int devices = ModuleCount();
    const char letter = static_cast<char>('A' + s % devices);
    const int number = s / devices + 1;
    if (RoiPairs* rois = SpecRois(s)) std::memset(rois, 0, sizeof *rois);
    if (double* v = SpecValues(s)) {
        for (int i = 0; i < SpectrumValue::kCalPoints; ++i) {
            v[SpectrumValue::calch + i] = 0.0;
            v[SpectrumValue::calvl + i] = 0.0;
        }
        v[SpectrumValue::caloff] = 0.0;
        v[SpectrumValue::calfact] = gModule[0].speedsel == 4 ? 0.08 : 0.1;
        v[SpectrumValue::calfact2] = 0.0;
        v[SpectrumValue::calfact3] = 0.0;
    }
    if (s < kDefDataSpectra) gDef.sysnums[s] = 1;
    if (SpectrumTexts* t = SpecTexts(s)) {
        std::snprintf(t->cmline[kCmlineName], sizeof t->cmline[kCmlineName], "%c%d", letter, number);
        std::snprintf(t->datfile, sizeof t->datfile, "spec%c%d.asc", letter, number);
        std::snprintf(t->calunit, sizeof t->calunit, "%s", kClockCalibrationUnit);
    }
}

} // namespace

// Switches a present module to the time base that its clock and sweep mode ask for.
void Check80ps100ps(int m)
{
    const ModuleRecord& rec = gModuleRecord[m];
    const double hz = PllValueToFreq(gModule[m].PllValue);
    const bool res100 = (gTav[m].sweepmode & SweepMode::Res100ps) != 0;
    if (rec.Absent) return;
    if (hz == kClock100ps && !res100 && (rec.Capabilities & kCapability80ps)) Set80psMode(m);
    else if (hz == kClock80ps && res100) Set100psMode(m);
}

void SetModuleClockCalibrations(uint32_t keepUse)
{
    const int devices = ModuleCount();
    for (int m = 1; m < devices; ++m) {
        if (gModule[m].PllValue != 0) {
            const double calfact = CalcBinWidth(PllValueToFreq(gModule[m].PllValue), m,
                                                static_cast<int>(gSetting[m].bitshift & 0xFFFF));
            // The inputs that hold the clock's time calibration; a user's stays.
            for (int k = 0; k < kMaxInputs; ++k) {
                const int s = InputSpectrum(m, k);
                if (CarriesClockCalibration(s)) SetCalfact(s, calfact);
            }
            if (!(keepUse & (1u << m)) && CarriesClockCalibration(m)) gSetting[m].caluse = 1;
        }
        if (gModuleRecord[m].Absent) gTav[m].memmode &= ~1u;
    }
}

void ApplyFirstChannelRule()
{
    for (int m = 0; m < ModuleCount(); ++m)
        gTav[m].fstchan = RuledFirstChannel(gModuleRecord[m].ModelType, gTav[m].sweepmode, gTav[m].fstchan);
}

void ResetBaseBookkeeping()
{
    MakeAutoIncName(gDat.lumname, 0, 1, gDat, sizeof gDat.lumname);
    for (int s = 0; s < gDef.nbase && s < kMaxSpectra; ++s) {
        if (s < kDefDataSpectra) gDef.activewords[s] = gSetting[s].active;
        gSections.MappedRange[s] = 0;
    }
}

namespace {

// Module A's presets and first spectrum: range and ROI of 4096 channels, 1000 s.
void DefaultPresetsOfModuleA(TAVSetting& a, SettingData& s0)
{
    a.sequences = 1;
    s0.range = 4096;
    a.prena = 0;
    s0.cftfak = 0x02580100;
    s0.roimin = 0;
    s0.roimax = 4096;
    s0.evpreset = 0.0;
    a.timepreset = 1000.0;
}

void DefaultDataFiles()
{
    gDat.savedata = 0;
    gDat.fmt = 1;
    gDat.autoinc = 0;
    gDat.smoothpts = 5;
    gDat.lumfmt = 1;
    gDat.sephead = 0;
    std::snprintf(gDat.lumname, sizeof gDat.lumname, "TEST");
}

// Module A's sweep, clock, thresholds and calibration words, then its sweep preset, first
// channel, system and status.
void DefaultSweepOfModuleA(TAVSetting& a, SettingData& s0)
{
    a.cycles = 1;
    a.sweepmode = kDefaultSweepMode;
    a.syncout = 0;
    s0.bitshift = 0;
    a.digio = 0;
    gModule[0].PllValue = FreqToPllValue(ModuleClock(0));
    for (uint32_t& v : a.vdac) v = kDefaultThreshold;
    ModuleRecord& recA = gModuleRecord[0];
    recA.Thresholds[6] = kDefaultThreshold;
    recA.Thresholds[7] = kDefaultThreshold;
    std::memset(recA.DacOffsets, 0, sizeof recA.DacOffsets);
    std::memset(recA.CalReg, 0, sizeof recA.CalReg);
    std::memset(recA.Cal80Reg, 0, sizeof recA.Cal80Reg);
    recA.CalibRequest = 0;
    recA.CalibByUser = 0;
    recA.dontcalib = 0;
    recA.SavedDelaySets = 0;
    recA.time_patch = 0x1c;
    recA.ModelType = static_cast<uint32_t>(gModule[0].type);
    a.swpreset = 1.0;
    a.fstchan = 0.0;
    s0.active = 1;
    a.sysnum = 1;
    s0.calpoints = 0;
    s0.roicount = 0;
    gStatus[0] = StatusData{};
}

// Module A's other inputs like its first; the spectra beyond the inputs cleared; the clocks of
// modules B to D; the inputs beyond a module's input count off.
void DefaultInputs(int devices, const SettingData& s0)
{
    for (int k = 1; k < kMaxInputs; ++k) {
        const int s = InputSpectrum(0, k);
        CopyDialogPart(gSetting[s], s0);
        SetCalfact(s, Calfact(0));
    }
    for (int s = kMaxInputs * devices; s < kMaxSpectra; ++s) gSetting[s] = SettingData{};
    for (int m = 1; m < kMaxModules; ++m) gModule[m].PllValue = FreqToPllValue(ModuleClock(m));
    for (int m = 0; m < devices; ++m)
        for (int k = gModule[m].tofnum; k < kMaxInputs; ++k)
            if (k >= 0) gSetting[InputSpectrum(m, k)].active = 0;
}

// Modules B to D copy module A's record and settings but keep their model and clock.
void CopyModuleA(int devices, const TAVSetting& a, const SettingData& s0)
{
    for (int m = 1; m < devices; ++m) {
        CopyModuleRecord(gModuleRecord[m], gModuleRecord[0]);
        gModuleRecord[m].ModelType = static_cast<uint32_t>(gModule[m].type);
        Check80ps100ps(m);
        CopyDialogPart(gSetting[m], s0);
        const int32_t extclk = gTav[m].extclk;
        gTav[m] = a;
        gTav[m].extclk = extclk;
        gModule[m].lstchan = gModule[0].lstchan;
        for (int k = 1; k < kMaxInputs; ++k) CopyDialogPart(gSetting[InputSpectrum(m, k)], gSetting[m]);
    }
}

} // namespace

void InitDefaults()
{
    const int devices = ModuleCount();
    const int nbase = gDef.nbase;
    // Module A's record cleared; no status dialog yet; the remote link's defaults.
    ClearModuleRecord(gModuleRecord[0]);
    gShell.hStatusDlg = nullptr;
    SetupRemoteLink();
    TAVSetting& a = gTav[0];
    SettingData& s0 = gSetting[0];
    DefaultPresetsOfModuleA(a, s0);
    DefaultDataFiles();
    DefaultSweepOfModuleA(a, s0);
    for (int s = 0; s < nbase && s < kMaxSpectra; ++s) DefaultBaseSpectrum(s);
    // Module A's last channel from its largest time value.
    gModule[0].lstchan = static_cast<int64_t>(MaxTimeValue(0, a, s0));
    DefaultInputs(devices, s0);
    CopyModuleA(devices, a, s0);
    // Each module's first channel by its model as far as it is known yet (the start-up applies
    // the rule again once the modules are identified); the bin widths of modules B to D; the
    // next LUM name and the base spectra's bookkeeping.
    ApplyFirstChannelRule();
    SetModuleClockCalibrations();
    ResetBaseBookkeeping();
}
