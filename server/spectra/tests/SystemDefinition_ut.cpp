// The system definition and the upkeep of the derived spectra.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "Doubles.h"
#include "FakeRovud.h"
#include "ModuleRecord.h"
#include "RunFlags.h"
#include "ServerState.h"
#include "Settings.h"
#include "SpectrumMemory.h"
#include "SystemDefinition.h"

namespace {

class SystemDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetServer(1);
        gIni.replver = 1;
        fake_ = &InstallFakeRovud();
    }
    void TearDown() override { RemoveFakeRovud(); }

    void Modules(int devices, uint32_t model, int tofnum)
    {
        ResetServer(devices);
        gIni.replver = 1;
        for (int m = 0; m < kMaxModules; ++m) {
            gModuleRecord[m].ModelType = model;
            gModule[m].tofnum = tofnum;
        }
    }

    FakeRovud* fake_ = nullptr;
};

TEST_F(SystemDefinitionTest, ModuleWordsOfOneToFourSystems)
{
    struct Case {
        int devices;
        uint32_t word;
        uint32_t systems[4];
        int nsystems;
    } cases[] = {
        {1, 0x00, {1}, 1},
        {2, 0x04, {1, 2}, 2},
        {2, 0x05, {2, 2}, 2},
        {3, 0x24, {1, 2, 3}, 3},
        {4, 0x50, {1, 1, 2, 2}, 2},
        {4, 0xC0, {1, 1, 1, 4}, 4},
        {4, 0x800000E4, {1, 2, 3, 4}, 4}, // bit 31 (presets stop the system) is kept
    };
    for (const Case& c : cases) {
        Modules(c.devices, 4, 8);
        fake_ = &InstallFakeRovud();
        EXPECT_EQ(ApplySystemDefinition(c.word), 0);

        std::vector<std::string> expectedOrder = {"GetDefData"};
        for (int m = 0; m < c.devices; ++m) {
            const uint32_t sys = c.systems[m];
            EXPECT_EQ(gTav[m].sysnum, static_cast<int32_t>(sys)) << "module " << m;
            // Inputs 1 to 7 and the start input's spectrum (bit 15 of 0xB080).
            for (int k = 0; k < 8; ++k) {
                const int s = m + k * c.devices;
                EXPECT_EQ(gSetting[s].active, sys) << "spectrum " << s;
                EXPECT_EQ(gDef.activewords[s], sys);
                EXPECT_EQ(gDef.sysnums[s], sys);
                expectedOrder.push_back("StoreSettingData " + std::to_string(s));
            }
        }
        EXPECT_EQ(gDef.nsystems, c.nsystems) << std::hex << c.word;
        EXPECT_EQ(gDef.sysdef, c.word);
        EXPECT_EQ(gDef.nused, 8 * c.devices);
        EXPECT_EQ(gCDef.nactivebase, 8 * c.devices) << "past the last module's start spectrum";
        EXPECT_EQ(gDef.reserved12, 0);

        expectedOrder.push_back("StoreDefData");
        expectedOrder.push_back("StoreCDefData");
        for (int m = 0; m < c.devices; ++m) expectedOrder.push_back("StoreTAVSetting " + std::to_string(m));
        expectedOrder.push_back("StoreDatSetting");
        expectedOrder.push_back("StoreReplaySetting");
        EXPECT_EQ(fake_->calls, expectedOrder) << std::hex << c.word;
    }
}

TEST_F(SystemDefinitionTest, ReplaySettingIsPublishedOnlyWithTheReplayOption)
{
    gIni.replver = 0;
    ApplySystemDefinition(0);
    EXPECT_TRUE(CallsStartingWith("StoreReplaySetting").empty());
    EXPECT_EQ(fake_->calls.back(), "StoreDatSetting");
}

TEST_F(SystemDefinitionTest, PulseWidthBitOnlyForInputsInThresholdModeBinary10)
{
    gTav[0].sweepmode = 0xB080 | (1u << 11) | (1u << 9);
    gTav[0].vdac[1] = 0x892C;            // input 1: mode binary 10
    gTav[0].vdac[2] = 0xC92C;            // input 2: both edges
    gModuleRecord[0].Thresholds[6] = 0x892C; // input 6
    gTav[0].vdac[0] = 0x892C;            // the start input
    ApplySystemDefinition(0);
    EXPECT_EQ(gSetting[0].active, 0xA01u);
    EXPECT_EQ(gSetting[1].active, 0x201u);
    EXPECT_EQ(gSetting[2].active, 0x201u);
    EXPECT_EQ(gSetting[5].active, 0xA01u);
    EXPECT_EQ(gSetting[6].active, 0x201u);
    EXPECT_EQ(gSetting[7].active, 0xA01u);
    EXPECT_EQ(gDef.sysnums[7], 1u);
}

TEST_F(SystemDefinitionTest, SwitchedOffInputs)
{
    // Bit 17 switches input 2 off on models 4 and 6; model 5 keeps the input's active word.
    for (uint32_t model : {4u, 6u, 5u}) {
        Modules(1, model, 8);
        gTav[0].sweepmode = 0xB080 | (1u << 17);
        ApplySystemDefinition(0);
        EXPECT_EQ(gSetting[1].active, model == 5 ? 1u : 0u) << "model " << model;
        EXPECT_EQ(gSetting[0].active, 1u);
        EXPECT_EQ(gSetting[2].active, 1u);
    }
    // Model 6 has eight stop inputs and no start spectrum; bit 23 switches input 8 off.
    Modules(1, 6, 8);
    gTav[0].sweepmode = 0x0080 | (1u << 23);
    ApplySystemDefinition(0);
    EXPECT_EQ(gSetting[6].active, 1u);
    EXPECT_EQ(gSetting[7].active, 0u);
    // Without bit 15 the start input of model 4 has no spectrum.
    Modules(1, 4, 8);
    gTav[0].sweepmode = 0x3080;
    ApplySystemDefinition(0);
    EXPECT_EQ(gSetting[6].active, 1u);
    EXPECT_EQ(gSetting[7].active, 0u);
    EXPECT_EQ(gCDef.nactivebase, 7);
}

TEST_F(SystemDefinitionTest, ChangeIsAnnouncedOnceAndOnlyWhenSomethingChanged)
{
    Modules(4, 4, 8);
    fake_ = &InstallFakeRovud();
    ApplySystemDefinition(0xC0); // module D in system 4
    EXPECT_EQ(LogCount("SendStatusToFrame 160"), 1);
    EXPECT_EQ(gSections.LayoutChanged.load(), 1u);
    EXPECT_EQ(gDef.sysnums[3], 4u);
    EXPECT_EQ(gDef.activewords[31], 4u);

    // The same word again (the clients re-attached meanwhile): nothing changed.
    gSections.LayoutChanged = 0;
    DoubleLog().clear();
    ApplySystemDefinition(0xC0);
    EXPECT_EQ(LogCount("SendStatusToFrame 160"), 0);
    EXPECT_EQ(gSections.LayoutChanged.load(), 0u);

    // One input switched off changes an active word with the same counts.
    gTav[0].sweepmode |= 1u << 18;
    ApplySystemDefinition(0xC0);
    EXPECT_EQ(LogCount("SendStatusToFrame 160"), 1);
    // While the flag is set no second warning goes out.
    gTav[0].sweepmode &= ~(1u << 18);
    ApplySystemDefinition(0x00);
    EXPECT_EQ(LogCount("SendStatusToFrame 160"), 1);
    EXPECT_EQ(gDef.nsystems, 1);
}

TEST_F(SystemDefinitionTest, InputsBeyondAModuleAreNeverActive)
{
    // Module A has eight inputs, module B four: B's inputs 5 to 7 do not exist, input 4 is its
    // start input.
    Modules(2, 4, 8);
    gModule[1].tofnum = 4;
    fake_ = &InstallFakeRovud();
    ApplySystemDefinition(0x4);
    for (int k : {4, 5, 6}) EXPECT_EQ(gSetting[1 + 2 * k].active, 0u) << "input " << k + 1;
    EXPECT_EQ(gSetting[1 + 2 * 3].active, 2u) << "start spectrum";
    EXPECT_EQ(gSetting[1 + 2 * 2].active, 2u);
    EXPECT_EQ(gCDef.nactivebase, 8) << "module B's start spectrum is its last active one";

    gSections.LayoutChanged = 0;
    DoubleLog().clear();
    ApplySystemDefinition(0x4);
    EXPECT_EQ(LogCount("SendStatusToFrame 160"), 0) << "a second pass changes nothing";
}

TEST_F(SystemDefinitionTest, ModuleWithoutInputs)
{
    Modules(2, 4, 8);
    gModule[1].tofnum = 0;
    ApplySystemDefinition(0x4);
    EXPECT_EQ(gTav[1].sysnum, 0);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(gSetting[1 + 2 * k].active, 0u) << k;
    EXPECT_EQ(gDef.nsystems, 1) << "module B's system holds no input";

    // No input active anywhere: the definition still names one system.
    gModule[0].tofnum = 0;
    ApplySystemDefinition(0x4);
    EXPECT_EQ(gDef.nsystems, 1);
    EXPECT_EQ(gCDef.nactivebase, 0);
}

TEST_F(SystemDefinitionTest, SpectraInUseEndAfterTheLastDerivedSpectrum)
{
    gSetting[20].active = KindSum | 0x80;
    gSetting[12].active = KindMap;
    gSetting[30].active = 0x100; // no kind
    ApplySystemDefinition(0);
    EXPECT_EQ(gDef.nused, 21);
}

struct CalcCase {
    const char* what;
    uint32_t active;
    uint32_t param;
    uint32_t range;
    int32_t xdim;
    uint32_t activeAfter;
    uint32_t rangeAfter;
    int32_t xdimAfter;
};

TEST_F(SystemDefinitionTest, UpdateCalcSpectra)
{
    // Base spectra 0 (4096 channels) and 1 (1024 channels) active, 5 switched off.
    const CalcCase cases[] = {
        {"map", KindMap, 0x80018000, 65536, 256, KindMap | 4u << 8 | 2u << 12, 65536, 256},
        {"map xdim above x range", KindMap, 0x80018000, 65536, 8192, KindMap | 0u << 8 | 6u << 12, 65536, 4096},
        {"map rows above y range", KindMap, 0x80018000, 1u << 20, 256, KindMap | 4u << 8 | 0u << 12, 262144, 256},
        {"map keeps its shifts", KindMap | 0x30 | 0x7700, 0x80018000, 65536, 256, KindMap | 0x30 | 0x7700, 65536, 256},
        {"map xdim 0", KindMap, 0x80018000, 65536, 0, 0, 65536, 0},
        {"map xdim negative", KindMap, 0x80018000, 65536, -4, 0, 65536, -4},
        {"map y source off", KindMap, 0x80058000, 65536, 256, 0, 65536, 256},
        {"map x source no spectrum", KindMap, 0x800100FF, 65536, 256, 0, 65536, 256},
        {"sum", KindSum, 0x80008000, 4096, 0, KindSum | 1u << 8, 4096, 0},
        {"sum uncompressed", KindSum | 0x80, 0x80008000, 4096, 0, KindSum | 0x80, 8192, 0},
        {"sum range above both", KindSum | 0x300, 0x80018000, 100000, 0, KindSum, 5120, 0},
        {"dif", KindDif, 0x80018000, 8192, 0, KindDif, 5120, 0},
        {"dif source off", KindDif, 0x80058000, 4096, 0, 0, 4096, 0},
        {"copy", KindCop, 0x8000, 1024, 0, KindCop | 2u << 8, 1024, 0},
        {"copy range above source", KindCop, 0x8001, 4096, 0, KindCop, 1024, 0},
        {"copy of a switched-off spectrum", KindCop, 0x8005, 1024, 0, 0, 1024, 0},
        {"scaler of a counter", KindSca, 0x0101, 1000, 0, KindSca, 1000, 0},
        {"scaler of a spectrum", KindSca, 0x0005, 1000, 0, 0, 1000, 0},
        {"library spectrum untouched", KindDll, 0x80058000, 77, 0, KindDll, 77, 0},
    };
    for (const CalcCase& c : cases) {
        ResetServer(1);
        gSetting[1].range = 1024;
        gSetting[5].active = 0;
        gTav[0].sweepmode = 0xB080;
        SettingData& d = gSetting[10];
        d.active = c.active;
        d.param = c.param;
        d.range = c.range;
        d.xdim = c.xdim;
        d.scadiv = 0.25;
        UpdateCalcSpectra();
        EXPECT_EQ(d.active, c.activeAfter) << c.what;
        EXPECT_EQ(d.range, c.rangeAfter) << c.what;
        EXPECT_EQ(d.xdim, c.xdimAfter) << c.what;
        // Everything matched per sweep; not an interleaved pair (bit 7).
        const uint32_t kind = c.activeAfter & 0xF;
        const bool needsCounter = kind == KindMap || kind == KindCop ||
                                  ((kind == KindSum || kind == KindDif) && !(c.activeAfter & 0x80));
        EXPECT_EQ((gTav[0].sweepmode & SweepMode::NoSweepCounter) == 0, needsCounter) << c.what;
        if ((c.active & 0xF) == KindSca) {
            EXPECT_EQ(d.scadiv, 1.0) << c.what;
        }
    }
}

// Derived spectra follow their sources both ways: a source's range lowered cuts them, and
// raised again gives them back the size their definitions asked for; a size set meanwhile is
// the new request. A planned layout names the spectra it would cut, changing nothing.
TEST_F(SystemDefinitionTest, DerivedSpectraFollowTheirSourcesBothWays)
{
    const struct {
        const char* what;
        uint32_t active;
        uint32_t param;
        uint32_t range;
        int32_t xdim;
        uint32_t cutRange; // with spectrum 0 at 1024 channels
        int32_t cutXdim;
        bool ownSize; // the range is the definition's (an uncompressed sum's is its sources')
    } cases[] = {
        {"copy", KindCop, 0x8000, 4096, 0, 1024, 0, true},
        {"sum", KindSum, 0x80018000, 8192, 0, 2048, 0, true},
        {"uncompressed sum", KindSum | 0x80, 0x80018000, 8192, 0, 2048, 0, false},
        {"dif", KindDif, 0x80008000, 4096, 0, 2048, 0, true},
        {"map cut in x", KindMap, 0x80018000, 4096 * 16, 4096, 1024 * 64, 1024, true},
        {"map cut in y", KindMap, 0x80008001, 1024 * 4096, 1024, 1024 * 1024, 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetServer(1);
        gSetting[0].range = 4096;
        gSetting[1].range = 4096;
        SettingData& d = gSetting[10];
        d.active = c.active;
        d.param = c.param;
        d.range = c.range;
        d.xdim = c.xdim;
        UpdateCalcSpectra();
        const SettingData asked = d;

        // Planned, then made: the spectra that the smaller sources (the module's inputs share
        // its range) cut.
        gSetting[0].range = gSetting[1].range = 1024;
        std::vector<SettingData> planned(gSetting, gSetting + kMaxSpectra);
        const std::vector<DerivedCut> cuts = PlannedDerivedCuts(planned.data(), gTav);
        EXPECT_EQ(d.range, asked.range) << "planning changes nothing";
        UpdateCalcSpectra();
        EXPECT_EQ(d.range, c.cutRange);
        EXPECT_EQ(d.xdim, c.cutXdim);
        const bool cut = c.cutRange < asked.range || c.cutXdim < asked.xdim;
        ASSERT_EQ(cuts.size(), cut ? 1u : 0u);
        if (cut) {
            EXPECT_EQ(cuts[0].spectrum, 10);
            EXPECT_EQ(cuts[0].from, asked.range);
            EXPECT_EQ(cuts[0].to, c.cutRange);
        }
        UpdateCalcSpectra();
        EXPECT_EQ(d.range, c.cutRange) << "the same sources give the same size";

        // The sources back at their range: the size asked for, and the same words.
        gSetting[0].range = gSetting[1].range = 4096;
        UpdateCalcSpectra();
        EXPECT_EQ(std::memcmp(&d, &asked, sizeof d), 0);

        // A size set while the sources were small is what is asked from then on.
        if (!c.ownSize) continue;
        gSetting[0].range = gSetting[1].range = 1024;
        UpdateCalcSpectra();
        d.range = c.cutRange / 2;
        UpdateCalcSpectra();
        gSetting[0].range = gSetting[1].range = 4096;
        UpdateCalcSpectra();
        EXPECT_EQ(d.range, c.cutRange / 2);
    }
}

// A spectrum's preset ROI that a smaller range cuts comes back with the range; a ROI set
// meanwhile is the new one. A check while a calibration runs keeps the ROI as it is.
TEST_F(SystemDefinitionTest, ThePresetRoiFollowsTheRangeBothWays)
{
    for (const bool calibrationFirst : {false, true}) {
        SCOPED_TRACE(calibrationFirst);
        ResetServer(1);
        SettingData& d = gSetting[0];
        d.range = 4096;
        d.roimin = 100;
        d.roimax = 4000;
        if (calibrationFirst) {
            CalibBusy = 1;
            CheckSpectrumRange(0);
            CalibBusy = 0;
            EXPECT_EQ(d.roimax, 4000);
        }
        CheckSpectrumRange(0);
        EXPECT_EQ(d.roimin, 100);
        EXPECT_EQ(d.roimax, 4000);
        d.range = 1024;
        CheckSpectrumRange(0);
        EXPECT_EQ(d.roimin, 0);
        EXPECT_EQ(d.roimax, 1024);
        d.range = 4096;
        CheckSpectrumRange(0);
        EXPECT_EQ(d.roimin, 100);
        EXPECT_EQ(d.roimax, 4000);
        d.roimax = 2000;
        CheckSpectrumRange(0);
        EXPECT_EQ(d.roimax, 2000);
    }
}

TEST_F(SystemDefinitionTest, ClearCalcSpectra)
{
    for (int s = 8; s < kMaxSpectra; ++s) {
        gSetting[s].active = KindSum;
        gSetting[s].range = 100;
        gSetting[s].PlanShift = 7;
        DlgSpecHead[s] = gSetting[s];
        DlgListMap[s] = 1;
    }
    gSetting[9].active = KindSum | 0x80; // an interleaved sum
    DlgListCount = 56;
    DlgListMap[2] = 1;

    ClearCalcSpectra(1);
    EXPECT_EQ(DlgListCount, 0);
    EXPECT_EQ(DlgListMap[2], 0);
    EXPECT_EQ(gSetting[9].active, KindSum | 0x80u);
    EXPECT_EQ(DlgListMap[9], 1);
    EXPECT_EQ(gSetting[8].active, 0u);
    EXPECT_EQ(gSetting[8].range, 0u);
    EXPECT_EQ(gSetting[8].PlanShift, 7u) << "only the definition part is cleared";
    EXPECT_EQ(DlgSpecHead[8].active, 0u);
    EXPECT_EQ(DlgListMap[8], 0);
    EXPECT_EQ(gDef.nused, 10);
    EXPECT_EQ(CallsStartingWith("StoreDefData").size(), 1u);

    ClearCalcSpectra(0);
    EXPECT_EQ(gSetting[9].active, 0u);
    EXPECT_EQ(gDef.nused, 8);
}

} // namespace
