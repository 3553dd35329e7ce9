// The large tables of the evaluation state (stop buffers, reference ring, pair rings, sweep
// slots): allocated by the first preparation that needs them, cleared and reused by later
// ones, and freed when a preparation finds them no longer needed. Tables that a decoding module
// may use are never freed or replaced under it.
//
// The memory of each table is owned here; gEval holds plain pointers for the decoders. A test's
// reset of gEval drops the pointers while the owners keep the memory, and the next allocation
// of that table releases it.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "EvalPlan.h"
#include "EvalState.h"
#include "EvalTables.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "ModuleRecord.h"
#include "RoiAccess.h"
#include "RunControl.h"
#include "Settings.h"

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using TableOwner = std::unique_ptr<void, FreeDeleter>;

// The owner of every table, laid out as the pointers in gEval.
struct Owners {
    TableOwner StopBuffer[kMaxModules][kMaxInputs];
    TableOwner RefRing[kMaxModules];
    TableOwner RefPairSum[kMaxModules];
    TableOwner RefPairState[kMaxModules];
    TableOwner SlotInputs[kMaxModules];
    TableOwner SlotTag[kMaxModules];
    TableOwner SlotFirst[kInputSpectra];
    TableOwner SlotS[kMaxModules];
    TableOwner SlotTime[kMaxModules];
};
Owners gOwners;

void* StandardAllocate(size_t bytes) { return std::malloc(bytes); }

constexpr uint32_t kTimeCodeBit = 0x20; // time_patch bit 5: the format carries an S field

} // namespace

EvalTableMemory gEvalTableMemory = StandardEvalTableMemory();

EvalTableMemory StandardEvalTableMemory() { return {StandardAllocate}; }

struct EvalTableScope::Journal {
    std::vector<std::function<void()>> undo;
    Journal* outer;
};

namespace {

EvalTableScope::Journal* gJournal = nullptr;

// Frees a table (when present) and marks it absent.
template <class T>
void Release(T*& field, TableOwner& owner)
{
    // The pointer may have been dropped by a reset of gEval; the owner's memory is then no
    // table's any more and goes as well.
    owner.reset();
    field = nullptr;
}

// A table of kSlotCount entries: allocated (cleared) when absent, else cleared when `clear`.
// False when the memory is not there; the table is then absent.
template <class T>
bool Acquire(T*& field, TableOwner& owner, bool clear = true)
{
    constexpr size_t bytes = sizeof(T) * kSlotCount;
    if (field) {
        if (clear) std::memset(field, 0, bytes);
        return true;
    }
    void* memory = gEvalTableMemory.Allocate(bytes);
    if (!memory) return false;
    std::memset(memory, 0, bytes);
    owner.reset(memory);
    field = static_cast<T*>(memory);
    if (gJournal) gJournal->undo.push_back([&field, &owner] { Release(field, owner); });
    return true;
}

} // namespace

EvalTableScope::EvalTableScope() : journal_(new Journal{{}, gJournal})
{
    gJournal = journal_;
}

EvalTableScope::~EvalTableScope()
{
    gJournal = journal_->outer;
    if (!committed_) {
        for (auto it = journal_->undo.rbegin(); it != journal_->undo.rend(); ++it) (*it)();
    } else if (gJournal) {
        for (auto& undo : journal_->undo) gJournal->undo.push_back(std::move(undo));
    }
    delete journal_;
}

bool ModuleDecodes(int m)
{
    if (m < 0 || m >= kMaxModules) return false;
    if (ReadoutThreadsExist(m)) return true;
    // Beyond the configured modules, spectrum m is an input of another module.
    if (m >= ModuleCount()) return false;
    return (std::atomic_ref<uint32_t>(gStatus[m].state).load(std::memory_order_relaxed) & StatusState::Running) != 0;
}

int AllocEvalBuffers()
{
    EvalTableScope scope;
    const EvalPlan& plan = CurrentEvalPlan();
    const int modules = ModuleCount();
    const int nbase = std::min(roi::BaseCount(), kInputSpectra);
    gEval.SlotCount = kSlotCount;
    // The first channels of the base spectra that a slot of their module must hold; the
    // entries of every other spectrum are freed.
    for (int s = 0; s < kInputSpectra; ++s) {
        const int m = s % modules;
        if (ModuleDecodes(m)) continue;
        const bool wanted = s < nbase && s < kSlotSpectra && (plan.SlotMask[m] & (1u << s));
        if (!wanted) Release(gEval.SlotFirst[s], gOwners.SlotFirst[s]);
        else if (!Acquire(gEval.SlotFirst[s], gOwners.SlotFirst[s])) return 1;
    }
    for (int m = 0; m < modules; ++m) {
        if (ModuleDecodes(m)) continue;
        if (!Acquire(gEval.SlotInputs[m], gOwners.SlotInputs[m]) || !Acquire(gEval.SlotTag[m], gOwners.SlotTag[m]))
            return 1;
        gEval.LastSlot[m] = 0;
        // The counter stamps and the reference times are cleared only when they are made.
        if (plan.ScaList.count > 0 && (gModuleRecord[m].time_patch & kTimeCodeBit) &&
            !Acquire(gEval.SlotS[m], gOwners.SlotS[m], false))
            return 1;
        if (plan.TofList.count > 0 && (gTav[m].sweepmode & SweepMode::TimeDiff) &&
            !Acquire(gEval.SlotTime[m], gOwners.SlotTime[m], false))
            return 1;
    }
    scope.Commit();
    return 0;
}

void FreeEvalBuffers()
{
    ResetEvalPlan();
    for (int s = 0; s < kInputSpectra; ++s) {
        if (ModuleDecodes(s % ModuleCount())) continue;
        gEval.SlotBit[s] = 0;
        gEval.SwBit[s] = 0;
        Release(gEval.SlotFirst[s], gOwners.SlotFirst[s]);
    }
    for (int m = 0; m < kMaxModules; ++m) {
        if (ModuleDecodes(m)) continue;
        Release(gEval.SlotInputs[m], gOwners.SlotInputs[m]);
        Release(gEval.SlotTag[m], gOwners.SlotTag[m]);
        Release(gEval.SlotS[m], gOwners.SlotS[m]);
        Release(gEval.SlotTime[m], gOwners.SlotTime[m]);
    }
}

int AllocStopBuffers(int module)
{
    if (module < 0 || module >= kMaxModules) return 0;
    const int m = module;
    if (gEval.EventWidth[m] != 4 && gEval.EventWidth[m] != 8) return 0;
    EvalTableScope scope;
    if (!Acquire(gEval.RefRing[m], gOwners.RefRing[m])) return 1;
    if (gEval.IsumPairs[m] && (!Acquire(gEval.RefPairSum[m], gOwners.RefPairSum[m]) ||
                               !Acquire(gEval.RefPairState[m], gOwners.RefPairState[m])))
        return 1;
    gEval.RefRingIndex[m] = 0;
    // Buffers of inputs that are off keep what they hold.
    for (int i = 0; i < kMaxInputs; ++i) {
        if (!(gRun.InputMask[m] & (1u << i))) continue;
        if (!Acquire(gEval.StopBuffer[m][i], gOwners.StopBuffer[m][i])) return 1;
        gEval.StopCount[m][i] = 0;
    }
    scope.Commit();
    return 0;
}

void FreeStopBuffers(int module)
{
    if (module < 0 || module >= kMaxModules) return;
    const int m = module;
    Release(gEval.RefRing[m], gOwners.RefRing[m]);
    Release(gEval.RefPairSum[m], gOwners.RefPairSum[m]);
    Release(gEval.RefPairState[m], gOwners.RefPairState[m]);
    for (int i = 0; i < kMaxInputs; ++i) Release(gEval.StopBuffer[m][i], gOwners.StopBuffer[m][i]);
}
