// Publication of the evaluation plan: one atomic pointer to the plan in force, one pin per
// module for the plan its decoding thread uses, and the replaced plans kept until no pin
// holds them. The pin is taken with a sequentially consistent store and the plan in force is
// read again after it, so a plan that the user-interface thread finds unpinned after it was
// replaced can no longer be taken by a decoding thread.
#include "EvalPlan.h"

#include <algorithm>
#include <vector>

int32_t EvalValue[kMaxModules][kMaxSpectra];
uint32_t Evaluated[kMaxModules][kMaxSpectra];
uint32_t CondEvaluated[kMaxModules][kMaxCompiledConds];
uint32_t CondResult[kMaxModules][kMaxCompiledConds];
SlotExtraValues SlotExtra[kMaxModules];

namespace {

// The plan before the first build: empty, never released.
EvalPlan gInitialPlan{};
std::atomic<EvalPlan*> gPlanInForce{&gInitialPlan};
std::atomic<const EvalPlan*> gPinned[kMaxModules];
// Replaced plans not released yet; user-interface thread only.
std::vector<EvalPlan*>& Replaced()
{
    static std::vector<EvalPlan*> replaced;
    return replaced;
}

bool Pinned(const EvalPlan* plan)
{
    for (const auto& pin : gPinned)
        if (pin.load(std::memory_order_seq_cst) == plan) return true;
    return false;
}

} // namespace

const EvalPlan& CurrentEvalPlan()
{
    return *gPlanInForce.load(std::memory_order_acquire);
}

const EvalPlan& EvalPlanOf(int m)
{
    if (m >= 0 && m < kMaxModules) {
        if (const EvalPlan* pinned = gPinned[m].load(std::memory_order_relaxed)) return *pinned;
    }
    return CurrentEvalPlan();
}

void PublishEvalPlan(EvalPlan* plan)
{
    if (!plan) return;
    EvalPlan* old = gPlanInForce.exchange(plan, std::memory_order_seq_cst);
    if (old != &gInitialPlan) Replaced().push_back(old);
    ReleaseReplacedEvalPlans();
}

void ReleaseReplacedEvalPlans()
{
    auto& replaced = Replaced();
    replaced.erase(std::remove_if(replaced.begin(), replaced.end(),
                                  [](EvalPlan* plan) {
                                      if (Pinned(plan)) return false;
                                      delete plan;
                                      return true;
                                  }),
                   replaced.end());
}

int ReplacedEvalPlans()
{
    return static_cast<int>(Replaced().size());
}

EvalPlanPin::EvalPlanPin(int m) : module_(m), outer_(false), plan_(nullptr)
{
    if (m < 0 || m >= kMaxModules) {
        plan_ = &CurrentEvalPlan();
        return;
    }
    if (const EvalPlan* held = gPinned[m].load(std::memory_order_relaxed)) {
        plan_ = held;
        return;
    }
    outer_ = true;
    const EvalPlan* plan = gPlanInForce.load(std::memory_order_seq_cst);
    for (;;) {
        gPinned[m].store(plan, std::memory_order_seq_cst);
        const EvalPlan* now = gPlanInForce.load(std::memory_order_seq_cst);
        if (now == plan) break;
        plan = now;
    }
    plan_ = plan;
}

EvalPlanPin::~EvalPlanPin()
{
    if (outer_) gPinned[module_].store(nullptr, std::memory_order_release);
}
