// The evaluation of one sweep slot into the derived spectra, the sweep-history spectra, and
// the test of the compiled conditions. Runs on the thread that decodes the module (its
// Buffer Write thread, or the user-interface thread during a replay), on the plan that thread
// pinned for its block and on the module's own row of the scratch values.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "CompiledConditions.h"
#include "Conditions.h"
#include "Evaluation.h"
#include "ModuleRecord.h"
#include "ProiLib.h"
#include "Settings.h"
#include "SpectrumMemory.h"

namespace {

// A right shift by a count taken from a setting: 32 or more gives 0.
inline int64_t Shr(int64_t v, uint32_t n)
{
    if (n == 0) return v;
    return n >= 32 ? 0 : v >> n;
}

struct Slot {
    const EvalPlan& plan;
    int m;
    uint32_t bits;
    int32_t* value;
    uint32_t* evaluated;

    bool Present(uint32_t x) const
    {
        const uint32_t need = plan.InputBit[x];
        return (bits & need) == need;
    }
    // Counts channel c of spectrum s when it lies in the spectrum and in its section.
    bool Count(int s, int64_t c, int32_t shown) const
    {
        if (c < 0 || c >= plan.Work[s].range || static_cast<uint64_t>(c) >= gSections.MappedChannels[s]) return false;
        uint32_t* counts = SpecCounts(s);
        if (!counts) return false;
        ++counts[c];
        evaluated[s] = 1;
        value[s] = shown;
        return true;
    }
    bool Count(int s, int64_t c) const { return Count(s, c, static_cast<int32_t>(c)); }
    // 0 when the spectrum's condition closes the step; otherwise the condition's result (1
    // when it has none).
    uint32_t Condition(const PlanSpectrum& w) const
    {
        if (w.Cond == 0) return 1;
        return TestCondition(plan, m, static_cast<int>(w.Cond) - 1, bits);
    }
};

// The steps of the usual derived spectra are inlined into the walk of the steps: a slot
// evaluates several of them, and a call for each would save and restore the registers.

// SUM and DIF of steps 0 and 4.
[[gnu::always_inline]] inline void SumOrDif(const Slot& slot, int s, const PlanSpectrum& w)
{
    const uint32_t x = w.SourceX;
    const uint32_t y = w.SourceY;
    if (!slot.Present(x) || !slot.Present(y)) return;
    const int64_t vx = slot.value[x];
    const int64_t vy = slot.value[y];
    if (w.Kind == KindSum) {
        slot.Count(s, Shr(vx + vy, w.XShift));
    } else {
        const int64_t d = vx - 1 + int64_t{slot.plan.Work[slot.m].range} - vy;
        if (d >= 0) slot.Count(s, Shr(d, w.XShift));
    }
}

[[gnu::always_inline]] inline void PlainStep(const Slot& slot, int s, bool twoParameterCondition)
{
    const PlanSpectrum& w = slot.plan.Work[s];
    const uint32_t r = slot.Condition(w);
    if (r == 0) return;
    switch (w.Kind) {
    case KindSum:
    case KindDif: SumOrDif(slot, s, w); break;
    case KindCop:
        if ((twoParameterCondition && r == 2) || slot.Present(w.SourceX)) slot.Count(s, Shr(slot.value[w.SourceX], w.XShift));
        break;
    default: break; // POS counts nothing
    }
}

[[gnu::always_inline]] inline void MapStep(const Slot& slot, int s)
{
    const PlanSpectrum& w = slot.plan.Work[s];
    if (slot.Condition(w) == 0) return;
    const uint32_t x = w.SourceX;
    const uint32_t y = w.SourceY;
    if (w.XIsBase ? !slot.Present(x) : !slot.evaluated[x]) return;
    if (w.YIsBase ? !slot.Present(y) : !slot.evaluated[y]) return;
    int64_t yp = int64_t{slot.value[y]} - w.YOffset;
    if (yp < 0) return;
    yp = Shr(yp, w.YShift);
    if (yp >= w.YSize) return;
    int64_t xp = int64_t{slot.value[x]} - w.XOffset;
    if (xp < 0) return;
    xp = Shr(xp, w.XShift);
    if (xp >= w.xdim) return;
    const int64_t c = yp * w.xdim + xp;
    if (c < w.range) slot.Count(s, c, static_cast<int32_t>(yp * 65536 + xp));
}

void DllStep(const Slot& slot, int s, int n)
{
    const PlanSpectrum& w = slot.plan.Work[s];
    if (slot.Condition(w) == 0) return;
    const uint32_t need = slot.plan.InputBit[s];
    if ((slot.bits & need) != need) return;
    const EvalCalcFn eval = n >= 0 && n < kMaxEvalDlls ? slot.plan.Dll[n].Eval : nullptr;
    if (!eval) return;
    const int32_t a = static_cast<int32_t>(Shr(slot.value[w.SourceX], w.XShift));
    const int32_t b = static_cast<int32_t>(Shr(slot.value[w.SourceY], w.YShift));
    const int32_t c = slot.value[w.SourceZ];
    const int32_t r = eval(a, b, c);
    if (r >= 0) slot.Count(s, Shr(r, w.ZShift));
}

void ScaStep(const Slot& slot, int s)
{
    const PlanSpectrum& w = slot.plan.Work[s];
    const ModuleRecord& rec = gModuleRecord[slot.m];
    SlotExtraValues& extra = SlotExtra[slot.m];
    extra.S1 = extra.S & rec.S1Mask;
    extra.S2 = rec.S2Shift >= 32 ? 0 : (extra.S & rec.S2Mask) >> rec.S2Shift;
    const double o1 = gScSetting[slot.m].scoffset[0];
    const double o2 = gScSetting[slot.m].scoffset[1];
    double v;
    switch (w.SourceX) {
    case 0x100: v = (extra.S1 + o1 + w.scaoffset) / w.scadiv; break;
    case 0x101: v = (extra.S2 + o2 + w.scaoffset) / w.scadiv; break;
    case 0x102: v = ((extra.S1 + o1) + (extra.S2 + o2) * w.xdim + w.scaoffset) / w.scadiv; break;
    default: return;
    }
    // Truncated toward zero; a value that no channel can hold counts nothing.
    if (!(v >= 0.0) || v >= 9.0e18) return;
    uint64_t c = static_cast<uint64_t>(v);
    if (const uint32_t shift = w.bitshift & 63) c >>= shift;
    if (slot.Condition(w) == 0) return;
    if (c < w.range) slot.Count(s, static_cast<int64_t>(c));
}

[[gnu::always_inline]] inline void TofStep(const Slot& slot, int s)
{
    const PlanSpectrum& w = slot.plan.Work[s];
    if (slot.Condition(w) == 0) return;
    slot.Count(s, SlotExtra[slot.m].TofTime);
}

// The next spectrum of a step's list, or -1 when the list is done.
int Next(const SpectrumList& list, int& pos)
{
    if (pos >= list.count || pos >= kMaxSpectra) return -1;
    return list.items[pos++];
}

// One step of the evaluation of a slot: spectrum s by the step code.
[[gnu::always_inline]] inline void Step(const Slot& slot, uint32_t code, int s, int dll)
{
    slot.evaluated[s] = 0;
    slot.value[s] = 0;
    switch (code) {
    case 0: PlainStep(slot, s, false); break;
    case 3: MapStep(slot, s); break;
    case 4: PlainStep(slot, s, true); break;
    case 5: DllStep(slot, s, dll); break;
    case 6: ScaStep(slot, s); break;
    case 7: TofStep(slot, s); break;
    default: break;
    }
}

// The walk of the steps: each step code takes the next spectrum of its list (a DLL step the
// next library slot); a step whose list gives no spectrum is passed over. `f`(code, s, dll)
// for every step that has one.
template <typename F>
void WalkSteps(const EvalPlan& plan, F f)
{
    int plain = 0, map = 0, condMap = 0, dll = 0, sca = 0, tof = 0;
    const int steps = std::clamp(plan.StepCount, 0, kMaxSpectra);
    for (int i = 0; i < steps; ++i) {
        int s = -1;
        const uint32_t code = plan.StepCodes[i];
        switch (code) {
        case 0: s = Next(plan.PlainList, plain); break;
        case 3: s = Next(plan.MapList, map); break;
        case 4: s = Next(plan.CondMapList, condMap); break;
        case 5: s = dll < plan.DllCount && dll < kMaxEvalDlls ? plan.DllList[dll] : -1; break;
        case 6: s = Next(plan.ScaList, sca); break;
        case 7: s = Next(plan.TofList, tof); break;
        default: break;
        }
        if (!IsSpectrum(s)) continue;
        f(code, s, code == 5 ? dll++ : 0);
    }
}

} // namespace

void EvaluateEvent(uint32_t bits, int m)
{
    if (m < 0 || m >= kMaxModules) return;
    const EvalPlan& plan = EvalPlanOf(m);
    if (plan.CompiledCount) ResetCondResults(plan, m);
    const Slot slot{plan, m, bits, EvalValue[m], Evaluated[m]};
    WalkSteps(plan, [&](uint32_t code, int s, int dll) { Step(slot, code, s, dll); });
}

void TakeEvalSteps(const EvalPlan& plan, EvalSteps& steps)
{
    steps.count = 0;
    WalkSteps(plan, [&](uint32_t code, int s, int dll) {
        steps.step[steps.count++] = {static_cast<uint8_t>(code), static_cast<uint8_t>(dll), static_cast<int16_t>(s)};
    });
}

void EvaluateSteps(const EvalPlan& plan, const EvalSteps& steps, uint32_t bits, int m)
{
    if (m < 0 || m >= kMaxModules) return;
    if (plan.CompiledCount) ResetCondResults(plan, m);
    const Slot slot{plan, m, bits, EvalValue[m], Evaluated[m]};
    for (int i = 0; i < steps.count; ++i) Step(slot, steps.step[i].code, steps.step[i].spectrum, steps.step[i].dll);
}

void AddSwValue(uint32_t bit, uint32_t value)
{
    if (bit == 0) return;
    const int m = __builtin_ctz(bit) % ModuleCount();
    const EvalPlan& plan = EvalPlanOf(m);
    const int count = std::clamp(plan.SwList.count, 0, kMaxSpectra);
    for (int i = 0; i < count; ++i) {
        const int s = plan.SwList.items[i];
        if (!IsSpectrum(s)) continue;
        const PlanSpectrum& w = plan.Work[s];
        const uint32_t need = plan.InputBit[w.SourceX & (kMaxSpectra - 1)];
        if ((bit & need) != need) continue;
        if (w.active & 0x20) value &= 0xFFFF;
        std::atomic_ref<uint32_t> next(gSetting[s].PlanSourceY);
        uint32_t ch = next.load(std::memory_order_relaxed);
        if (ch >= w.range) {
            if (!(w.active & 0x10) || w.range == 0) continue;
            ch = 0;
        }
        uint32_t* counts = SpecCounts(s);
        if (counts && ch < gSections.MappedChannels[s]) counts[ch] = value;
        next.store(ch + 1, std::memory_order_relaxed);
    }
}

void ResetCondResults(const EvalPlan& plan, int m)
{
    const int n = std::clamp(plan.CompiledCount, 0, kMaxCompiledConds);
    std::fill(CondEvaluated[m], CondEvaluated[m] + n, 0u);
}

uint32_t TestCondition(const EvalPlan& plan, int m, int k, uint32_t bits)
{
    if (k < 0 || k >= plan.CompiledCount) return 0;
    if (CondEvaluated[m][k]) return CondResult[m][k];
    const CompiledCond& e = plan.Cond[k];
    const bool there = (e.Flags & CondOr) ? (bits & e.NeedBits) != 0 : (bits & e.NeedBits) == e.NeedBits;
    if (!there) {
        const uint32_t r = (e.Flags & (CondNotInRoi | CondNot)) ? 2 : 0;
        CondEvaluated[m][k] = 1;
        CondResult[m][k] = r;
        return r;
    }
    return EvalCondTree(plan, m, k, e.Flags, bits);
}

uint32_t EvalCondTree(const EvalPlan& plan, int m, int k, uint32_t flags, uint32_t bits)
{
    if (k < 0 || k >= plan.CompiledCount) return 0;
    if (CondEvaluated[m][k]) return CondResult[m][k];
    if (flags & 0xF) return TestCondLeaf(plan, m, flags, k, bits);
    const CompiledCond& e = plan.Cond[k];
    // Operands were compiled before the combination, so the walk always goes down.
    const auto operand = [&](int j) -> uint32_t {
        if (j < 0 || j >= k) return 0;
        if (CondEvaluated[m][j]) return CondResult[m][j];
        const uint32_t r = EvalCondTree(plan, m, j, plan.Cond[j].Flags, bits);
        CondEvaluated[m][j] = 1;
        CondResult[m][j] = r;
        return r;
    };
    uint32_t r = operand(static_cast<int>(e.Ref & 0xFFFF));
    const bool decided = (r == 0 && (flags & CondAnd)) || (r != 0 && (flags & CondOr));
    if (!decided) r = operand(static_cast<int>(e.Ref >> 16));
    if (flags & CondNot) r = r == 0 ? 1 : 0;
    CondEvaluated[m][k] = 1;
    CondResult[m][k] = r;
    return r;
}

uint32_t TestCondLeaf(const EvalPlan& plan, int m, uint32_t flags, int k, uint32_t bits)
{
    const CompiledCond& e = plan.Cond[k];
    uint32_t r = 0;
    if (bits & e.NeedBits) {
        const int32_t v = EvalValue[m][e.Ref & (kMaxSpectra - 1)];
        bool inside;
        if ((flags & CondRect) && (flags & CondRect2D)) {
            const int32_t x = v & 0xFFFF;
            const int32_t y = static_cast<int32_t>(static_cast<uint32_t>(v) >> 16);
            inside = e.Low <= x && x <= e.High && e.YLow <= y && y <= e.YHigh;
        } else if (flags & CondRect) {
            inside = e.Low <= v && v < e.High;
        } else if (flags & CondProi) {
            inside = gProi.PointInProi && e.RoiEntry &&
                     gProi.PointInProi(e.RoiEntry, v & 0xFFFF, static_cast<int32_t>(static_cast<uint32_t>(v) >> 16)) != 0;
        } else {
            inside = true;
        }
        r = inside ? 1 : 0;
        if (flags & CondNotInRoi) r ^= 1;
    }
    CondEvaluated[m][k] = 1;
    CondResult[m][k] = r;
    return r;
}
