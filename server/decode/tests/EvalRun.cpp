#include "EvalRun.h"

#include "Conditions.h"
#include "DecodeHelpers.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "ModuleRecord.h"
#include "ServerState.h"
#include "Settings.h"
#include "ShellState.h"
#include "SpectrumMemory.h"
#include "WordFormats.h"

namespace {

// The first-channel offset in time bins per channel of `fstchan`, by speed code.
uint32_t FirstChanFactor(int speed)
{
    switch (speed) {
    case 3: return 8;
    case 4: return 16;
    case 5: return 32;
    default: return 64;
    }
}

} // namespace

EvalRun::EvalRun()
{
    ResetServerState();
}

EvalRun::~EvalRun()
{
    // Nothing may point into this run's memory afterwards.
    ResetServerState();
}

void EvalRun::Clear()
{
    ResetServerState();
    ReleaseMemory();
}

// The counts sections go with their memory, so that every section of the next run is
// allocated to its exact size and the sanitizers see a write past its end. The tables of
// 65536 entries keep theirs (always exactly that size) and are cleared where a run uses them.
void EvalRun::ReleaseMemory()
{
    for (auto& v : counts) std::vector<uint32_t>().swap(v);
}

void EvalRun::Start(const RunSetup& runSetup)
{
    // A start after an erase: nothing of an earlier run is left.
    ResetServerState();
    ReleaseMemory();
    setup = runSetup;
    const int n = setup.modules;
    gIni.devices = n;
    gIni.folding = setup.folding;
    gIni.showstarts = setup.showstarts;
    gDef.nbase = n * kMaxInputs;
    const uint32_t seq = (setup.sweepmode & 0xE) == 4;
    for (int m = 0; m < n; ++m) {
        gModule[m].tofnum = setup.tofnum;
        gModule[m].speed = setup.speed;
        TAVSetting& tav = gTav[m];
        tav.sweepmode = setup.sweepmode;
        tav.prena = setup.prena;
        tav.cycles = setup.cycles;
        tav.sequences = setup.sequences;
        tav.tagbits = setup.tagbits;
        tav.periods = setup.periods;
        tav.fstchan = setup.fstchan;
        tav.swpreset = setup.swpreset;
        tav.sysnum = 1;
        tav.vdac[0] = setup.threshold[7];
        for (int k = 0; k < 5; ++k) tav.vdac[k + 1] = setup.threshold[k];
        ModuleRecord& rec = gModuleRecord[m];
        rec.ModelType = setup.model;
        rec.time_patch = setup.timePatch;
        rec.Thresholds[6] = static_cast<uint16_t>(setup.threshold[5]);
        rec.Thresholds[7] = static_cast<uint16_t>(setup.threshold[6]);
        // The run control of a start: offsets and the inputs that are histogrammed.
        SetInputOffsets(gRun, n);
        gRun.LastInputOffset[m] = (setup.tofnum - 1) * n;
        const uint32_t off = ~(setup.sweepmode >> SweepMode::InputOffShift);
        if (setup.model == kVerorModel) {
            gRun.InputMask[m] = off & 0xFF;
        } else {
            gRun.InputMask[m] = off & 0x7F;
            if (setup.sweepmode & SweepMode::StartSpectrum) gRun.InputMask[m] |= 0x80;
        }
        gRun.PlanInputMask[m] = gRun.InputMask[m];
        gRun.StartsLimit[m].store(setup.swpreset, std::memory_order_relaxed);
        gRun.PresetScaled[m] = setup.presetScaled;
        for (int k = 0; k < kMaxInputs; ++k) {
            const int s = m + k * n;
            SettingData& spec = gSetting[s];
            spec.range = setup.range;
            spec.roimin = setup.roimin;
            spec.roimax = setup.roimax < 0 ? static_cast<int32_t>(setup.range) : setup.roimax;
            spec.evpreset = setup.evpreset;
            spec.bitshift = setup.minChannel[k] ? (setup.bitshift & 0xFFFF) | uint32_t{setup.minChannel[k]} << 16
                                                : setup.bitshift;
            spec.cftfak = setup.cftfak;
            // Active inputs carry the system number and the copied sweepmode bits 8..11 (the
            // pulse-width bit only where the input's edge mode is both edges).
            const int slot = k == setup.tofnum - 1 ? 7 : k;
            const uint32_t edgeMode = (setup.threshold[slot] >> 14) & 3;
            uint32_t copy = setup.sweepmode & 0x700;
            if ((setup.sweepmode & SweepMode::PulseWidth) && edgeMode == 2) copy |= SweepMode::PulseWidth;
            spec.active = k < setup.tofnum ? 1u | copy : 0;
            values[s].assign(SpectrumValue::Count, 0.0);
            gSections.views[s].valueview = values[s].data();
            // The counts section holds `cycles` blocks with sequential cycles, tags or pulse width.
            if (k < setup.tofnum) {
                const bool blocks = seq || (spec.active & (SweepMode::TagBits | SweepMode::PulseWidth));
                const uint64_t channels = uint64_t{setup.range} * (blocks ? static_cast<uint32_t>(setup.cycles) : 1u);
                counts[s].assign(channels, 0);
                gSections.views[s].countsview = counts[s].data();
                gSections.MappedRange[s] = setup.range;
                gSections.MappedBlock[s] = setup.range;
                gSections.MappedChannels[s] = gSections.SpecChannels[s] = channels;
            }
        }
    }
    // The pair spectra, derived spectra of twice the input range.
    if (n == 1 && setup.isumPairs) {
        for (int pair = 0; pair < 3; ++pair) {
            if (!(setup.isumPairs & (1u << pair))) continue;
            const int s = gDef.nbase + pair;
            gSetting[s].range = 2 * setup.range;
            UseSection(s, gSetting[s].range);
        }
    }
    for (int m = 0; m < n; ++m) PrepareModule(m);
    if (setup.derivedRange) PlanDerivedSpectra();
    SetTestPlan();
}

void EvalRun::UseSection(int s, uint32_t channels)
{
    counts[s].assign(channels, 0);
    gSections.views[s].countsview = counts[s].data();
    gSections.MappedRange[s] = gSections.MappedBlock[s] = channels;
    gSections.MappedChannels[s] = gSections.SpecChannels[s] = channels;
}

void EvalRun::PlanDerivedSpectra()
{
    const int n = setup.modules;
    const uint32_t sources = 0x8000u | (0x8000u | static_cast<uint32_t>(n)) << 16; // inputs 1 and 2
    const struct {
        uint32_t active;
        uint32_t param;
        uint32_t range;
        int32_t xdim;
    } spectra[] = {
        {KindSum | 1u << 8, sources, setup.derivedRange, 0},
        {KindDif, sources, setup.derivedRange, 0},
        {KindMap, sources, 4096, setup.derivedXdim},
        {KindCop | 1u << ActiveBits::CondShift, 0x8000u, setup.derivedRange, 0},
        {KindSweepHistory, 0x8000u, setup.derivedRange, 0},
    };
    const int base = gDef.nbase + (setup.isumPairs ? 3 : 0);
    const int count = setup.derivedSw ? 5 : 4;
    for (int k = 0; k < count; ++k) {
        const int s = base + k;
        gSetting[s].active = spectra[k].active;
        gSetting[s].param = spectra[k].param;
        gSetting[s].range = spectra[k].range;
        gSetting[s].xdim = spectra[k].xdim;
        UseSection(s, spectra[k].range);
    }
    // Condition 1: input 2 in its first ROI; a bound below 0 comes to the section as the wrapped
    // 32-bit word a client could write there.
    derivedRois.pair[0] =
        RoiPair{static_cast<uint32_t>(setup.derivedRoiLow), static_cast<uint32_t>(setup.derivedRoiHigh)};
    gSetting[n].roicount = 1;
    gSections.views[n].roiview = &derivedRois;
    ConditionTable[0] = ConditionDef{};
    ConditionTable[0].flags = CondRect;
    ConditionTable[0].ref = static_cast<uint32_t>(n) | 1u << 16;
    ConditionCount = 1;
    gDef.nused = base + count;
    BuildEvalPlan();
}

// What the run sets in the plan beside (or in place of) what a plan build gives: the spectrum
// bits of the inputs, the sweep-history sources and slot bits of the run, the scaler and TOF
// spectra, the pair spectra.
void EvalRun::SetTestPlan()
{
    const int n = setup.modules;
    EvalPlan& plan = TestEvalPlan();
    for (int m = 0; m < n; ++m) {
        for (int k = 0; k < kMaxInputs; ++k) plan.InputBit[m + k * n] = 1u << (m + k * n);
        plan.SwMask[m] |= setup.swMask;
        plan.SlotMask[m] |= setup.slotMask;
    }
    if (setup.scaler) {
        plan.ScaList.count = 1;
        plan.ScaList.items[0] = 60;
    }
    if (setup.tof) {
        plan.TofList.count = 1;
        plan.TofList.items[0] = 61;
        plan.Work[61].Shift = setup.tofShift;
    }
    int32_t* pairSpectra[] = {&plan.IsumSpectrum1, &plan.IsumSpectrum2, &plan.IsumSpectrum3};
    for (int pair = 0; n == 1 && pair < 3; ++pair)
        if (setup.isumPairs & (1u << pair)) *pairSpectra[pair] = gDef.nbase + pair;
}

// The module's part of the evaluation state as the preparation of a start sets it.
void EvalRun::PrepareModule(int m)
{
    const RunSetup& su = setup;
    const int n = su.modules;
    const TAVSetting& tav = gTav[m];
    EvalState& e = gEval;

    e.FoldOn[m] = gIni.folding != 0 && (tav.sweepmode & SweepMode::Folded);
    e.Interleaved[m] = e.FoldOn[m] && (tav.sweepmode & SweepMode::Interleaved);
    if (e.FoldOn[m]) {
        e.FoldLimit[m] = int64_t{static_cast<int32_t>(tav.periods)} * static_cast<int32_t>(gSetting[m].range);
        e.FoldLimit32[m] = tav.periods * gSetting[m].range;
    }
    const int start = m + gRun.LastInputOffset[m];
    for (int k = 0; k < kMaxInputs; ++k) e.WritePtr[m + k * n] = nullptr;
    for (int slot = 0; slot < kMaxInputs; ++slot) {
        const int s = SlotSpectrum(m, slot);
        if (slot == 7 && s != start) continue;
        uint32_t* view = SpecCounts(s);
        e.WritePtr[s] = view ? view + e.CycleOffset[m].load() : nullptr;
    }
    for (int k = 0; k < kMaxInputs; ++k) {
        const int s = m + k * n;
        const uint32_t bit = k == 0 ? PresetEnable::RoiFirstInput : 1u << (PresetEnable::RoiInputShift + k - 1);
        e.RoiPresetOn[s] = (tav.prena & bit) != 0;
        e.BinShift[s] = gSetting[s].bitshift & 0xFFFF;
        e.SlotMinChannel[s] = gSetting[s].bitshift >> 16;
        e.SweepEpoch[s] = 0;
        e.RefRingBase[s] = 0;
        e.LastRawSweep[s] = 0;
        // The ROI preset's limit: the base of the run plus one step.
        gRun.RoiPresetBase[s] = su.roiPresetBase;
        if (e.RoiPresetOn[s]) e.RoiPresetLimit[s] = gRun.RoiPresetBase[s] + gSetting[s].evpreset;
    }
    e.StartPresetOn[m] = (tav.prena & PresetEnable::Starts) != 0;
    // Edge rules of inputs 0..6 and of the start channel, from their threshold words.
    for (int slot = 0; slot < kMaxInputs; ++slot) {
        const int s = SlotSpectrum(m, slot);
        if (slot == 7 && s != start) continue;
        const uint32_t word = su.threshold[s == start ? 7 : slot];
        const uint32_t edgeMode = (word >> 14) & 3;
        e.PairMode[s] = edgeMode == 3;
        if (e.PairMode[s]) {
            e.PairFactor[s] = 1.0 / (1.0 + (gSetting[s].cftfak & 0xFFFF) / 256.0);
            e.PairMaxWidth[s] = static_cast<int32_t>(gSetting[s].cftfak >> 16);
        }
        const bool widthMode = gSetting[s].active & SweepMode::PulseWidth;
        e.EdgeHalves[s] = widthMode && tav.cycles == 2;
        e.WidthRows[s] = widthMode && tav.cycles > 2;
        e.LeadPending[s] = 0;
        e.InvertEdge[s] = slot == 5 || slot == 6 || !(word & 0x20000);
        e.RefEdge[s] = (e.InvertEdge[s] && edgeMode == 1) || (!e.InvertEdge[s] && edgeMode == 0) ? 0x10 : 0;
    }
    e.TimeDiffMode[m] = tav.sweepmode & SweepMode::TimeDiff;
    e.RefWaiting[m] = 1;
    if (su.model == kVerorModel) {
        e.RefCode[m] = (tav.sweepmode & SweepMode::RefInput2) ? 9 : 8;
    } else {
        e.RefCode[m] = (tav.sweepmode & SweepMode::RefInput2) ? 10 : 9;
        if (tav.sweepmode & SweepMode::RefStart) e.RefCode[m] = 8;
    }
    e.SeqCycles[m] = (tav.sweepmode & 6) == 4;
    e.FirstChanOffset64[m] = tav.fstchan > 0 ? static_cast<uint64_t>(tav.fstchan) * FirstChanFactor(su.speed) : 0;
    e.FirstChanOffset[m] = static_cast<uint32_t>(e.FirstChanOffset64[m]);
    // The word format of the module's code.
    e.TimeMask64[m] = WordMaskOf(su.timePatch, su.speed);
    e.EventWidth[m] = EventWidthOf(su.timePatch);
    gModuleRecord[m].TagMask =
        tav.tagbits > 0 && (tav.sweepmode & SweepMode::TagBits) ? static_cast<uint16_t>((1u << tav.tagbits) - 1) : 0;
    if ((tav.sweepmode & SweepMode::Endless) && !(tav.sweepmode & SweepMode::TimeDiff)) {
        const uint64_t q = (uint64_t{gSetting[m].range} << e.BinShift[m]) - 1;
        uint64_t k = 1;
        while (k < q) k = k * 2 + 1;
        e.TimeMask[m] = static_cast<uint32_t>((k << 5) | 31);
    } else {
        e.TimeMask[m] = static_cast<uint32_t>(e.TimeMask64[m]);
    }
    e.AcceptEvents[m] = 1;
    e.PresetStop[m] = 0;
    PreparePairs(m);
    AllocTables(m);
}

// The interleaved pairs of the plan: the distances from SlotMinChannel of each pair's first
// input (and of the reference pair's), raised to at least 1.
void EvalRun::PreparePairs(int m)
{
    EvalState& e = gEval;
    e.IsumPairs[m] = m == 0 && setup.modules == 1 ? setup.isumPairs & 7 : 0;
    if (!e.IsumPairs[m]) return;
    const bool veror = setup.model == kVerorModel;
    const int first[4] = {veror ? 2 : 1, veror ? 4 : 3, veror ? 6 : 5, veror ? 0 : 7};
    int32_t* dist[4] = {&e.IsumMaxDist1[m], &e.IsumMaxDist2[m], &e.IsumMaxDist3[m], &e.IsumMaxDist4[m]};
    for (int i = 0; i < 4; ++i) {
        const uint32_t d = e.SlotMinChannel[m + first[i]];
        *dist[i] = d < 1 ? 1 : static_cast<int32_t>(d);
    }
    e.RefPairIndex[m] = 0;
}

void EvalRun::AllocTables(int m)
{
    const int n = setup.modules;
    EvalState& e = gEval;
    // The inputs that feed the sweep-history spectra (the plan's bits are set by SetTestPlan).
    for (int k = 0; k < kMaxInputs; ++k) {
        const int s = m + k * n;
        e.SwBit[s] = s < kSlotSpectra ? setup.swMask & (1u << s) & 0xFFFF : 0;
    }
    // Scaler and TOF spectra: derived spectra 60 and 61 of the plan.
    if (setup.scaler && (setup.timePatch & 0x20)) {
        slotS[m].assign(kSlotCount, 0);
        e.SlotS[m] = slotS[m].data();
    }
    if (setup.tof && e.TimeDiffMode[m]) {
        slotTime[m].assign(kSlotCount, 0);
        e.SlotTime[m] = slotTime[m].data();
    }
    if (setup.slotMask) {
        slotInputs[m].assign(kSlotCount, 0);
        slotTag[m].assign(kSlotCount, 0);
        e.SlotInputs[m] = slotInputs[m].data();
        e.SlotTag[m] = slotTag[m].data();
        e.LastSlot[m] = 0;
        for (int k = 0; k < kMaxInputs; ++k) {
            const int s = m + k * n;
            e.SlotBit[s] = s < kSlotSpectra ? setup.slotMask & (1u << s) : 0;
            if (e.SlotBit[s]) {
                slotFirst[s].assign(kSlotCount, 0);
                e.SlotFirst[s] = slotFirst[s].data();
            }
        }
    }
    if (e.TimeDiffMode[m] || e.IsumPairs[m] || setup.stopBuffers) {
        refRing[m].assign(kSlotCount, 0);
        e.RefRing[m] = refRing[m].data();
        e.RefRingIndex[m] = 0;
        if (e.IsumPairs[m]) {
            refPairSum[m].assign(kSlotCount, 0);
            refPairState[m].assign(kSlotCount, 0);
            e.RefPairSum[m] = refPairSum[m].data();
            e.RefPairState[m] = refPairState[m].data();
        }
        for (int j = 0; j < kMaxInputs; ++j) {
            if (!(gRun.InputMask[m] & (1u << j))) continue;
            // Only the words below StopCount are read: the buffer keeps what an earlier run
            // left beyond them (zeroing megabytes per run slowed the comparisons of many runs).
            stopBuffers[m][j].resize(kSlotCount);
            e.StopBuffer[m][j] = stopBuffers[m][j].data();
            e.StopCount[m][j] = 0;
        }
    }
}

uint32_t EvalRun::Count(int s, uint64_t c) const
{
    return c < counts[s].size() ? counts[s][c] : 0;
}

uint64_t EvalRun::Total(int s) const
{
    uint64_t sum = 0;
    for (uint32_t v : counts[s]) sum += v;
    return sum;
}

std::vector<std::string> EvalRun::TakeLog()
{
    std::vector<std::string> log;
    log.swap(DoubleLog());
    return log;
}
