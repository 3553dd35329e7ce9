// The parts of the decoder frame that are the same for every decoder: reading a block's
// values before the loop, and the statistics and the preset stop after it.
#include "DecoderFrame.h"

#include <atomic>

#include "Hardware.h"
#include "ReportIf.h"
#include "Settings.h"

namespace frame::detail {

namespace {

int8_t SlotOfCode(const InputCodeRow& row, uint32_t inputMask, bool counterHigh)
{
    switch (row.kind) {
    case CodeKind::Counter: return kCounterWord;
    case CodeKind::CounterHigh: return counterHigh ? kCounterWord : kNoSlot;
    case CodeKind::Event:
        if (row.maskBit >= 0 && !(inputMask & (1u << row.maskBit))) return kNoSlot;
        return row.slot;
    case CodeKind::None: break;
    }
    return kNoSlot;
}

void AddValue(int s, int index, double value)
{
    if (double* values = SpecValues(s)) StatusAdd(values[index], value);
}
void SetValue(int s, int index, double value)
{
    if (double* values = SpecValues(s)) StatusPut(values[index], value);
}

} // namespace

void ReadSlots(BlockState& b)
{
    const int m = b.m;
    const EvalPlan& plan = EvalPlanOf(m);
    for (int k = 0; k < kMaxInputs; ++k) {
        SlotView& v = b.slot[k];
        v = SlotView{};
        const int s = SlotSpectrum(m, k);
        v.spectrum = s;
        if (s < 0) continue;
        v.module = s % ModuleCount();
        const SettingData& spec = gSetting[s];
        v.write = gEval.WritePtr[s];
        v.room = SectionRoom(s);
        v.range = spec.range;
        v.placeLimit = spec.range < 0x80000000u ? spec.range : 0x80000000u;
        v.roimin = spec.roimin;
        v.roimax = spec.roimax;
        v.roiSpan = spec.roimax > spec.roimin ? static_cast<uint64_t>(int64_t{spec.roimax} - spec.roimin) : 0;
        v.evpreset = spec.evpreset;
        v.shift = static_cast<int32_t>(gEval.BinShift[s]);
        v.invert = gEval.InvertEdge[s] ? kEdge : 0;
        v.refEdge = gEval.RefEdge[s];
        v.pair = gEval.PairMode[s] != 0;
        v.halves = gEval.EdgeHalves[s] != 0;
        v.halfOffset = v.halves ? int64_t{gSetting[m].range} : 0;
        v.rows = gEval.WidthRows[s] != 0;
        v.pairOrRows = v.pair || v.rows;
        v.roiPreset = gEval.RoiPresetOn[s].load(std::memory_order_relaxed) != 0;
        v.collect = s < kSlotSpectra && gEval.SlotBit[s] != 0;
        v.sw = gEval.SwBit[s] != 0;
        v.inputBit = plan.InputBit[s];
        v.special = !v.write || v.pairOrRows || v.roiPreset || b.fold;
        v.diffCommon = !v.special && !v.sw;
        // The sweep-counter decoders hand events on to the derived spectra in their plain
        // loops too.
        if (b.sweeps) v.special = v.special || v.collect || v.sw;
    }
    // The sink takes every step of an event and counts nothing.
    SlotView& sink = b.slot[kSinkSlot];
    sink = SlotView{};
    sink.write = &b.scratch;
    sink.spectrum = -1;
    b.cycleOffset = gEval.CycleOffset[m].load(std::memory_order_relaxed);
}

void OpenBlock(BlockState& b, int m, const BlockRules& rules)
{
    b = BlockState{};
    b.m = m;
    b.fast = FasterForms();
    const uint32_t inputMask = gRun.InputMask[m];
    for (int code = 0; code < 16; ++code) b.slotOf[code] = SlotOfCode(rules.codes[code], inputMask, rules.counterHigh);
    // START words as events: the start channel's bit in KORV/DUZIR1 numbering; the first input's
    // bit and the show-starts setting in VEROR numbering.
    b.startEvents = rules.veror ? gIni.showstarts != 0 && (inputMask & 1u) : (inputMask & 0x80u) != 0;

    b.timeMask64 = gEval.TimeMask64[m];
    b.timeMask32 = gEval.TimeMask[m];
    b.timeOffset64 = gEval.FirstChanOffset64[m];
    b.timeOffset32 = gEval.FirstChanOffset[m];
    b.fold = gEval.FoldOn[m] != 0;
    b.foldLimit = gEval.FoldLimit[m];
    b.foldLimit32 = static_cast<int32_t>(gEval.FoldLimit32[m]);
    b.startsPreset = gEval.StartPresetOn[m].load(std::memory_order_relaxed) != 0;
    b.startsLimit = gRun.StartsLimit[m].load(std::memory_order_relaxed);
    b.sweepLength = gSetting[m].range;
    b.cycles = gTav[m].cycles;
    b.refCode = gEval.RefCode[m];
    b.seqCycles = gEval.SeqCycles[m] != 0;
    b.tags = TagRuleOf(m);
    b.tagField = rules.tags;
    WordFormat format{};
    if (rules.speedTags && WordFormatFor(rules.code, gModule[m].speed, &format)) b.tagField = format.tags;
    // Endless mode of loops A and C: the mask from the first spectrum's range, as a signed
    // 32-bit value widened to 64 bits (a range of 0 gives all ones).
    b.endless = rules.endless && (gTav[m].sweepmode & SweepMode::Endless) != 0;
    b.endlessMask = static_cast<int32_t>(gSetting[m].range - 1u);
    b.pairs = gEval.IsumPairs[m] != 0;
    b.isumDist4 = gEval.IsumMaxDist4[m];
    // The reference times per sweep slot, for the TOF spectrum of the plan.
    const EvalPlan& plan = EvalPlanOf(m);
    const int tof = plan.TofList.count > 0 ? plan.TofList.items[0] : -1;
    if (IsSpectrum(tof) && gEval.SlotTime[m]) {
        b.slotTime = gEval.SlotTime[m];
        b.slotTimeShift = plan.Work[tof].Shift & 0xFFFF;
    }
    // Start words leave their S value only in a table that exists: a replay can bring an S
    // format after the tables were made, or their allocation failed.
    b.sweeps = rules.sweeps;
    if (rules.sField && plan.ScaList.count > 0) b.sTable = gEval.SlotS[m];
    ReadSlots(b);
    bool collects = false;
    for (int k = 0; k < kMaxInputs; ++k) collects = collects || b.slot[k].collect;
    if (collects && b.fast) OpenSweepCollector(b.collector, m, plan);
    // The sweep-counter formats unwrap per spectrum: an input without one takes no words.
    if (b.sweeps) {
        for (int8_t& k : b.slotOf)
            if (k >= 0 && b.slot[k].spectrum < 0) k = kNoSlot;
    }
}

void CloseBlock(BlockState& b)
{
    const int m = b.m;
    StatusData& first = gStatus[m];
    // E0: during a replay, the sweeps of the module are those of the block's highest sweep
    // number (from the range start in range mode) on top of those counted before the run; a
    // block without an evaluated event leaves them, and so does a list file whose counter
    // words gave the sweeps the recording counted.
    const bool recorded = gRun.RecordedCounters[m].load(std::memory_order_relaxed) & RecordedCounter::Sweeps;
    if (b.sweeps && ReplayOn() && !recorded) {
        double x = static_cast<double>(b.highest);
        if (x > 0.0) {
            if (gReplay.rangemode != 0) {
                x -= gReplay.rangestart;
                if (x < 0.0) x = 0.0;
            }
            StatusPut(first.sweeps, gRun.SweepBase[m] + x);
        }
    }
    // E1: the module's starts, kept with its first spectrum.
    StatusAdd(first.starts, b.nstarts);
    SetValue(m, SpectrumValue::starts, StatusGet(first.starts));
    // E2: slot 0, the module's first spectrum, also shows its total and ROI sum.
    StatusAdd(first.totalsum, b.ntot[0]);
    SetValue(m, SpectrumValue::totalsum, StatusGet(first.totalsum));
    StatusAdd(first.roisum, b.nroi[0]);
    SetValue(m, SpectrumValue::roisum, StatusGet(first.roisum));
    AddValue(m, SpectrumValue::inputevents, b.nges[0]);
    StatusAdd(first.fifofull, b.nofl[0]);
    SetValue(m, SpectrumValue::fifofull, StatusGet(first.fifofull));
    // E3: slots 1..7; a spectrum of two slots gets the sums of both.
    for (int k = 1; k < kMaxInputs; ++k) {
        const int s = b.slot[k].spectrum;
        if (s < 0) continue;
        StatusData& status = gStatus[s];
        StatusAdd(status.fifofull, b.nofl[k]);
        StatusAdd(status.totalsum, b.ntot[k]);
        StatusAdd(status.roisum, b.nroi[k]);
        SetValue(s, SpectrumValue::fifofull, StatusGet(status.fifofull));
        AddValue(s, SpectrumValue::inputevents, b.nges[k]);
    }
    CarryOutPresetStop(m);
}

} // namespace frame::detail

namespace {
std::atomic<int> gDecodePath{static_cast<int>(DecodePath::Auto)};
std::atomic<unsigned long long> gBatchedBlocks{0};
std::atomic<unsigned long long> gFastBlocks[static_cast<int>(FastPath::Count)];
std::atomic<unsigned long long> gFastChunks[static_cast<int>(FastPath::Count)];
} // namespace

namespace frame::detail {
void CountBatchedBlock()
{
    gBatchedBlocks.fetch_add(1, std::memory_order_relaxed);
}
void CountFastBlock(FastPath path, uint32_t chunks)
{
    gFastBlocks[static_cast<int>(path)].fetch_add(1, std::memory_order_relaxed);
    if (chunks) gFastChunks[static_cast<int>(path)].fetch_add(chunks, std::memory_order_relaxed);
}
std::atomic<BatchChunkHook> gBatchChunkHook{nullptr};
} // namespace frame::detail

unsigned long long BatchedBlocks()
{
    return gBatchedBlocks.load(std::memory_order_relaxed);
}

unsigned long long FastBlocks(FastPath path)
{
    const int i = static_cast<int>(path);
    return i >= 0 && i < static_cast<int>(FastPath::Count) ? gFastBlocks[i].load(std::memory_order_relaxed) : 0;
}

unsigned long long FastChunks(FastPath path)
{
    const int i = static_cast<int>(path);
    return i >= 0 && i < static_cast<int>(FastPath::Count) ? gFastChunks[i].load(std::memory_order_relaxed) : 0;
}

void SetBatchChunkHook(BatchChunkHook hook)
{
    frame::detail::gBatchChunkHook.store(hook, std::memory_order_relaxed);
}

void SetDecodePath(DecodePath path)
{
    gDecodePath.store(static_cast<int>(path), std::memory_order_relaxed);
}

bool FasterForms()
{
    return gDecodePath.load(std::memory_order_relaxed) != static_cast<int>(DecodePath::Scalar);
}

DecodePath ActiveDecodePath()
{
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    const auto path = static_cast<DecodePath>(gDecodePath.load(std::memory_order_relaxed));
    if (path == DecodePath::Scalar || path == DecodePath::Sse2) return path;
    if (avx2) return DecodePath::Avx2;
    return path == DecodePath::Avx2 ? DecodePath::Sse2 : DecodePath::Scalar;
}

void CarryOutPresetStop(int m)
{
    if (KORV_REPORT_IF(m < 0 || m >= kMaxModules)) return;
    uint32_t due = 1;
    if (gEval.PresetStop[m].compare_exchange_strong(due, 2, std::memory_order_relaxed)) StopModule(m);
}
