// The spectra's sections and their layout, with the sections in plain memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Defaults.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "FakeRovud.h"
#include "Hardware.h"
#include "MemorySections.h"
#include "SectionSeam.h"
#include "ServerState.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "StatusRecords.h"

namespace {

std::string CountsName(int s)
{
    return "KORV_S0_" + std::to_string(s);
}

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FailSectionsNamed("");
        ResetServer(1);
        fake_ = &InstallFakeRovud();
    }
    void TearDown() override
    {
        FailSectionsNamed("");
        ReleaseSections();
        RemoveFakeRovud();
        EXPECT_EQ(LiveSections(), 0);
    }

    FakeRovud* fake_ = nullptr;
};

TEST_F(LayoutTest, ModuleRangesAreRoundedUpToMultiplesOf64UnlessModuleAKeepsThem)
{
    struct Case {
        uint32_t sweepmodeA;
        uint32_t range;
        uint32_t expected;
    } cases[] = {
        {0xB080, 1000, 1024}, {0xB080, 1024, 1024}, {0xB080, 10, 64}, {0xB080, 0, 64},
        {0xB080 | SweepMode::TimeDiff, 1000, 1000}, {0xB080 | SweepMode::Folded, 1000, 1000},
    };
    for (const Case& c : cases) {
        ResetServer(2);
        gTav[0].sweepmode = c.sweepmodeA;
        gSetting[1].range = c.range; // module B: module A's mode decides
        ASSERT_EQ(AllocSpectra(), 0);
        EXPECT_EQ(gSetting[1].range, c.expected) << c.range;
        EXPECT_EQ(gSetting[15].range, c.expected) << "module B's input 8";
        EXPECT_EQ(SectionBytes(CountsName(3)), 4ull * c.expected);
        ReleaseSections();
    }
}

TEST_F(LayoutTest, ActiveSpectrumOfRangeZeroGetsItsSectionOf256Channels)
{
    // Module A keeps its range in time-difference mode, so 0 stays 0 until the spectrum's own
    // rule gives an active spectrum 256 channels; it must have a section even before any.
    ResetServer(1);
    gTav[0].sweepmode |= SweepMode::TimeDiff;
    gSetting[0].range = 0;
    ASSERT_EQ(AllocSpectra(), 0);
    EXPECT_EQ(gSetting[0].range, 256u);
    EXPECT_EQ(gSetting[1].range, 256u);
    EXPECT_NE(SpecCounts(0), nullptr);
    EXPECT_EQ(SectionBytes(CountsName(0)), 4u * 256);
    EXPECT_EQ(SectionBytes(CountsName(1)), 4u * 256);
}

TEST_F(LayoutTest, FirstSpectrumOfAModuleKeepsItsSectionWhenSwitchedOff)
{
    ResetServer(4);
    gSetting[3].active = 0;
    gSetting[7].active = 0;
    ASSERT_EQ(AllocSpectra(), 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(SectionBytes(CountsName(s)), 4u * 4096) << s;
    EXPECT_EQ(SectionBytes(CountsName(7)), 0u) << "an inactive input has no section";
    EXPECT_EQ(gSections.views[7].countsview, nullptr);
    EXPECT_NE(SpecCounts(3), nullptr);
}

TEST_F(LayoutTest, SequentialCyclesMultiplyTheSectionAndClientsSeeTheChannelCount)
{
    gTav[0].sweepmode = (0xB080 & ~0xEu) | SweepMode::SeqCycles;
    gTav[0].cycles = 10;
    gSetting[0].range = 1024;
    ASSERT_EQ(AllocSpectra(), 0);
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(SectionBytes(CountsName(s)), 4u * 10240) << s;
        EXPECT_EQ(gSections.MappedChannels[s], 10240u);
        EXPECT_EQ(gSetting[s].range, 1024u);
        EXPECT_EQ(gSetting[s].xdim, 1024);
        EXPECT_EQ(fake_->published[s].range, 10240u) << "clients see the channel count";
    }
}

TEST_F(LayoutTest, PulseWidthInputHoldsTheCyclesOutsideSequentialMode)
{
    gTav[0].cycles = 3;
    gSetting[2].active = 1 | (1u << 11);
    ASSERT_EQ(AllocSpectra(), 0);
    EXPECT_EQ(gSections.MappedChannels[2], 3u * 4096);
    EXPECT_EQ(gSections.MappedChannels[1], 4096u);
}

// A layout planned before it is made marks exactly the sections that AllocSpectra then lays out
// anew or frees, the ones whose counts go: the question a dialog asks from the plan and the
// layout it makes cannot disagree.
TEST_F(LayoutTest, APlannedLayoutMarksExactlyTheSectionsTheLayoutThrowsAway)
{
    const struct Case {
        const char* what;
        void (*change)();
    } cases[] = {
        {"nothing", [] {}},
        {"a smaller range", [] { gSetting[0].range = 1024; }},
        {"a range rounded to the same", [] { gSetting[0].range = 4090; }},
        {"an input switched off", [] { gSetting[3].active = 0; }},
        {"module A's first input switched off", [] { gSetting[0].active = 0; }},
        {"cycles without sections that hold them", [] { gTav[0].cycles = 2; }},
        {"sequential cycles", [] {
             gTav[0].sweepmode = (gTav[0].sweepmode & ~0xEu) | SweepMode::SeqCycles;
             gTav[0].cycles = 2;
         }},
        {"2048 x 2 for 4096 x 1", [] {
             gTav[0].sweepmode = (gTav[0].sweepmode & ~0xEu) | SweepMode::SeqCycles;
             gTav[0].cycles = 2;
             gSetting[0].range = 2048;
         }},
        {"a pulse-width input", [] {
             gTav[0].cycles = 3;
             gSetting[2].active |= 1u << 11;
         }},
        {"a derived range", [] { gSetting[8].range = 256; }},
        {"a derived spectrum switched off", [] { gSetting[9].active = 0; }},
        {"a derived word only", [] { gSetting[9].active |= 3u << 8; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetServer(1);
        gSetting[8].active = KindSum;
        gSetting[8].range = 512;
        gSetting[9].active = KindCop;
        gSetting[9].range = 4096;
        ASSERT_EQ(AllocSpectra(), 0);
        for (int s = 0; s < kMaxSpectra; ++s)
            if (gSections.views[s].countsview) SpecCounts(s)[0] = 1;
        c.change();
        LayoutPlan plan;
        plan.Step(gSetting, gTav);
        ASSERT_EQ(AllocSpectra(), 0);
        for (int s = 0; s < kMaxSpectra; ++s) {
            const uint32_t* counts = SpecCountsToRead(s);
            EXPECT_EQ(plan.anew[s], s < 10 && !(counts && counts[0] == 1)) << "spectrum " << s;
            EXPECT_EQ(plan.mapped[s].channels, gSections.MappedChannels[s]) << "spectrum " << s;
            EXPECT_EQ(plan.mapped[s].range, gSections.MappedRange[s]) << "spectrum " << s;
        }
        ReleaseSections();
    }
}

TEST_F(LayoutTest, StoreSpectrumSettingPublishesACopyAndLeavesTheLiveRange)
{
    gSetting[0].range = 1024;
    gSections.SpecChannels[0] = 10240;
    StoreSpectrumSetting(0);
    EXPECT_EQ(fake_->published[0].range, 10240u);
    EXPECT_EQ(fake_->liveRangeAtStore[0], 1024u) << "the live record never carries the count";
    EXPECT_EQ(gSetting[0].range, 1024u);
}

TEST_F(LayoutTest, DerivedSpectrumSwitchedOffLosesOnlyItsCounts)
{
    ASSERT_EQ(CreateSharedSections(), 1);
    gSetting[8].active = KindSum;
    gSetting[8].range = 512;
    ASSERT_EQ(AllocSpectra(), 0);
    EXPECT_EQ(SectionBytes(CountsName(8)), 4u * 512);
    gSetting[8].active = 0;
    ASSERT_EQ(AllocSpectra(), 0);
    EXPECT_EQ(SectionBytes(CountsName(8)), 0u);
    EXPECT_EQ(SectionBytes("KORV_CT_8"), kValueSectionBytes);
    EXPECT_EQ(SectionBytes("KORV_CM_8"), kTextSectionBytes);
    EXPECT_NE(SpecTexts(8), nullptr);
    // Every derived spectrum is published with its views.
    EXPECT_EQ(CallsStartingWith("StoreData 63").size(), 2u);
}

TEST_F(LayoutTest, ReLayoutWarnsTheFrameOnceBeforeTheFirstSectionGoesAndAnnouncesAfter)
{
    ASSERT_EQ(AllocSpectra(), 0);
    PostLayoutStatus();
    DoubleLog().clear();

    gSetting[0].range = 8192;
    ASSERT_EQ(AllocSpectra(), 0);
    EXPECT_EQ(LogCount("SendStatusToFrame 160"), 1);
    const int warned = LogIndex("SendStatusToFrame 160");
    const int firstGone = LogIndex("UnmapNamedSection " + CountsName(0));
    ASSERT_GE(firstGone, 0);
    EXPECT_LT(warned, firstGone);
    EXPECT_GE(LogIndex("UnmapNamedSection " + CountsName(7)), 0);
    EXPECT_EQ(gSections.LayoutChanged.load(), 1u);
    EXPECT_EQ(SectionBytes(CountsName(7)), 4u * 8192);

    PostLayoutStatus();
    const int layout = LogIndex("PostStatusToAll 139 0");
    const int status = LogIndex("PostStatusToAll 162 0");
    ASSERT_GE(layout, 0);
    EXPECT_LT(layout, status);
    EXPECT_EQ(gSections.LayoutChanged.load(), 0u);

    // Nothing changed: no warning, and only 162 afterwards.
    DoubleLog().clear();
    ASSERT_EQ(AllocSpectra(), 0);
    PostLayoutStatus();
    EXPECT_EQ(LogCount("SendStatusToFrame 160"), 0);
    EXPECT_EQ(LogCount("PostStatusToAll 139 0"), 0);
    EXPECT_EQ(LogCount("PostStatusToAll 162 0"), 1);
}

TEST_F(LayoutTest, ActiveWordDifferentFromTheDefinitionWarnsTheFrame)
{
    ASSERT_EQ(AllocSpectra(), 0);
    gSections.LayoutChanged = 0;
    DoubleLog().clear();
    gDef.activewords[4] = 2; // the system definition moved input 5 to system 2
    ASSERT_EQ(AllocSpectra(), 0);
    EXPECT_EQ(LogCount("SendStatusToFrame 160"), 1);
    EXPECT_EQ(gSections.LayoutChanged.load(), 1u);
}

TEST_F(LayoutTest, SectionSizesAreComputedIn64BitsAndRefusedBeforeAnythingIsFreed)
{
    struct Case {
        uint32_t range;
        int32_t cycles;
    } cases[] = {
        {65536, 65536}, // 2^32 channels: 4 x channels wraps to 0 in 32 bits
        {65536, 32768}, // 2^31 channels: more than a client can address
        {4096, 0},
        {4096, -3},
    };
    for (const Case& c : cases) {
        ResetServer(1);
        gTav[0].sweepmode = (0xB080 & ~0xEu) | SweepMode::SeqCycles;
        gSetting[0].range = 1024;
        ASSERT_EQ(AllocSpectra(), 0);
        DoubleLog().clear();

        gSetting[0].range = c.range;
        gTav[0].cycles = c.cycles;
        EXPECT_EQ(AllocSpectra(), -1) << c.range << " x " << c.cycles;
        EXPECT_EQ(gSetting[0].range, 1024u) << "the range of the kept section comes back";
        EXPECT_EQ(DlgSpecHead[0].range, 1024u);
        EXPECT_NE(gSections.views[0].countsview, nullptr) << "the section and its counts stay";
        EXPECT_EQ(gSections.MappedChannels[0], 1024u);
        for (const std::string& line : DoubleLog())
            EXPECT_NE(line.rfind("CreateNamedSection KORV_S0_0", 0), 0u) << "nothing is created: " << line;
        // The spectra after the failing one are left as they were.
        EXPECT_EQ(gSections.MappedChannels[1], 1024u);
        ReleaseSections();
    }
}

TEST_F(LayoutTest, BaseSectionThatCannotBeMadeGivesTheModuleItsFormerRange)
{
    ResetServer(2);
    ASSERT_EQ(AllocSpectra(), 0);
    gSetting[1].range = 16384; // module B
    FailSectionsNamed("KORV_S0_3");
    EXPECT_EQ(AllocSpectra(), -1);
    EXPECT_EQ(gSetting[3].range, 4096u);
    EXPECT_EQ(gSetting[1].range, 4096u);
    EXPECT_EQ(DlgSpecHead[1].range, 4096u);
    EXPECT_EQ(SectionBytes(CountsName(1)), 4u * 16384) << "spectra before it are laid out";
    EXPECT_EQ(SectionBytes(CountsName(3)), 0u);
    EXPECT_EQ(gSections.MappedRange[3], 0u);
}

TEST_F(LayoutTest, DerivedSectionThatCannotBeMadeIsReportedAndFallsBack)
{
    gSetting[9].active = KindSum;
    gSetting[9].range = 512;
    ASSERT_EQ(AllocSpectra(), 0);

    // Too large: reported, the former range comes back and is mapped again.
    DoubleLog().clear();
    gSetting[9].range = 0x80000000u;
    ASSERT_EQ(AllocSpectra(), 0);
    EXPECT_GE(LogIndex("MainWindowToFront"), 0);
    EXPECT_GE(LogIndex("ServerMessageBox Not enough memory!\n cannot allocate 2147483648 channels for spectra 9! 0"), 0);
    EXPECT_EQ(gSetting[9].range, 512u);
    EXPECT_EQ(gSetting[9].active, uint32_t{KindSum});
    EXPECT_EQ(SectionBytes(CountsName(9)), 4u * 512);

    // Neither size can be made: the spectrum is switched off.
    gSetting[9].range = 1024;
    FailSectionsNamed("KORV_S0_9");
    ASSERT_EQ(AllocSpectra(), 0);
    EXPECT_EQ(gSetting[9].range, 0u);
    EXPECT_EQ(gSetting[9].active, 0u);
}

TEST_F(LayoutTest, CheckSpectrumRange)
{
    struct Case {
        uint32_t active, range;
        int32_t roimin, roimax;
        uint32_t calib;
        uint32_t range2;
        int32_t roimin2, roimax2;
    } cases[] = {
        {1, 0, 0, 0, 0, 256, 0, 256},          // active without range
        {1, 1024, 10, 500, 0, 1024, 10, 500},  // consistent
        {1, 1024, 10, 2000, 0, 1024, 0, 1024}, // ROI past the range
        {1, 1024, 600, 500, 0, 1024, 0, 1024}, // ROI reversed
        {1, 1024, -5, 500, 0, 1024, 0, 1024},  // ROI before channel 0
        {1, 1024, 10, 2000, 1, 1024, 10, 2000}, // kept during a calibration
        {0, 0, 0, 0, 0, 0, 0, 1},              // roimax 0 becomes 1
    };
    for (const Case& c : cases) {
        gSetting[5].active = c.active;
        gSetting[5].range = c.range;
        gSetting[5].roimin = c.roimin;
        gSetting[5].roimax = c.roimax;
        CalibBusy = c.calib;
        CheckSpectrumRange(5);
        EXPECT_EQ(gSetting[5].range, c.range2);
        EXPECT_EQ(gSetting[5].roimin, c.roimin2);
        EXPECT_EQ(gSetting[5].roimax, c.roimax2);
    }
    CalibBusy = 0;
}

TEST_F(LayoutTest, CreateSharedSectionsMakesTheFixedSectionsOfEverySpectrum)
{
    // A section of the ROI names left by an earlier server is taken over and cleared.
    void* old = CreateNamedSection("KORV_RN_4", kRoiNameSectionBytes);
    char* oldView = static_cast<char*>(MapNamedSection(old, kRoiNameSectionBytes));
    std::strcpy(oldView + 21, "stale");
    // A handle that exists is left as it is.
    void* roi2 = CreateNamedSection("KORV_RG_2", kRoiSectionBytes);
    gSections.views[2].roimap = roi2;
    gSections.views[2].roiview = MapNamedSection(roi2, kRoiSectionBytes);
    DoubleLog().clear();

    ASSERT_EQ(CreateSharedSections(), 1);
    EXPECT_EQ(SectionBytes("KORV_RG_63"), kRoiSectionBytes);
    EXPECT_EQ(SectionBytes("KORV_CT_63"), kValueSectionBytes);
    EXPECT_EQ(SectionBytes("KORV_CM_0"), kTextSectionBytes0);
    EXPECT_EQ(SectionBytes("KORV_CM_1"), kTextSectionBytes);
    EXPECT_EQ(SectionBytes("KORV_RN_0"), kRoiNameSectionBytes);
    EXPECT_EQ(gSections.roinameview[4]->name[1][0], '\0');
    EXPECT_EQ(gSections.views[2].roimap, roi2);
    EXPECT_EQ(LogIndex("CreateNamedSection KORV_RG_2 1024"), -1);
    EXPECT_EQ(DoubleLog().back(), "CreateScalerMemory");

    // Closing releases everything, the last spectrum first, then the scaler sections.
    UnmapNamedSection(oldView);
    CloseNamedSection(old);
    DoubleLog().clear();
    CloseSharedSections();
    EXPECT_EQ(DoubleLog().front(), "UnmapNamedSection KORV_CM_63");
    EXPECT_EQ(DoubleLog().back(), "FreeScalerMemory");
    EXPECT_EQ(LiveSections(), 0);
    for (int s = 0; s < kMaxSpectra; ++s) {
        EXPECT_EQ(gSections.views[s].textview, nullptr);
        EXPECT_EQ(gSections.views[s].valuemap, nullptr);
        EXPECT_EQ(gSections.roinameview[s], nullptr);
    }
}

TEST_F(LayoutTest, CreateSharedSectionsStopsAtTheFirstFailure)
{
    FailSectionsNamed("KORV_CM_7");
    EXPECT_EQ(CreateSharedSections(), 0);
    EXPECT_EQ(SectionBytes("KORV_CT_7"), kValueSectionBytes);
    EXPECT_EQ(SectionBytes("KORV_RN_7"), 0u);
    EXPECT_EQ(SectionBytes("KORV_RG_8"), 0u);
    EXPECT_EQ(LogIndex("CreateScalerMemory"), -1);
}

} // namespace

// A new range makes the module's sections anew: their sums are published as 0 at once, for
// every input of that module, while the other module's sums and every run value stay.
TEST_F(LayoutTest, SectionsMadeAnewPublishEmptySumsAndTheOthersKeepTheirs)
{
    const struct {
        const char* name;
        uint32_t rangeA, rangeB;
    } cases[] = {{"module A", 1024, 4096}, {"module B", 4096, 1024}, {"both", 1024, 2048}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetServer(2);
        gSetting[0].range = gSetting[1].range = 4096;
        ASSERT_EQ(AllocSpectra(), 0);
        for (int s = 0; s < 16; ++s) {
            gStatus[s] = StatusData{};
            gStatus[s].maxval = 50;
            gStatus[s].totalsum = 12000 + s;
            gStatus[s].roisum = 11000 + s;
            gStatus[s].roirate = 5;
        }
        gStatus[0].sweeps = gStatus[1].sweeps = 3000;
        gStatus[0].realtime = gStatus[1].realtime = 6;
        gSetting[0].range = c.rangeA;
        gSetting[1].range = c.rangeB;
        ASSERT_EQ(AllocSpectra(), 0);
        for (int s = 0; s < 16; ++s) {
            const bool remade = (s % 2 == 0 ? c.rangeA : c.rangeB) != 4096;
            const StatusData& live = gStatus[s];
            EXPECT_EQ(live.totalsum, remade ? 0 : 12000 + s) << s;
            EXPECT_EQ(live.roisum, remade ? 0 : 11000 + s) << s;
            EXPECT_EQ(live.maxval, remade ? 0u : 50u) << s;
            if (remade) {
                EXPECT_EQ(fake_->status[s].totalsum, 0) << "published " << s;
                EXPECT_EQ(fake_->status[s].roisum, 0) << "published " << s;
            }
        }
        for (int m = 0; m < 2; ++m) {
            EXPECT_EQ(gStatus[m].sweeps, 3000);
            EXPECT_EQ(gStatus[m].realtime, 6);
        }
        ReleaseSections();
    }
}

// The sums of a spectrum follow the blocks its section is laid out in, whichever way the
// layout came about: totals, largest count and ROI sums equal those of the counts, the ROI
// taken in every block of the range (as the decoders count it).
TEST_F(LayoutTest, SumsFollowTheBlocksOfTheSectionWhateverLaidItOut)
{
    struct Layout {
        const char* name;
        uint32_t sweepmode;
        uint32_t active; // spectrum 2's active bits beyond its system
        int32_t cycles;
        uint32_t range;
        uint64_t blocks;
    };
    const Layout layouts[] = {
        {"sequential cycles", (0xB080 & ~0xEu) | SweepMode::SeqCycles, 0, 3, 1024, 3},
        {"tags", 0xB080 | SweepMode::TagBits, SweepMode::TagBits, 4, 1024, 4},
        {"pulse-width halves", 0xB080, SweepMode::PulseWidth, 2, 1024, 2},
        {"folded, one block", 0xB080 | SweepMode::Folded, 0, 3, 1000, 1},
    };
    struct Way {
        const char* name;
        void (*apply)();
    };
    const Way ways[] = {
        {"laid out", [] {}},
        {"laid out again, the section kept", [] { ASSERT_EQ(AllocSpectra(), 0); }},
        {"settings loaded: the base spectra's bookkeeping reset", [] {
             ResetBaseBookkeeping();
             ASSERT_EQ(AllocSpectra(), 0);
         }},
    };
    constexpr int s = 2;
    for (const Layout& l : layouts) {
        for (const Way& w : ways) {
            SCOPED_TRACE(std::string(l.name) + ", " + w.name);
            ResetServer(1);
            gTav[0].sweepmode = l.sweepmode;
            gTav[0].cycles = l.cycles;
            gSetting[0].range = l.range;
            gSetting[s].active |= l.active;
            ASSERT_EQ(AllocSpectra(), 0);
            ASSERT_EQ(gSections.MappedChannels[s], l.range * l.blocks);
            // Counts in and around the ROI of every block, larger in later blocks.
            uint32_t* counts = SpecCounts(s);
            ASSERT_NE(counts, nullptr);
            for (uint64_t b = 0; b < l.blocks; ++b)
                for (const uint64_t c : {uint64_t{0}, uint64_t{99}, uint64_t{100}, uint64_t{150}, uint64_t{199}, uint64_t{200}, uint64_t{l.range} - 1})
                    counts[b * l.range + c] = static_cast<uint32_t>(1 + b * 10 + c % 7);
            gSetting[s].roimin = 100;
            gSetting[s].roimax = 200;
            w.apply();
            ASSERT_EQ(SpecCounts(s), counts) << "the section stays";
            CalcSpectrumSums(s);
            double total = 0, roi = 0;
            uint32_t max = 0;
            for (uint64_t c = 0; c < l.range * l.blocks; ++c) {
                total += counts[c];
                max = std::max(max, counts[c]);
                if (c % l.range >= 100 && c % l.range < 200) roi += counts[c];
            }
            EXPECT_EQ(gStatus[s].totalsum, total);
            EXPECT_EQ(gStatus[s].maxval, max);
            EXPECT_EQ(gStatus[s].roisum, roi);
            ReleaseSections();
        }
    }
}

// A section kept at its size while its blocks change (1024 x 2 channels become 2048 x 1):
// the ROI is taken in the blocks the section now holds.
TEST_F(LayoutTest, SumsFollowBlocksThatChangeInASectionOfTheSameSize)
{
    constexpr int s = 2;
    gTav[0].sweepmode = (0xB080 & ~0xEu) | SweepMode::SeqCycles;
    gTav[0].cycles = 2;
    gSetting[0].range = 1024;
    ASSERT_EQ(AllocSpectra(), 0);
    uint32_t* counts = SpecCounts(s);
    ASSERT_NE(counts, nullptr);
    counts[10] = 1;
    counts[1024 + 10] = 2;
    gSetting[s].roimin = 0;
    gSetting[s].roimax = 20;
    CalcSpectrumSums(s);
    EXPECT_EQ(gStatus[s].roisum, 3);
    gTav[0].cycles = 1;
    gSetting[0].range = 2048;
    ASSERT_EQ(AllocSpectra(), 0);
    ASSERT_EQ(SpecCounts(s), counts) << "the section stays";
    gSetting[s].roimax = 20;
    CalcSpectrumSums(s);
    EXPECT_EQ(gStatus[s].totalsum, 3);
    EXPECT_EQ(gStatus[s].roisum, 1) << "one block of 2048 channels";
    gTav[0].cycles = 2;
    gSetting[0].range = 1024;
    ASSERT_EQ(AllocSpectra(), 0);
    gSetting[s].roimax = 20;
    CalcSpectrumSums(s);
    EXPECT_EQ(gStatus[s].roisum, 3) << "two blocks again";
}

// A section laid out anew is empty: its sums are 0 without a pass over it (a layout of 65536
// blocks would hold the window thread for seconds). A value put there behind the writers' way
// in shows that no pass was made; once a writer has taken the counts they are summed, and a
// section that a layout keeps is summed as before.
TEST_F(LayoutTest, SectionLaidOutAnewIsSummedWithoutAPass)
{
    constexpr int s = 1;
    gTav[0].cycles = 4;
    gSetting[s].active |= SweepMode::TagBits;
    gSetting[s].roimax = 10;
    ASSERT_EQ(AllocSpectra(), 0);
    gSections.views[s].countsview[3 * 4096 + 5] = 7;
    gStatus[s].totalsum = gStatus[s].roisum = 99;
    CalcSpectrumSums(s);
    EXPECT_EQ(gStatus[s].totalsum, 0);
    EXPECT_EQ(gStatus[s].roisum, 0);
    EXPECT_EQ(gStatus[s].maxval, 0u);
    // A writer takes the counts (a run, a load, an add).
    ASSERT_NE(SpecCounts(s), nullptr);
    CalcSpectrumSums(s);
    EXPECT_EQ(gStatus[s].totalsum, 7);
    EXPECT_EQ(gStatus[s].roisum, 7);
    EXPECT_EQ(gStatus[s].maxval, 7u);
    // Kept by the next layout: still summed.
    ASSERT_EQ(AllocSpectra(), 0);
    gStatus[s] = StatusData{};
    CalcSpectrumSums(s);
    EXPECT_EQ(gStatus[s].totalsum, 7);
}
