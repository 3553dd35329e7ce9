// Multi-input sweep matching. Derived spectra that combine inputs of one module need, per
// sweep, the channel of each input taking part; the events arrive input by input, so the first
// event of each input in each sweep is collected in a slot of the module (sweep number modulo
// 65536) until every input taking part has moved past that sweep. The completed slot goes to
// the evaluation; a slot that stays incomplete goes once it is more than 10 sweeps behind.
//
// A slot's tag holds the epoch of its sweep (bits 16..31 of the sweep number) in its high half
// and the bits of the spectra that entered it or moved past it in its low half; hence only
// spectra 0..15 can take part.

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

// A slot in use for another epoch is stale: it is emptied.
bool ClearIfStale(const SlotTables& t, int j, uint32_t epoch)
{
    if (t.tag[j] != 0 && (t.tag[j] & kEpochMask) != epoch) {
        t.tag[j] = 0;
        t.inputs[j] = 0;
        return true;
    }
    return false;
}

// Spectrum `bit` has moved past slot j (an empty slot takes the epoch with the bit).
void MarkPassed(const SlotTables& t, int j, uint32_t epoch, uint32_t bit)
{
    t.tag[j] = (t.tag[j] == 0 ? epoch : t.tag[j]) | bit;
}

bool Complete(const SlotTables& t, int j, uint32_t slotMask)
{
    return (t.tag[j] & kBitsMask) == slotMask;
}

bool PartlySeen(const SlotTables& t, int j, uint32_t slotMask)
{
    return (t.tag[j] & kBitsMask & slotMask) != 0;
}

} // namespace

void CollectSweepEvent(uint16_t channel, int s, int n)
{
    // The plan gives spectra from 16 on no slot bit; a call for one would mix its bit into the
    // epoch.
    if (KORV_REPORT_IF(s < 0 || s >= kSlotSpectra)) return;
    CollectSweepEventAt(channel, s, n, s % ModuleCount(), gEval.Sweep[s].load(std::memory_order_relaxed));
}

void CollectSweepEventAt(uint16_t channel, int s, int n, int m, uint64_t sweep)
{
    if (KORV_REPORT_IF(s < 0 || s >= kSlotSpectra || m < 0 || m >= kMaxModules)) return;
    if (n < 0 || n >= kSlotCount || n == gEval.LastSlot[m]) return; // handed on already
    const SlotTables t{gEval.SlotTag[m], gEval.SlotInputs[m]};
    uint32_t* first = gEval.SlotFirst[s];
    const uint32_t bit = gEval.SlotBit[s] & kBitsMask;
    if (!t.tag || !t.inputs || !first || !bit) return;

    const uint32_t epoch = static_cast<uint32_t>(sweep) & kEpochMask;
    ClearIfStale(t, n, epoch);
    if ((t.tag[n] & bit) || channel < gEval.SlotMinChannel[s]) return;

    if (t.tag[n] == 0) t.tag[n] = epoch;
    t.tag[n] |= bit;
    t.inputs[n] |= bit;
    first[n] = channel;

    const uint32_t slotMask = EvalPlanOf(m).SlotMask[m];
    if (gEval.LastSlot[m] == kLastSlotNumber && n == 0) gEval.LastSlot[m] = -1;
    const int last = gEval.LastSlot[m];
    if (last <= n) {
        for (int j = last + 1; j <= n; ++j) {
            if (ClearIfStale(t, j, epoch)) gEval.LastSlot[m] = j;
            MarkPassed(t, j, epoch, bit);
            if (Complete(t, j, slotMask))
                FlushSweepSlot(j, m);
            else if (j < n - kMaxAge && PartlySeen(t, j, slotMask))
                FlushSweepSlot(j, m);
        }
        return;
    }
    // The slot numbers have wrapped: finish the end of the last pass, then the start of this one.
    if (last <= kSlotCount - kWrapWindow || n >= kWrapNewest) return;
    for (int j = last + 1; j <= kLastSlotNumber; ++j) {
        MarkPassed(t, j, epoch, bit);
        if (Complete(t, j, slotMask))
            FlushSweepSlot(j, m);
        else if (j < n + kSlotCount - kMaxAge && PartlySeen(t, j, slotMask))
            FlushSweepSlot(j, m);
    }
    for (int j = 0; j < n; ++j) {
        if (ClearIfStale(t, j, epoch)) gEval.LastSlot[m] = j;
        MarkPassed(t, j, epoch, bit);
        if (Complete(t, j, slotMask)) FlushSweepSlot(j, m);
    }
}

void FlushSweepSlot(int n, int m)
{
    if (KORV_REPORT_IF(n < 0 || n >= kSlotCount || m < 0 || m >= kMaxModules)) return;
    uint32_t* inputs = gEval.SlotInputs[m];
    uint32_t* tag = gEval.SlotTag[m];
    if (!inputs || !tag) return;
    const uint32_t present = inputs[n];
    if (present) {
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
    }
    inputs[n] = 0;
    tag[n] = 0;
    gEval.LastSlot[m] = n;
}
