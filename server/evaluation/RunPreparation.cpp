// The per-start preparation of a module: everything the event decoders need per module and per
// input is worked out once here from the settings into the evaluation state (write positions,
// masks, binning, edge rules, presets, folding), the derived spectra's plan is built and the
// large tables are made ready. Runs on the user-interface thread before the module's readout
// threads start, or before a replay's timer runs.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "EvalPlan.h"
#include "EvalState.h"
#include "EvalTables.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "Messages.h"
#include "ModuleRecord.h"
#include "Notify.h"
#include "RoiAccess.h"
#include "RunControl.h"
#include "Settings.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "StatusDialog.h"
#include "SystemDefinition.h"
#include "WaitInfo.h"

namespace {

constexpr int kNoMemoryMs = 2000;
constexpr int kVerorModel = 6;
constexpr int kKorvModel = 4;
constexpr int kStartInput = kMaxInputs - 1; // the start channel in the input numbering

// Threshold words: bits 14-15 the edge mode, bit 16 (start input) the rising edge, bit 17 the
// pulse width (only the 32-bit words have it).
constexpr int kEdgeModeShift = 14;
constexpr uint32_t kEdgeModes = 0x3u << kEdgeModeShift;
constexpr uint32_t kEdgeRising = 1;    // edge mode 1
constexpr uint32_t kEdgeFalling = 0;   // edge mode 0
constexpr uint32_t kEdgePaired = 3;    // both edges, constant-fraction interpolation
constexpr uint32_t kStartRising = 1u << 16;
constexpr uint32_t kPulseWidthBit = 1u << 17;
constexpr uint32_t kModeBits = 0x0FFF3FFF; // edge mode and bits 28-31 cleared
constexpr uint32_t kEventEdgeBit = 0x10;   // edge bit of an event word

// An input spectrum's active bit 11: pulse-width mode.
constexpr uint32_t kActivePulseWidth = 1u << 11;
// Module A's sweepmode bits 16 and 17: inputs 1 and 2 switched off.
constexpr uint32_t kInputs12Off = 0x3u << SweepMode::InputOffShift;

constexpr char kWrongPrefix[] = "wrong";
constexpr int kRamTestFlags = 2;

// The threshold word of input slot i (0..6) of module m.
uint32_t ThresholdWord(int m, int i)
{
    if (i < 5) return gTav[m].vdac[i + 1];
    return gModuleRecord[m].Thresholds[i + 1];
}

// The module's start-channel spectrum (its last input): m + LastInputOffset, one of its eight
// input spectra; -1 when the offset names none of them.
int StartChannelSpectrum(int m)
{
    const int modules = ModuleCount();
    const int64_t offset = gRun.LastInputOffset[m];
    if (offset < 0 || offset % modules != 0 || offset / modules >= kMaxInputs) return -1;
    return m + static_cast<int>(offset);
}

// Time bins per channel of "fstchan=" by the module's speed code.
uint64_t FirstChanFactor(int speed)
{
    switch (speed) {
    case 3: return 8;
    case 4: return 16;
    case 5: return 32;
    default: return 64;
    }
}

// trunc(fstchan) x factor, or 0 for a first channel that is not above 0; a value beyond 64 bits
// saturates.
uint64_t FirstChanOffsetOf(double fstchan, int speed)
{
    if (!(fstchan > 0.0)) return 0;
    const uint64_t factor = FirstChanFactor(speed);
    const double bins = std::trunc(fstchan);
    if (bins >= static_cast<double>(UINT64_MAX / factor)) return UINT64_MAX / factor * factor;
    return static_cast<uint64_t>(bins) * factor;
}

// The time mask of endless mode: with R = range << shift (64 bits) and Q = R - 1, the smallest
// K = 2^k - 1 (k >= 1) not below Q, as (K << 5) | 31 in 32 bits.
uint32_t EndlessTimeMask(uint32_t range, uint32_t shift)
{
    int64_t q;
    if (range == 0) q = -1;
    else if (shift >= 63 || (uint64_t{range} >> (63 - shift)) != 0) q = INT64_MAX;
    else q = static_cast<int64_t>(uint64_t{range} << shift) - 1;
    uint64_t k = 1;
    while (static_cast<int64_t>(k) < q) k = k * 2 + 1;
    return static_cast<uint32_t>((k << 5) | 31);
}

void PointWriteAtCounts(int s, int m)
{
    uint32_t* counts = SpecCounts(s);
    gEval.WritePtr[s] = counts ? counts + gEval.CycleOffset[m].load(std::memory_order_relaxed) : nullptr;
}

// Pair, width and edge rules of input spectrum s from its threshold word.
void EdgeRules(int s, int m, uint32_t word)
{
    const SettingData& spec = gSetting[s];
    const uint32_t mode = (word & kEdgeModes) >> kEdgeModeShift;
    gEval.PairMode[s] = mode == kEdgePaired;
    if (gEval.PairMode[s]) {
        gEval.PairFactor[s] = 1.0 / (1.0 + (spec.cftfak & 0xFFFF) / 256.0);
        gEval.PairMaxWidth[s] = static_cast<int32_t>(spec.cftfak >> 16);
    }
    const bool width = (spec.active & kActivePulseWidth) != 0;
    gEval.EdgeHalves[s] = width && gTav[m].cycles == 2;
    gEval.WidthRows[s] = width && gTav[m].cycles > 2;
    gEval.LeadPending[s] = 0;
    gEval.InvertEdge[s] = !(word & kPulseWidthBit);
    const bool rising = gEval.InvertEdge[s] ? mode == kEdgeRising : mode == kEdgeFalling;
    gEval.RefEdge[s] = rising ? kEventEdgeBit : 0;
}

// Steps 11 to 13: the plan of the derived spectra with its tables, the stop buffers and the
// pair state. False when a table could not be allocated; what these steps allocated is freed.
bool PrepareTables(int m)
{
    const int modules = ModuleCount();
    EvalTableScope scope;
    gEval.IsumPairs[m] = 0;
    if (gDef.nused > gDef.nbase) {
        BuildEvalPlan();
        const EvalPlan& plan = CurrentEvalPlan();
        if (plan.TofList.count > 0) {
            if (gModuleRecord[m].ModelType == kKorvModel) gEval.SlotMinChannel[m] = 0;
            else if (gEval.RefCode[m] == 9) gEval.SlotMinChannel[m + modules] = 0;
        }
        if (AllocEvalBuffers() != 0) return false;
        // Only spectra 0..15 have a bit in the 16-bit masks. The inputs of a module that
        // decodes keep theirs: its run was prepared with them.
        const int nbase = std::min(roi::BaseCount(), kInputSpectra);
        for (int s = 0; s < nbase; ++s) {
            const int owner = s % modules;
            if (ModuleDecodes(owner)) continue;
            gEval.SlotBit[s] = plan.SlotMask[owner] & plan.InputBit[s] & 0xFFFF;
            gEval.SwBit[s] = plan.SwMask[owner] & plan.InputBit[s] & 0xFFFF;
        }
    } else {
        FreeEvalBuffers();
    }
    if (gEval.TimeDiffMode[m] || gEval.IsumPairs[m]) {
        if (AllocStopBuffers(m) != 0) return false;
    } else {
        FreeStopBuffers(m);
    }
    if (gEval.IsumPairs[m]) {
        if (gEval.RefPairState[m]) gEval.RefPairState[m][0] = 0;
        gEval.RefPairIndex[m] = 0;
        // The first input of pairs 1..3 and of the reference pair.
        const bool veror = gModuleRecord[m].ModelType == kVerorModel;
        const int first[4] = {veror ? 2 : 1, veror ? 4 : 3, veror ? 6 : 5, veror ? 0 : 7};
        int32_t* dist[4] = {&gEval.IsumMaxDist1[m], &gEval.IsumMaxDist2[m], &gEval.IsumMaxDist3[m],
                            &gEval.IsumMaxDist4[m]};
        for (int p = 0; p < 4; ++p)
            *dist[p] = static_cast<int32_t>(std::max(gEval.SlotMinChannel[m + first[p] * modules], 1u));
    }
    scope.Commit();
    return true;
}

// Steps 3 to 13, shared by the start and the replay preparation. False (after "no memory")
// when a table could not be allocated.
bool PrepareEvalState(int m, bool replay)
{
    const int modules = ModuleCount();
    const TAVSetting& tav = gTav[m];
    EvalState& e = gEval;

    // 3. Folding.
    e.FoldOn[m] = gIni.folding != 0 && (tav.sweepmode & SweepMode::Folded);
    e.Interleaved[m] = e.FoldOn[m] && (tav.sweepmode & SweepMode::Interleaved);
    if (e.FoldOn[m]) {
        const int32_t periods = static_cast<int32_t>(tav.periods);
        const int32_t range = static_cast<int32_t>(gSetting[m].range);
        e.FoldLimit[m] = int64_t{periods} * range;
        e.FoldLimit32[m] = tav.periods * gSetting[m].range;
    }
    // 4. Write positions: inputs 0..6, input 7 only as the start channel.
    const int start = StartChannelSpectrum(m);
    for (int i = 0; i < kStartInput; ++i) PointWriteAtCounts(m + i * modules, m);
    e.WritePtr[m + kStartInput * modules] = nullptr;
    if (start >= 0) PointWriteAtCounts(start, m);
    // 5. - 6. Presets, binning, sweep unwrapping.
    for (int i = 0; i < kMaxInputs; ++i) {
        const int s = m + i * modules;
        const uint32_t roiBit = i == 0 ? PresetEnable::RoiFirstInput : 1u << (PresetEnable::RoiInputShift + i - 1);
        e.RoiPresetOn[s].store((tav.prena & roiBit) != 0, std::memory_order_relaxed);
        // The ROI sum at which the armed preset fires: the run's base plus one step.
        e.RoiPresetLimit[s] = gRun.RoiPresetBase[s] + gSetting[s].evpreset;
        e.BinShift[s] = gSetting[s].bitshift & 0xFFFF;
        e.SlotMinChannel[s] = gSetting[s].bitshift >> 16;
        e.SweepEpoch[s].store(0, std::memory_order_relaxed);
        e.RefRingBase[s] = 0;
        e.LastRawSweep[s].store(0, std::memory_order_relaxed);
        if (replay) {
            e.Sweep[s].store(0, std::memory_order_relaxed);
            e.SweepHigh[s] = 0;
        }
    }
    e.StartPresetOn[m].store((tav.prena & PresetEnable::Starts) != 0, std::memory_order_relaxed);
    // 7. Edge rules of inputs 0..6, then of the start channel (its word is vdac0).
    for (int i = 0; i < kStartInput; ++i) EdgeRules(m + i * modules, m, ThresholdWord(m, i));
    if (start >= 0) EdgeRules(start, m, tav.vdac[0]);
    // 8. Time-difference mode and the reference of the sweep.
    e.TimeDiffMode[m] = tav.sweepmode & SweepMode::TimeDiff;
    e.RefWaiting[m] = 1;
    if (gModuleRecord[m].ModelType == kVerorModel) {
        e.RefCode[m] = (tav.sweepmode & SweepMode::RefInput2) ? 9 : 8;
    } else {
        e.RefCode[m] = (tav.sweepmode & SweepMode::RefInput2) ? 10 : 9;
        if (tav.sweepmode & SweepMode::RefStart) e.RefCode[m] = 8;
    }
    // Bits 1 and 2 only: bit 3 belongs to the reference code.
    e.SeqCycles[m] = (tav.sweepmode & 6) == 4;
    e.FirstChanOffset64[m] = FirstChanOffsetOf(tav.fstchan, gModule[m].speed);
    e.FirstChanOffset[m] = static_cast<uint32_t>(e.FirstChanOffset64[m]);
    // 9. A new run: not stopped, no final read, no preset stop due, idle.
    gModuleRecord[m].ModuleStopped.store(0, std::memory_order_relaxed);
    gModuleRecord[m].FinalReadPending.store(0, std::memory_order_relaxed);
    e.PresetStop[m].store(0, std::memory_order_relaxed);
    std::atomic_ref<uint32_t>(gStatus[m].state).store(0, std::memory_order_relaxed);
    // 10. The time mask of the range.
    if ((tav.sweepmode & SweepMode::Endless) && !(tav.sweepmode & SweepMode::TimeDiff))
        e.TimeMask[m] = EndlessTimeMask(gSetting[m].range, e.BinShift[m]);
    else
        e.TimeMask[m] = static_cast<uint32_t>(e.TimeMask64[m]);
    // 11. - 13.
    if (!PrepareTables(m)) {
        ShowWaitInfo(kNoMemoryMs, "no memory");
        return false;
    }
    return true;
}

// Comment line 1 (the name) of spectrum s, when its text section is mapped.
void SetSpectrumName(int s, const char* name)
{
    SpectrumTexts* texts = SpecTexts(s);
    if (!texts) return;
    char* line = texts->cmline[kCmlineName];
    std::memset(line, 0, sizeof texts->cmline[kCmlineName]);
    std::memcpy(line, name, std::min(std::strlen(name), sizeof texts->cmline[kCmlineName] - 1));
}

bool NameBeginsWithWrong(int s)
{
    const SpectrumTexts* texts = SpecTexts(s);
    if (!texts) return false;
    const char* line = texts->cmline[kCmlineName];
    for (size_t i = 0; i + 1 < sizeof kWrongPrefix; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != kWrongPrefix[i]) return false;
    return true;
}

} // namespace

int PrepareModuleStart(int module)
{
    if (module < 0 || module >= kMaxModules) return 2;
    const int m = module;
    // 1. - 2.
    gModuleRecord[m].StopRetry.store(0, std::memory_order_relaxed);
    if (m >= ModuleCount() || gModuleRecord[m].Absent || ModuleDecodes(m)) return 2;
    // 3. - 13.
    if (!PrepareEvalState(m, false)) return 1;
    // 14. - 16.
    ResetModuleFifo(m);
    SetupModuleCounters(m);
    if (gEval.SeqCycles[m] && !gRun.PresetScaled[m]) gRun.InSequence[m].store(1, std::memory_order_relaxed);
    return CreateReadoutBuffers(m);
}

int PrepareReplayStart(int module)
{
    if (module < 0 || module >= ModuleCount() || ModuleDecodes(module)) return 2;
    const int m = module;
    if (!PrepareEvalState(m, true)) return 1;
    gEval.AcceptEvents[m].store(1, std::memory_order_relaxed);
    RealTimeLimit[m].store(gTav[m].timepreset + gRun.RealTimeBase[m], std::memory_order_relaxed);
    ModulePrepared[m].store(1, std::memory_order_relaxed);
    SetupRamTest();
    StartStopBusy.store(0, std::memory_order_relaxed);
    return 0;
}

void ResetInputModeBits(int module)
{
    if (module < 0 || module >= kMaxModules) return;
    TAVSetting& tav = gTav[module];
    ModuleRecord& rec = gModuleRecord[module];
    for (uint32_t& word : tav.vdac) word &= kModeBits;
    for (int i = 6; i < 8; ++i) rec.Thresholds[i] = static_cast<uint16_t>(rec.Thresholds[i] & ~kEdgeModes);
    // Every input takes the start input's edge: rising (mode 1) or falling (mode 0).
    if (tav.vdac[0] & kStartRising) {
        const uint32_t rising = kEdgeRising << kEdgeModeShift;
        for (uint32_t& word : tav.vdac) word |= rising;
        for (int i = 6; i < 8; ++i) rec.Thresholds[i] = static_cast<uint16_t>(rec.Thresholds[i] | rising);
    }
}

void SetupRamTest()
{
    // 1. A memory test that is over gives the first two spectra their names back.
    if (NameBeginsWithWrong(0)) {
        SetSpectrumName(0, "A1");
        SetSpectrumName(1, "A2");
    }
    // 2. The memory test runs with module A's RAM test flags, 8-byte events and a test pattern.
    const ModuleRecord& a = gModuleRecord[0];
    const bool on = a.TestFlags == kRamTestFlags && gEval.EventWidth[0] == 8 && gModule[0].TEST_MODE == 1 &&
                    a.TestPattern != 0;
    if (!on) return;
    // 3. During the test the first two spectra are named as they are checked.
    SetSpectrumName(0, "wrong 1");
    SetSpectrumName(1, "wrong 0");
    PostStatusToAll(StatusMappingChanged);
    if (!(gTav[0].sweepmode & kInputs12Off)) return;
    gTav[0].sweepmode &= ~kInputs12Off;
    ApplySystemDefinition(gDef.sysdef);
    for (int s = 0; s < roi::BaseCount(); ++s) {
        StoreSpectrumSetting(s);
        if (gShell.hStatusDlg) EnableStatusControls(gShell.hStatusDlg, s);
    }
    PublishAllStatus();
    PostLayoutStatus();
}
