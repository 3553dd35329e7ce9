// Compilation of the conditions on ROIs for the evaluation plan. The table's conditions come
// from settings files, dialogs and clients, so every reference is checked before it is
// followed: a combination that names itself (directly or through others), an operand outside
// the table or a free slot, a ROI number outside the spectrum's list or a spectrum outside the
// 64 fails the compilation, and the spectrum that asked for it is left out of the plan.
#include "CompiledConditions.h"

#include <algorithm>

#include "Conditions.h"
#include "Evaluation.h"
#include "ProiLib.h"
#include "RoiAccess.h"

using namespace roi;

namespace {

constexpr int32_t kNotCompiled = -1;
constexpr int32_t kCompiling = -2; // on the way down a combination: a second entry is a cycle
constexpr uint32_t kLeafBits = 0xF;
constexpr uint32_t kCombinationBits = 0xF0;

int TableCount()
{
    return std::clamp(ConditionCount, 0, kMaxConditions);
}

int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Compiles operand c of a combination when it is not compiled yet; its entry index, or -1.
int Operand(EvalPlan& plan, uint32_t c, uint32_t* twoParameter)
{
    if (c >= static_cast<uint32_t>(TableCount())) return -1;
    ConditionDef& d = ConditionTable[c];
    if (d.compiled == kNotCompiled && CompileCondition(plan, static_cast<int>(c), twoParameter) != 0) return -1;
    if (d.compiled < 0 || d.compiled >= plan.CompiledCount) return -1;
    return d.compiled;
}

} // namespace

void ResetCompiledConditions()
{
    for (ConditionDef& d : ConditionTable) d.compiled = kNotCompiled;
}

int AttachCondition(EvalPlan& plan, int s)
{
    SettingData& spec = gSetting[s];
    // A scaler spectrum without further flags, defined before s, takes over the bits of s.
    for (int t = BaseCount(); t < s; ++t)
        if ((gSetting[t].active & 0xFF) == KindSca) plan.InputBit[t] |= plan.InputBit[s];
    const uint32_t number = spec.active >> ActiveBits::CondShift;
    if (number == 0) {
        spec.PlanCond = 0;
        return 0;
    }
    uint32_t twoParameter = 0;
    if (CompileCondition(plan, static_cast<int>(number - 1), &twoParameter) == 0) {
        plan.InputBit[s] |= plan.Cond[plan.CompiledCount - 1].NeedBits;
        spec.PlanCond = static_cast<uint32_t>(plan.CompiledCount);
        return twoParameter ? 1 : 0;
    }
    spec.PlanCond = 0;
    return kUntestable;
}

int CompileCondition(EvalPlan& plan, int c, uint32_t* twoParameter)
{
    if (c < 0 || c >= TableCount()) return 1;
    ConditionDef& d = ConditionTable[c];
    if (d.flags == 0 || d.compiled == kCompiling) return 1;
    const int32_t before = d.compiled;
    d.compiled = kCompiling;
    int result = 1;
    if (d.flags & kLeafBits) {
        const int k = plan.CompiledCount;
        if (CompileCondLeaf(plan, k, c) == 0) {
            if (plan.Cond[k].Flags & (CondProi | CondRect2D)) *twoParameter = 1;
            result = 0;
        }
    } else if (d.flags & kCombinationBits) {
        const int left = Operand(plan, d.ref & 0xFFFF, twoParameter);
        const int right = left < 0 ? -1 : Operand(plan, d.ref >> 16, twoParameter);
        if (right >= 0 && plan.CompiledCount < kMaxCompiledConds) {
            CompiledCond& e = plan.Cond[plan.CompiledCount];
            e = CompiledCond{};
            e.NeedBits = plan.Cond[left].NeedBits | plan.Cond[right].NeedBits;
            e.Ref = static_cast<uint32_t>(left) | static_cast<uint32_t>(right) << 16;
            e.Flags = d.flags;
            result = 0;
        }
    }
    if (result != 0) {
        d.compiled = before;
        return 1;
    }
    d.compiled = plan.CompiledCount++;
    return 0;
}

int CompileCondLeaf(EvalPlan& plan, int k, int c)
{
    if (k < 0 || k >= kMaxCompiledConds || c < 0 || c >= kMaxConditions) return 1;
    const ConditionDef& d = ConditionTable[c];
    const uint32_t s = d.ref & 0xFFFF;
    const uint32_t r = d.ref >> 16;
    if (s >= static_cast<uint32_t>(kMaxSpectra)) return 1;
    CompiledCond& e = plan.Cond[k];
    e = CompiledCond{};
    e.Ref = d.ref;
    e.NeedBits = plan.InputBit[s];
    e.Flags = d.flags;
    const int spectrum = static_cast<int>(s);
    if (d.flags & CondRect) {
        const RoiPairs* pairs = SpecRois(spectrum);
        if (!pairs || r < 1 || r > static_cast<uint32_t>(RoiCount(spectrum))) return 1;
        const RoiPair pair = pairs->pair[r - 1];
        if (!IsTwoParameter(spectrum)) {
            e.Flags &= ~static_cast<uint32_t>(CondRect2D);
            e.Low = Clamp32(pair.first);
            e.High = Clamp32(pair.end);
            return 0;
        }
        // The box's upper corner from the last channel of the ROI: its end channel lies in the
        // next row when the ROI ends at the end of a row.
        const ChannelXY first = ChannelToXY(spectrum, pair.first);
        e.Low = Clamp32(first.x);
        e.YLow = Clamp32(first.y);
        if (pair.end > 0) {
            const ChannelXY last = ChannelToXY(spectrum, pair.end - 1);
            e.High = Clamp32(last.x + 1);
            e.YHigh = Clamp32(last.y);
        } else {
            e.High = 0;
            e.YHigh = 0;
        }
        e.Flags |= CondRect2D;
        return 0;
    }
    if (d.flags & CondProi) {
        if (!gProi.FindEntry || !gProi.GetRoi || !gProi.PointInProi) return 1;
        const int slot = gProi.FindEntry(static_cast<int>(r));
        if (slot < 0) return 1;
        ShapedRoiInfo info{};
        if (gProi.GetRoi(slot, &info) == 0 || !info.entry) return 1;
        e.RoiEntry = info.entry;
        return 0;
    }
    // Neither a rectangular nor a shaped ROI: nothing that could be tested.
    return 1;
}
