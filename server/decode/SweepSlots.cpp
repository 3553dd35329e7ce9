// Multi-input sweep matching. Derived spectra that combine inputs of one module need, per
// sweep, the channel of each input taking part; the events arrive input by input, so the first
// event of each input in each sweep is collected in a slot of the module (sweep number modulo
// 65536) until every input taking part has moved past that sweep. The completed slot goes to
// the evaluation; a slot that stays incomplete goes once it is more than 10 sweeps behind.
//
// A slot's tag holds the epoch of its sweep (bits 16..31 of the sweep number) in its high half
// and the bits of the spectra that entered it or moved past it in its low half; hence only
// spectra 0..15 can take part.

#include <algorithm>

#include "Decode.h"
#include "DecodeHelpers.h"
#include "EvalPlan.h"
#include "Evaluation.h"
#include "ReportIf.h"

namespace {

constexpr uint32_t kEpochMask = 0xFFFF0000u;
constexpr uint32_t kBitsMask = 0x0000FFFFu;
constexpr int kLastSlotNumber = kSlotCount - 1;
constexpr int kMaxAge = 10;         // sweeps a partly seen slot may lag behind the newest
constexpr int kWrapWindow = 13;     // the slot numbers have just wrapped: the last one handed
constexpr int kWrapNewest = 11;     // on is among the last 12 and the new one below 11

struct SlotTables {
    uint32_t* tag;
    uint32_t* inputs;
};

// A slot in use for another epoch is stale: it is emptied. (Both tests are made at once: a
// slot is mostly in use, for its own epoch.)
bool ClearIfStale(const SlotTables& t, int j, uint32_t epoch)
{
    const uint32_t tag = t.tag[j];
    if ((tag != 0) & ((tag & kEpochMask) != epoch)) {
        t.tag[j] = 0;
        t.inputs[j] = 0;
        return true;
    }
    return false;
}

// Spectrum `bit` has moved past slot j (an empty slot takes the epoch with the bit).
void MarkPassed(const SlotTables& t, int j, uint32_t epoch, uint32_t bit)
{
    const uint32_t tag = t.tag[j];
    t.tag[j] = (tag | (tag == 0 ? epoch : 0)) | bit;
}

bool Complete(const SlotTables& t, int j, uint32_t slotMask)
{
    return (t.tag[j] & kBitsMask) == slotMask;
}

bool PartlySeen(const SlotTables& t, int j, uint32_t slotMask)
{
    return (t.tag[j] & kBitsMask & slotMask) != 0;
}

// One event of spectrum s entered in slot n and the slots it moves past walked: `flush`(j)
// hands slot j on. `first` is the spectrum's table of first channels, `bit` its slot bit.
template <typename Flush>
void Collect(const SlotTables& t, int m, uint16_t channel, int n, uint32_t* first, uint32_t bit, uint32_t minChannel,
             uint32_t slotMask, uint64_t sweep, Flush flush)
{
    const uint32_t epoch = static_cast<uint32_t>(sweep) & kEpochMask;
    ClearIfStale(t, n, epoch);
    if ((t.tag[n] & bit) || channel < minChannel) return;

    if (t.tag[n] == 0) t.tag[n] = epoch;
    t.tag[n] |= bit;
    t.inputs[n] |= bit;
    first[n] = channel;

    if (gEval.LastSlot[m] == kLastSlotNumber && n == 0) gEval.LastSlot[m] = -1;
    const int last = gEval.LastSlot[m];
    if (last <= n) {
        for (int j = last + 1; j <= n; ++j) {
            if (ClearIfStale(t, j, epoch)) gEval.LastSlot[m] = j;
            MarkPassed(t, j, epoch, bit);
            if (Complete(t, j, slotMask))
                flush(j);
            else if (j < n - kMaxAge && PartlySeen(t, j, slotMask))
                flush(j);
        }
        return;
    }
    // The slot numbers have wrapped: finish the end of the last pass, then the start of this one.
    if (last <= kSlotCount - kWrapWindow || n >= kWrapNewest) return;
    for (int j = last + 1; j <= kLastSlotNumber; ++j) {
        MarkPassed(t, j, epoch, bit);
        if (Complete(t, j, slotMask))
            flush(j);
        else if (j < n + kSlotCount - kMaxAge && PartlySeen(t, j, slotMask))
            flush(j);
    }
    for (int j = 0; j < n; ++j) {
        if (ClearIfStale(t, j, epoch)) gEval.LastSlot[m] = j;
        MarkPassed(t, j, epoch, bit);
        if (Complete(t, j, slotMask)) flush(j);
    }
}

// Slot n handed on: `evaluate`(present) when an event entered it, then emptied.
template <typename Evaluate>
void HandOn(const SlotTables& t, int m, int n, Evaluate evaluate)
{
    if (const uint32_t present = t.inputs[n]) evaluate(present);
    t.inputs[n] = 0;
    t.tag[n] = 0;
    gEval.LastSlot[m] = n;
}

} // namespace

void CollectSweepEvent(uint16_t channel, int s, int n)
{
    if (s >= 0 && s < kSlotSpectra) CollectSweepEventAt(channel, s, n, gEval.Sweep[s].load(std::memory_order_relaxed));
    else CollectSweepEventAt(channel, s, n, 0);
}

void CollectSweepEventAt(uint16_t channel, int s, int n, uint64_t sweep)
{
    // The plan gives spectra from 16 on no slot bit; a call for one would mix its bit into the
    // epoch.
    if (KORV_REPORT_IF(s < 0 || s >= kSlotSpectra)) return;
    const int m = s % ModuleCount();
    if (n < 0 || n >= kSlotCount || n == gEval.LastSlot[m]) return; // handed on already
    const SlotTables t{gEval.SlotTag[m], gEval.SlotInputs[m]};
    uint32_t* first = gEval.SlotFirst[s];
    const uint32_t bit = gEval.SlotBit[s] & kBitsMask;
    if (!t.tag || !t.inputs || !first || !bit) return;
    Collect(t, m, channel, n, first, bit, gEval.SlotMinChannel[s], EvalPlanOf(m).SlotMask[m], sweep,
            [m](int j) { FlushSweepSlot(j, m); });
}

void FlushSweepSlot(int n, int m)
{
    if (KORV_REPORT_IF(n < 0 || n >= kSlotCount || m < 0 || m >= kMaxModules)) return;
    const SlotTables t{gEval.SlotTag[m], gEval.SlotInputs[m]};
    if (!t.inputs || !t.tag) return;
    HandOn(t, m, n, [&](uint32_t present) {
        const EvalPlan& plan = EvalPlanOf(m);
        int32_t* value = EvalValue[m];
        int nbase = gDef.nbase;
        if (nbase < 0) nbase = 0;
        if (nbase > kInputSpectra) nbase = kInputSpectra;
        for (int k = 0; k < nbase; ++k) {
            const uint32_t bit = k < kSlotSpectra ? gEval.SlotBit[k] & kBitsMask : 0;
            const uint32_t* first = gEval.SlotFirst[k];
            value[k] = bit && (present & bit) && first ? static_cast<int32_t>(first[n]) : 0;
        }
        // The counter stamps and the reference times exist only where their tables were
        // allocated for this module.
        if (plan.ScaList.count && (gModuleRecord[m].time_patch & 0x20) && gEval.SlotS[m])
            SlotExtra[m].S = gEval.SlotS[m][n];
        if (plan.TofList.count && gEval.SlotTime[m]) SlotExtra[m].TofTime = gEval.SlotTime[m][n];
        EvaluateEvent(present, m);
    });
}

// --- The faster form, on the values of the block ------------------------------------------

void OpenSweepCollector(SweepCollector& c, int m, const EvalPlan& plan)
{
    c.on = false;
    if (m < 0 || m >= kMaxModules) return;
    c.m = m;
    c.plan = &plan;
    c.tag = gEval.SlotTag[m];
    c.inputs = gEval.SlotInputs[m];
    c.slotMask = plan.SlotMask[m];
    const int modules = ModuleCount();
    for (int s = 0; s < kSlotSpectra; ++s) {
        c.first[s] = gEval.SlotFirst[s];
        c.bit[s] = gEval.SlotBit[s] & kBitsMask;
        c.minChannel[s] = gEval.SlotMinChannel[s];
        c.ready[s] = s % modules == m && c.tag && c.inputs && c.first[s] && c.bit[s];
    }
    c.nbase = std::clamp(gDef.nbase, 0, kInputSpectra);
    c.parts = 0;
    for (int k = 0; k < c.nbase && k < kSlotSpectra; ++k)
        if (c.bit[k] && c.first[k]) c.part[c.parts++] = static_cast<int8_t>(k);
    c.sTable = plan.ScaList.count && (gModuleRecord[m].time_patch & 0x20) ? gEval.SlotS[m] : nullptr;
    c.tofTable = plan.TofList.count ? gEval.SlotTime[m] : nullptr;
    TakeEvalSteps(plan, c.steps);
    c.on = true;
}

void CollectSweep(const SweepCollector& c, uint16_t channel, int s, int n, uint64_t sweep)
{
    // A spectrum of another module's slots (or beyond the slot bits): as CollectSweepEvent.
    if (s < 0 || s >= kSlotSpectra || !c.ready[s]) return CollectSweepEventAt(channel, s, n, sweep);
    const int m = c.m;
    if (n < 0 || n >= kSlotCount || n == gEval.LastSlot[m]) return; // handed on already
    const SlotTables t{c.tag, c.inputs};
    Collect(t, m, channel, n, c.first[s], c.bit[s], c.minChannel[s], c.slotMask, sweep, [&](int j) {
        HandOn(t, m, j, [&](uint32_t present) {
            int32_t* value = EvalValue[m];
            std::fill(value, value + c.nbase, 0);
            // The channel where the spectrum entered the slot, else 0, chosen without a branch.
            for (int i = 0; i < c.parts; ++i) {
                const int k = c.part[i];
                value[k] = static_cast<int32_t>(c.first[k][j] & (0u - static_cast<uint32_t>((present & c.bit[k]) != 0)));
            }
            if (c.sTable) SlotExtra[m].S = c.sTable[j];
            if (c.tofTable) SlotExtra[m].TofTime = c.tofTable[j];
            EvaluateSteps(*c.plan, c.steps, present, m);
        });
    });
}
