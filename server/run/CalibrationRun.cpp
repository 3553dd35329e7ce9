// The input-delay calibration by a measurement: the module alone in system 2 measures the
// calibration pulses that the threshold DACs send into all its inputs at once; the peak of each
// input gives its delay byte.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "Operations.h"
#include "CalibrationState.h"
#include "Dialogs.h"
#include "Hardware.h"
#include "HardwareCommon.h"
#include "Interpreter.h"
#include "Notify.h"
#include "RunFlags.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "StatusRecords.h"
#include "SystemDefinition.h"
#include "SystemRun.h"
#include "WaitInfo.h"
#include "ModuleRegisters.h"
#include "Messages.h"


namespace {

constexpr auto relaxed = std::memory_order_relaxed;
constexpr uint32_t kCalibSweepMode = 0xA080;
constexpr uint16_t kCtrl0Calibrated = 1u << 6;
constexpr uint16_t kPresetTaps = 0x0A0A;
constexpr uint32_t kThresholdPart = 0x3FFF;
constexpr uint32_t kCalRange = 128;
constexpr int kPulseTrains = 21;
constexpr int kStartPauseMs = 1000;
constexpr int kMessageMs = 3000;
// After the halt the module's read-out finishes in the background: the peaks are read once it
// has (or after this many slices of 50 ms).
constexpr int kDrainSlices = 40;
constexpr uint32_t kStartSystem2 = 1114;
constexpr uint32_t kHaltSystem2 = 1115;
constexpr uint32_t kPendingDelayRequests = kCalibRequestDelay | kCalibRequestRunning;
constexpr uint32_t kRunning = kCalibRequestRunning;
constexpr intptr_t kWholeSystem = 0x10000; // lParam of Erase of system 1: the system, not spectrum 0

// The systems (bit s - 1) whose module a calibration measured with, to be erased after the last.
uint32_t gMeasuredSystems = 0;

// Everything the calibration changes, as it was.
struct SavedSettings {
    uint32_t sweepmode, prena, range, savedata, sysdef, scarm;
    uint32_t bitshift[kMaxInputs]; // each input's own: bin width and, high half, its threshold
    int32_t sysnum[kMaxModules];
    double fstchan, holdafter;
    uint32_t vdac[6];
    uint16_t thresholds[2];
    uint32_t rtPreset, ltPreset;
};

// Every setting the calibration changes beside its copy in s, handed to move(live, saved); the
// input spectra's bit shift, which the calibration changes in each of them, apart.
template <typename Saved, typename Move>
void EachChangedSetting(int m, Saved& s, Move move)
{
    TAVSetting& tav = gTav[m];
    ModuleRecord& rec = gModuleRecord[m];
    move(tav.sweepmode, s.sweepmode);
    move(tav.prena, s.prena);
    move(gSetting[m].range, s.range);
    move(gDat.savedata, s.savedata);
    move(gDef.sysdef, s.sysdef);
    move(gScSetting[m].scarm, s.scarm);
    for (int k = 0; k < kMaxModules; ++k) move(gTav[k].sysnum, s.sysnum[k]);
    move(tav.fstchan, s.fstchan);
    move(tav.holdafter, s.holdafter);
    for (size_t k = 0; k < std::size(s.vdac); ++k) move(tav.vdac[k], s.vdac[k]);
    move(rec.Thresholds[6], s.thresholds[0]);
    move(rec.Thresholds[7], s.thresholds[1]);
    move(rec.RtPresetEna, s.rtPreset);
    move(rec.LtPresetEna, s.ltPreset);
}

// The input spectra of the module: m + j x modules for j below its inputs.
template <typename F>
void ForEachInputSpectrum(int m, F f)
{
    const int modules = ConfiguredModules();
    const int inputs = std::clamp(gModule[m].tofnum, 1, kMaxInputs);
    for (int j = 0; j < inputs; ++j) {
        const int s = m + j * modules;
        if (s < kMaxSpectra) f(j, s);
    }
}

SavedSettings Save(int m)
{
    SavedSettings s{};
    EachChangedSetting(m, s, [](const auto& live, auto& saved) { saved = live; });
    ForEachInputSpectrum(m, [&](int j, int spectrum) { s.bitshift[j] = gSetting[spectrum].bitshift; });
    return s;
}

void Restore(int m, const SavedSettings& s)
{
    EachChangedSetting(m, s, [](auto& live, const auto& saved) { live = saved; });
    ForEachInputSpectrum(m, [&](int j, int spectrum) { gSetting[spectrum].bitshift = s.bitshift[j]; });
}

// The module alone in system 2 with 128 channels, no list file, no presets, no offsets of its
// window, and the calibration pulses above any threshold.
void CalibrationSettings(int m, const SavedSettings& s)
{
    TAVSetting& tav = gTav[m];
    ModuleRecord& rec = gModuleRecord[m];
    rec.RtPresetEna = rec.LtPresetEna = 0;
    gScSetting[m].scarm = 0;
    for (uint32_t& v : tav.vdac) v &= kThresholdPart;
    rec.Thresholds[6] &= kThresholdPart;
    rec.Thresholds[7] &= kThresholdPart;
    tav.fstchan = 0;
    tav.holdafter = 0;
    ForEachInputSpectrum(m, [](int, int spectrum) { gSetting[spectrum].bitshift = 0; });
    gDat.savedata = 0;
    gSetting[m].range = kCalRange;
    uint32_t mode = kCalibSweepMode | (s.sweepmode & SweepMode::Res100ps);
    if (rec.ModelType == 6) mode |= SweepMode::FirstChannelOption;
    tav.sweepmode = DisableMissingInputs(m, mode);
    tav.prena = 0;
    for (int k = 0; k < kMaxModules; ++k) gTav[k].sysnum = k == m ? 2 : 1;
    gDef.sysdef = 1u << (2 * m);
}

void LayOut(uint32_t systemWord)
{
    AllocSpectra();
    ApplySystemDefinition(systemWord);
    AllocSpectra();
}

void RunDisplayCommand(const char* command)
{
    char line[16];
    std::snprintf(line, sizeof line, "%s", command);
    ExecCmd(line, 0, nullptr, 0);
}

// The channel of the first maximum among channels 0..127 of spectrum s and its counts.
int FirstMaximum(int s, uint32_t* counts)
{
    *counts = 0;
    const uint32_t* c = SpecCounts(s);
    if (!c) return 0;
    const uint64_t channels = std::min<uint64_t>(kCalRange, gSections.MappedChannels[s]);
    int peak = 0;
    for (uint64_t i = 0; i < channels; ++i) {
        const uint32_t v = std::atomic_ref<const uint32_t>(c[i]).load(relaxed);
        if (v > *counts) {
            *counts = v;
            peak = static_cast<int>(i);
        }
    }
    return peak;
}

// The words kept for the module's time base: the 100 ps set, or the 80 ps set of a module of
// the top speed class running at 80 ps.
uint16_t* KeptWords(int m, uint32_t sweepmode)
{
    ModuleRecord& rec = gModuleRecord[m];
    if (rec.Can80ps && !(sweepmode & SweepMode::Res100ps)) return rec.Cal80Reg;
    return rec.CalReg;
}

void StoreWords(int m, uint32_t sweepmode, const uint16_t words[4])
{
    ModuleRecord& rec = gModuleRecord[m];
    std::copy(words, words + 4, KeptWords(m, sweepmode));
    rec.SavedDelaySets |= (rec.Can80ps && !(sweepmode & SweepMode::Res100ps)) ? 2u : 1u;
}

// A request that waits for a start is not for now.
bool RequestsRemain()
{
    for (int k = 0; k < ConfiguredModules(); ++k) {
        const uint32_t request = gModuleRecord[k].CalibRequest;
        if ((request & kPendingDelayRequests) && !(request & kCalibRequestAtStart)) return true;
    }
    return false;
}

// The time in which the calibration's settings are in the live records: one operation, which
// lets nothing else in (a command that arrives waits and runs after it, with the user's
// settings; one whose sender waits is refused).
class CalibrationOperation {
public:
    CalibrationOperation() { ++CalibrationHoldsGate; }
    ~CalibrationOperation() { --CalibrationHoldsGate; }
    CalibrationOperation(const CalibrationOperation&) = delete;
    CalibrationOperation& operator=(const CalibrationOperation&) = delete;

private:
    OperationScope scope_;
};

} // namespace

int DelayScaleShift(int module)
{
    int speed = gModule[module].speed;
    if (speed == 7) speed = 6;
    return std::clamp(6 - speed, 0, 6);
}

uint8_t DelayByteOfPeak(int peak, int shift, int* reported)
{
    const int r = (10 - peak) * (1 << shift);
    if (reported) *reported = r;
    return static_cast<uint8_t>(r & 0xFF);
}

void PackDelayBytes(int model, const uint8_t bytes[8], uint16_t words[4])
{
    std::fill(words, words + 4, uint16_t{0});
    const int first = model == 6 ? 1 : 0;
    for (int i = 0; i < 7; ++i) {
        const int word = (i + 1) / 2, shift = (i % 2 == 0) ? 8 : 0;
        words[word] = static_cast<uint16_t>(words[word] | bytes[first + i] << shift);
    }
}

namespace {

// The interactive calibration shows the module's own measurement beside this one: taken into
// HardwareDelayWords, the module's kept words left as they were.
void MeasureByTheModule(int m, ModuleRecord& rec)
{
    uint16_t kept[4];
    std::copy(std::begin(rec.CalReg), std::end(rec.CalReg), kept);
    CalibrateDelays(m);
    std::copy(std::begin(rec.CalReg), std::end(rec.CalReg), HardwareDelayWords[m]);
    std::copy(kept, kept + 4, rec.CalReg);
}

// The display program's windows closed, the spectra laid out for the calibration and reopened.
void LayOutForTheCalibration(const ModuleRecord& rec, int modules)
{
    RunDisplayCommand("CLOSEALL");
    LayOut(gDef.sysdef);
    gSections.LayoutChanged.store(0, relaxed);
    PostStatusToAll(139);
    PostStatusToAll(162);
    if (modules > 1) HardwareWaitInfo(kMessageMs, "KORV #%d: Calibration of input Delays \n", static_cast<int>(rec.UnitNumber));
    else ShowWaitInfo(kMessageMs, "Calibration of input Delays \n");
    RunDisplayCommand("OPENALL");
}

// The run of system 2: started and halted as parts of the calibration, pulsed, and its read-out
// let finish (its end notice is a run event: it runs inside the calibration as it arrives).
void MeasureThePulses(int m, int modules)
{
    for (int n = 0; n < modules; ++n) EnableCalPulses(n);
    CalibBusy.store(2, relaxed);
    SendMainCommand(kStartSystem2);
    ShowWaitInfo(kStartPauseMs, nullptr);
    EnableCalPulses(m);
    PulseDacTrain(m, kPulseTrains);
    SendMainCommand(kHaltSystem2);
    for (int i = 0; i < kDrainSlices && std::atomic_ref<uint32_t>(gStatus[m].state).load(relaxed) != 0; ++i)
        ShowWaitInfo(50, nullptr);
}

// The delay bytes of the input spectra's peaks, and the inputs whose delays are reported.
struct Peaks {
    uint8_t bytes[8] = {};
    int reported[8] = {};
    int firstReported = 0, lastReported = 0;
    bool measured = true; // each reported input saw its pulses
};

Peaks ReadPeaks(int m, const ModuleRecord& rec, int shift)
{
    Peaks p;
    const int inputs = std::clamp(gModule[m].tofnum, 1, kMaxInputs);
    p.firstReported = rec.ModelType == 6 ? 1 : 0;
    p.lastReported = rec.ModelType == 6 ? inputs - 1 : inputs - 2;
    ForEachInputSpectrum(m, [&](int j, int s) {
        uint32_t counts = 0;
        const int peak = FirstMaximum(s, &counts);
        p.bytes[j] = DelayByteOfPeak(peak, shift, &p.reported[j]);
        if (j >= p.firstReported && j <= p.lastReported && counts < kMinPeakCounts) p.measured = false;
    });
    return p;
}

// "Result:" and the reported inputs' delays.
std::string ResultText(const ModuleRecord& rec, int modules, const Peaks& p)
{
    std::string text;
    char part[48];
    if (modules > 1) std::snprintf(part, sizeof part, "KORV # %d Result:\n ", static_cast<int>(rec.UnitNumber));
    else std::snprintf(part, sizeof part, "Result:\n");
    text = part;
    for (int j = p.firstReported; j <= p.lastReported; ++j) {
        std::snprintf(part, sizeof part, "%d ", p.reported[j]);
        text += part;
    }
    return text;
}

// After the last request: the clients told, pulses and thresholds back, the systems of the
// measured modules erased (the pulses in their spectra; no other system loses its counts).
void EndTheCalibrations(int modules)
{
    PostStatusToAll(139);
    PostStatusToAll(162);
    MeasureCalibRunning.store(0, relaxed);
    for (int n = 0; n < modules; ++n) {
        DisableCalPulses(n);
        SetDacThresholds(n);
        SetModuleHardware(n, 0);
    }
    for (int s = 1; s <= kMaxModules; ++s)
        if (gMeasuredSystems & (1u << (s - 1))) SendMainCommand(kEraseCmd[s - 1], s == 1 ? kWholeSystem : 0);
    gMeasuredSystems = 0;
    CalibBusy.store(0, relaxed);
}

} // namespace

int CalibrateDelaysByRun(int module)
{
    // An absent module drops its request; one calibration at a time.
    ModuleRecord* const found = CalibrationModule(module);
    if (!found) return 0;
    ModuleRecord& rec = *found;
    const int m = module;
    const int modules = ConfiguredModules();
    if (rec.CalibRequest == kRunning || MeasureCalibRunning.load(relaxed)) return 0;
    CalibrationOperation operation;
    uint32_t idle = 0;
    CalibBusy.compare_exchange_strong(idle, 1, relaxed);
    const bool edit = rec.CalibByUser != 0;
    if (edit) MeasureByTheModule(m, rec);
    // The calibration runs: the module's request marked, the dialogs' copies taken, the module's
    // settings kept and the calibration's set.
    MeasureCalibRunning.store(1, relaxed);
    rec.CalibRequest = kRunning;
    if (m == 0) CopySettingsToDlg();
    const SavedSettings saved = Save(m);
    CalibrationSettings(m, saved);
    LayOutForTheCalibration(rec, modules);
    // The preset taps in the delay registers.
    const int k = DelayScaleShift(m);
    for (int i = 0; i < 4; ++i) WriteRegister(m, static_cast<uint16_t>(kDelayTaps + i), static_cast<uint16_t>(kPresetTaps << k));
    MeasureThePulses(m, modules);
    const Peaks peaks = ReadPeaks(m, rec, k);
    // The new words, or the former ones in place of the preset taps; the measured words kept for
    // the module's time base.
    uint16_t words[4];
    if (peaks.measured) PackDelayBytes(static_cast<int>(rec.ModelType), peaks.bytes, words);
    else std::copy(KeptWords(m, saved.sweepmode), KeptWords(m, saved.sweepmode) + 4, words);
    for (int i = 0; i < 4; ++i) WriteRegister(m, static_cast<uint16_t>(kDelayTaps + i), words[i]);
    if (peaks.measured) WriteCopy(m, kCtrl0, rec.Ctrl0Copy, static_cast<uint16_t>(rec.Ctrl0Copy | kCtrl0Calibrated));
    if (peaks.measured) StoreWords(m, saved.sweepmode, words);
    rec.CalibRequest = 0;
    CalibBusy.store(1, relaxed);
    const bool remain = RequestsRemain();
    // The module's own settings back and the spectra laid out with them, before anything is
    // shown or asked: whatever runs after the calibration finds the user's settings.
    Restore(m, saved);
    const int system = std::clamp(gTav[m].sysnum, 1, kMaxModules);
    gMeasuredSystems |= 1u << (system - 1);
    LayOut(gDef.sysdef);
    if (!remain) EndTheCalibrations(modules);
    // The measurement no longer runs.
    MeasureCalibRunning.store(0, relaxed);
    // The result shown, or offered for editing.
    const std::string text = ResultText(rec, modules, peaks);
    if (!peaks.measured) ShowWaitInfo(kMessageMs, "Calibration of input Delays failed!\n");
    else if (edit) {
        if (EditCalRegs(m, text.c_str())) WriteCalDelays(m);
    } else {
        ShowWaitInfo(kMessageMs, text.c_str());
    }
    rec.CalibByUser = 0;
    return remain ? 1 : 0;
}
