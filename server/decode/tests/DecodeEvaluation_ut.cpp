// The decoders with the evaluation of the derived spectra: two modules of format 0x9 whose
// inputs 1 and 2 feed, per module, a SUM, a DIF, a MAP and a COP gated by a one-parameter
// condition. Two modules decoding at once give the counts of the two decoded one after the
// other, and a plan rebuilt again and again while a module decodes leaves its evaluation
// intact (the replaced plans are released once no block holds them).
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Conditions.h"
#include "EvalFixture.h"
#include "EventDecoder.h"
#include "Evaluation.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "StatusRecords.h"
#include "WordBuilder.h"

namespace {

constexpr int kModules = 2;
constexpr int kBase = kModules * kMaxInputs; // derived spectra from 16 on
constexpr int kKinds = 4;                    // SUM, DIF, MAP, COP per module
constexpr uint32_t kRange = 512;
constexpr int kBlocks = 12;
constexpr int kSweepsPerBlock = 3000;

uint32_t Base(int s) { return 0x8000u | static_cast<uint32_t>(s); }

class DecodeEvaluationTest : public EvalFixture {
protected:
    // A start of both modules with the derived spectra planned.
    void Prepare()
    {
        RunSetup setup;
        setup.modules = kModules;
        setup.timePatch = 0x9;
        setup.range = kRange;
        setup.slotMask = 0xF; // inputs 1 and 2 of both modules: spectra 0..3
        StartRun(setup);
        for (int m = 0; m < kModules; ++m) {
            const int x = m;               // input 1
            const int y = m + kModules;    // input 2
            Derived(kBase + m, KindSum | 1u << 8, Base(x) | Base(y) << 16, kRange, 0);
            Derived(kBase + 2 + m, KindDif, Base(x) | Base(y) << 16, 2 * kRange, 0);
            Derived(kBase + 4 + m, KindMap, Base(x) | Base(y) << 16, 4096, 64);
            Derived(kBase + 6 + m, KindCop | (static_cast<uint32_t>(m) + 1) << 16, Base(x), kRange, 0);
            // Condition m: input 2 of the module in channels 100..299.
            rois_[y].pair[0] = RoiPair{100, 300};
            gSetting[y].roicount = 1;
            gSections.views[y].roiview = &rois_[y];
            ConditionTable[m] = ConditionDef{};
            ConditionTable[m].flags = CondRect;
            ConditionTable[m].ref = static_cast<uint32_t>(y) | 1u << 16;
        }
        ConditionCount = kModules;
        gDef.nused = kBase + kKinds * kModules;
        BuildEvalPlan();
    }
    void Derived(int s, uint32_t active, uint32_t param, uint32_t range, int32_t xdim)
    {
        gSetting[s].active = active;
        gSetting[s].param = param;
        gSetting[s].range = range;
        gSetting[s].xdim = xdim;
        counts_[s].assign(range, 0);
        gSections.views[s].countsview = counts_[s].data();
        gSections.MappedChannels[s] = range;
    }
    // The blocks of module m: per sweep one event of input 1 and one of input 2, times from
    // a sequence of the module's own.
    static std::vector<std::vector<uint64_t>> Blocks(int m)
    {
        const WordBuilder builder(0x9);
        std::vector<std::vector<uint64_t>> blocks(kBlocks);
        uint32_t seed = 12345u + static_cast<uint32_t>(m) * 777u;
        uint64_t sweep = 1;
        for (auto& block : blocks) {
            for (int k = 0; k < kSweepsPerBlock; ++k, ++sweep) {
                seed = seed * 1664525u + 1013904223u;
                const uint64_t t1 = (seed >> 8) % kRange;
                const uint64_t t2 = (seed >> 20) % kRange;
                block.push_back(builder({.code = 9, .time = t1, .sweep = sweep}));
                block.push_back(builder({.code = 10, .time = t2, .sweep = sweep}));
            }
        }
        return blocks;
    }
    static void DecodeAll(int m, const std::vector<std::vector<uint64_t>>& blocks)
    {
        for (const auto& block : blocks) DecodeEventBlock(m, block.data(), static_cast<uint32_t>(block.size() * 8));
    }
    std::vector<std::vector<uint32_t>> Derived() const
    {
        std::vector<std::vector<uint32_t>> out;
        for (int s = kBase; s < kBase + kKinds * kModules; ++s) out.push_back(counts_[s]);
        return out;
    }
    uint64_t DerivedTotal() const
    {
        uint64_t n = 0;
        for (const auto& c : Derived())
            for (uint32_t v : c) n += v;
        return n;
    }

    RoiPairs rois_[kMaxSpectra] = {};
};

TEST_F(DecodeEvaluationTest, TwoModulesAtOnceCountAsOneAfterTheOther)
{
    const auto a = Blocks(0);
    const auto b = Blocks(1);
    Prepare();
    DecodeAll(0, a);
    DecodeAll(1, b);
    const auto sequential = Derived();
    ASSERT_GT(DerivedTotal(), uint64_t{kBlocks} * kSweepsPerBlock * 2) << "every kind counts";
    for (int s = kBase; s < kBase + kKinds * kModules; ++s) EXPECT_GT(run_.Total(s), 0u) << "spectrum " << s;

    Prepare();
    std::thread first([&] { DecodeAll(0, a); });
    std::thread second([&] { DecodeAll(1, b); });
    first.join();
    second.join();
    EXPECT_EQ(Derived(), sequential);
}

TEST_F(DecodeEvaluationTest, PlanRebuiltWhileAModuleDecodes)
{
    const auto a = Blocks(0);
    Prepare();
    DecodeAll(0, a);
    const auto alone = Derived();

    Prepare();
    gStatus[0].state = StatusState::Running;
    gStatus[1].state = StatusState::Running;
    std::atomic<bool> done{false};
    std::thread decoding([&] {
        DecodeAll(0, a);
        done = true;
    });
    int builds = 0;
    while (!done || builds < 20) {
        BuildEvalPlan();
        ++builds;
    }
    decoding.join();
    EXPECT_EQ(Derived(), alone);
    ReleaseReplacedEvalPlans();
    EXPECT_EQ(ReplacedEvalPlans(), 0);
}

} // namespace
