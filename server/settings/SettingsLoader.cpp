#include "SettingsLoader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "Defaults.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "HeaderScan.h"
#include "Messages.h"
#include "Notify.h"
#include "Settings.h"
#include "SettingsFileNames.h"
#include "SettingsReader.h"
#include "SettingsWriter.h"
#include "Shell.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"
#include "UniqueFile.h"
#include "WindowPlace.h"

namespace {

constexpr int kMessageMs = 3000;

// The last channel follows the sweep, except that a larger one loaded for time differences
// stays.
void RepairLastChannel(int m)
{
    const uint64_t computed = MaxTimeValue(m, gTav[m], gSetting[m]);
    const bool timeDiff = gTav[m].sweepmode & SweepMode::TimeDiff;
    if (timeDiff && gModule[m].lstchan >= 0 && static_cast<uint64_t>(gModule[m].lstchan) >= computed) return;
    gModule[m].lstchan = static_cast<int64_t>(computed);
}

// True when the file was read.
bool LoadModuleFile(int m)
{
    SettingsLoadResult = LoadSettingsFile(SettingsFileName[m], m);
    RepairLastChannel(m);
    return SettingsLoadResult == 0;
}

// A file that cannot be opened or read: nothing of the settings in force may go for it.
bool Readable(const char* name)
{
    const UniqueFile f = name ? OpenFile(name, "rb") : nullptr;
    if (!f) return false;
    std::getc(f.get());
    return !std::ferror(f.get());
}

} // namespace

std::unique_ptr<LayoutSettings> LayoutSettings::Take()
{
    std::unique_ptr<LayoutSettings> kept(new (std::nothrow) LayoutSettings);
    if (!kept) return nullptr;
    std::copy(std::begin(gSetting), std::end(gSetting), kept->setting);
    std::copy(std::begin(gTav), std::end(gTav), kept->tav);
    kept->nused = gDef.nused;
    return kept;
}

void LayoutSettings::Restore() const
{
    std::copy(std::begin(setting), std::end(setting), gSetting);
    std::copy(std::begin(tav), std::end(tav), gTav);
    gDef.nused = nused;
}

bool LayoutFitsOrRestore(const LayoutSettings& before)
{
    uint64_t channels = 0;
    const int s = OversizedBaseSpectrum(&channels);
    if (s < 0) return true;
    before.Restore();
    char text[128];
    std::snprintf(text, sizeof text, "Not enough memory!\n cannot allocate %llu channels for spectra %d!",
                  static_cast<unsigned long long>(channels), s);
    MainWindowToFront();
    ServerMessageBox(text, kMbOk);
    return false;
}

void LayOutSpectra()
{
    AllocSpectra();
    UpdateCalcSpectra();
    ApplySystemDefinition(gDef.sysdef);
    AllocSpectra();
}

bool AnyModuleBusy()
{
    for (int m = 0; m < ModuleCount(); ++m)
        if (gStatus[m].state != 0) return true;
    return false;
}

bool ModuleAcquiring(int module)
{
    return (gStatus[module].state & (StatusState::Running | StatusState::ReadingOut)) != 0;
}

bool AnyModuleAcquiring()
{
    for (int m = 0; m < ModuleCount(); ++m)
        if (ModuleAcquiring(m)) return true;
    return false;
}

void LoadStartupSettings()
{
    const int devices = ModuleCount();
    // 1. The inputs beyond each module's input count off; the first channels by the models the
    // hardware start-up has identified (the built-in one of a model 6 module is 1).
    for (int m = 0; m < devices; ++m)
        for (int k = std::max(gModule[m].tofnum, 0); k < kMaxInputs; ++k) gSetting[InputSpectrum(m, k)].active = 0;
    ApplyFirstChannelRule();
    // 2. Module A's settings file.
    uint32_t read = LoadModuleFile(0) ? 1u : 0u;
    // 3. Modules B to D are checked with the settings they have before their own files.
    for (int m = 0; m < devices; ++m)
        if (gModule[m].speedsel == 4) Check80ps100ps(m);
    // 4. The settings files of modules B to D, each switched to its time base.
    for (int m = 1; m < devices; ++m) {
        if (LoadModuleFile(m)) read |= 1u << m;
        if (gModule[m].speedsel == 4) Check80ps100ps(m);
    }
    // 5. The bin widths of modules B to D, the use of their time calibrations where no file
    // gave it, and the base spectra's bookkeeping. (Every module's time calibrations are
    // derived once more when it is programmed after the start-up.)
    SetModuleClockCalibrations(read);
    ResetBaseBookkeeping();
    // 6. The sections, calculated spectra and system definition of the loaded settings.
    AllocSpectra();
    UpdateCalcSpectra();
    ApplySystemDefinition(gDef.sysdef);
    // 7. Every module's thresholds and programming.
    for (int m = 0; m < devices; ++m) {
        if (!gModuleRecord[m].Absent) SetDacThresholds(m);
        SetModuleHardware(m, 0);
    }
    // 8. The sections again, every spectrum's setting published.
    AllocSpectra();
    for (int s = 0; s < std::clamp(gDef.nused, 0, kMaxSpectra); ++s) StoreSpectrumSetting(s);
    ApplySystemDefinition(gDef.sysdef);
    // 9. The clients told of the layout.
    PostLayoutStatus();
    // 10. The main window placed where the settings say.
    if (gShell.wndposx > 0) PlaceMainWindow(gShell.wndposx, gShell.wndposy);
}

void ResetModuleSpectra(int m)
{
    if (m < 0 || m >= kMaxModules) return;
    if (FrameExists()) SendFrameCommand(FrameDeleteAllRois);
    // Every input of the module: a file without the sections of inputs 7 and 8 must not leave
    // their old ROIs and comments behind.
    for (int k = 0; k < kMaxInputs; ++k) {
        const int s = InputSpectrum(m, k);
        if (s < kMaxSpectra) ClearSpectrumDefinition(s);
    }
}

LayoutPlan PlanSettingsLoad(int count, const char* const* names, const int* modules)
{
    LayoutPlan plan;
    const auto setting = std::make_unique<SettingData[]>(kMaxSpectra);
    std::copy(std::begin(gSetting), std::end(gSetting), setting.get());
    TAVSetting tav[kMaxModules];
    std::copy(std::begin(gTav), std::end(gTav), std::begin(tav));
    const int nbase = std::clamp(gDef.nbase, 0, kMaxSpectra);
    // The calculated spectra are cleared before the files are read: what they give is asked anew.
    for (int s = nbase; s < kMaxSpectra; ++s) std::memset(&setting[s], 0, kSettingDialogBytes);
    int nused = nbase;
    for (int i = 0; i < count && names && modules; ++i) {
        const HeaderScan scan = ScanDataHeader(names[i], std::clamp(modules[i], 0, ModuleCount() - 1), gReader.LoadKind, nused);
        OverlayHeaderScan(scan, setting.get(), tav);
        for (int s = 0; s < kMaxSpectra; ++s)
            if (scan.xdim[s].set) setting[s].xdim = static_cast<int32_t>(scan.xdim[s].value);
        nused = std::max(nused, scan.nused);
    }
    // (A layout that cannot be made is refused before anything is laid out: Step lays out none.)
    static const DerivedSize kNoneGiven[kMaxSpectra] = {};
    plan.Step(setting.get(), tav);
    PlanCalcSpectra(setting.get(), tav, kNoneGiven, kNoneGiven);
    PlanInputActiveWords(setting.get(), tav, nullptr, gDef.sysdef);
    plan.Step(setting.get(), tav);
    return plan;
}

int LoadSettingsOnRequest(int count, const char* const* names, const int* modules, bool clearConditions,
                          const std::function<bool(const LayoutPlan&)>& agreed)
{
    if (count <= 0 || !names || !modules) return -1;
    // The readout threads write the spectra's sections: no re-layout under them.
    if (AnyModuleBusy()) {
        ShowWaitInfo(kMessageMs, "Measurement is running! Please stop first!");
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        // Every file whole, before any module's spectra are cleared for them.
        if (Readable(names[i])) {
            if (SettingsFileRefused(names[i], std::clamp(modules[i], 0, ModuleCount() - 1))) return -1;
            continue;
        }
        char text[400];
        std::snprintf(text, sizeof text, "File %s not found!", names[i] ? names[i] : "");
        ShowWaitInfo(kMessageMs, text);
        return -1;
    }
    if (agreed) {
        if (!agreed(PlanSettingsLoad(count, names, modules))) return -1;
        if (AnyModuleBusy()) {
            ShowWaitInfo(kMessageMs, "Measurement is running! Please stop first!");
            return -1;
        }
    }
    const std::unique_ptr<LayoutSettings> before = LayoutSettings::Take();
    if (!before) {
        ShowWaitInfo(kMessageMs, "No memory");
        return -1;
    }
    for (int i = 0; i < count; ++i) ResetModuleSpectra(modules[i]);
    if (clearConditions) ClearConditions();
    ClearCalcSpectra(0);
    for (int i = 0; i < count; ++i) LoadSettingsFile(names[i], std::clamp(modules[i], 0, ModuleCount() - 1));
    if (!LayoutFitsOrRestore(*before)) {
        for (int s = 0; s < std::clamp(gDef.nused, 0, kMaxSpectra); ++s) StoreSpectrumSetting(s);
        return -1;
    }
    LayOutSpectra();
    // A file saved under another clock, bin width or first channel holds stale time
    // calibrations: derived again for the settings now in force.
    for (int m = 0; m < ModuleCount(); ++m) SetClockCalibrations(m);
    return 0;
}
