#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "Defaults.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "ServerState.h"
#include "Settings.h"
#include "SpectrumMemory.h"

namespace {

// The fixed sections of every spectrum, in plain memory in place of the shared sections.
struct Sections {
    RoiPairs rois[kMaxSpectra];
    double values[kMaxSpectra][SpectrumValue::Count];
    SpectrumTexts texts[kMaxSpectra];
};

class InitDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { sections_ = std::make_unique<Sections>(); }
    void TearDown() override
    {
        for (SpectrumViews& v : gSections.views) v = SpectrumViews{};
    }

    // A freshly started server with `devices` modules, before the defaults.
    void Start(int devices)
    {
        ResetServerState();
        gStatus[0].state = 1;
        gStatus[0].totalsum = 99.0;
        gIni.devices = devices;
        gDef.nbase = devices * kMaxInputs;
        for (int s = 0; s < kMaxSpectra; ++s) {
            gSections.views[s].roiview = &sections_->rois[s];
            gSections.views[s].valueview = sections_->values[s];
            gSections.views[s].textview = &sections_->texts[s];
            // Leftovers of an earlier run that the defaults must clear.
            sections_->rois[s].pair[3] = {10, 20};
            sections_->values[s][SpectrumValue::calch + 15] = 7.0;
        }
        DoubleLog().clear();
    }

    std::string Name(int s) const { return sections_->texts[s].cmline[kCmlineName]; }
    double Value(int s, int i) const { return sections_->values[s][i]; }
    bool Logged(const std::string& line) const
    {
        const auto& log = DoubleLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    std::unique_ptr<Sections> sections_;
};

TEST_F(InitDefaultsTest, OneModule)
{
    Start(1);
    InitDefaults();

    const TAVSetting& a = gTav[0];
    EXPECT_EQ(a.sweepmode, 0xB080u);
    EXPECT_EQ(a.sequences, 1);
    EXPECT_EQ(a.cycles, 1);
    EXPECT_EQ(a.prena, 0u);
    EXPECT_EQ(a.sysnum, 1);
    EXPECT_DOUBLE_EQ(a.timepreset, 1000.0);
    EXPECT_DOUBLE_EQ(a.swpreset, 1.0);
    for (uint32_t v : a.vdac) EXPECT_EQ(v, 0x92Cu);
    EXPECT_EQ(gModuleRecord[0].Thresholds[6], 0x92C);
    EXPECT_EQ(gModuleRecord[0].Thresholds[7], 0x92C);
    EXPECT_EQ(gModuleRecord[0].time_patch, 0x1c);
    EXPECT_EQ(gModuleRecord[0].ModelType, 4u);
    EXPECT_EQ(gModule[0].PllValue, FreqToPllValue(1.25e10));
    // range 4096 at bin shift 0 with speed code 6: 4096 >> 6, plus 1.
    EXPECT_EQ(gModule[0].lstchan, 65);

    EXPECT_EQ(gDat.fmt, 1);
    EXPECT_EQ(gDat.lumfmt, 1);
    EXPECT_EQ(gDat.smoothpts, 5);
    EXPECT_STREQ(gDat.lumname, "TEST.lum"); // the next LUM name, auto-increment off
    EXPECT_TRUE(Logged("SetupRemoteLink"));

    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Name(s), "A" + std::to_string(s + 1));
        EXPECT_STREQ(sections_->texts[s].datfile, ("specA" + std::to_string(s + 1) + ".asc").c_str());
        EXPECT_STREQ(sections_->texts[s].calunit, "nsec");
        EXPECT_EQ(gSetting[s].range, 4096u);
        EXPECT_EQ(gSetting[s].roimin, 0);
        EXPECT_EQ(gSetting[s].roimax, 4096);
        EXPECT_EQ(gSetting[s].cftfak, 0x02580100u);
        EXPECT_EQ(gSetting[s].active, 1u);
        EXPECT_DOUBLE_EQ(Value(s, SpectrumValue::calfact), 0.08);
        EXPECT_DOUBLE_EQ(Value(s, SpectrumValue::calch + 15), 0.0);
        EXPECT_EQ(sections_->rois[s].pair[3].end, 0u);
        EXPECT_EQ(gDef.activewords[s], 1u);
        EXPECT_EQ(gDef.sysnums[s], 1u);
        EXPECT_EQ(gSections.MappedRange[s], 0u);
    }
    for (int s = 8; s < kMaxSpectra; ++s) {
        SettingData zero{};
        EXPECT_EQ(std::memcmp(&gSetting[s], &zero, sizeof zero), 0) << s;
    }
    EXPECT_EQ(gStatus[0].state, 0u);
    EXPECT_EQ(gStatus[0].totalsum, 0.0);
    EXPECT_EQ(gDef.reserved12, 0);
}

TEST_F(InitDefaultsTest, FourModulesCopyModuleAButKeepTheirOwnClockAndModel)
{
    Start(4);
    gModule[1].speedsel = 2; // 100 ps clock, speed code 5
    gModule[1].speed = 5;
    gModule[2].type = 6;
    gTav[2].extclk = 1;
    InitDefaults();

    // Spectrum s is input s / 4 + 1 of module s % 4.
    EXPECT_EQ(Name(0), "A1");
    EXPECT_EQ(Name(1), "B1");
    EXPECT_EQ(Name(2), "C1");
    EXPECT_EQ(Name(3), "D1");
    EXPECT_EQ(Name(4), "A2");
    EXPECT_EQ(Name(31), "D8");
    EXPECT_STREQ(sections_->texts[6].datfile, "specC2.asc");

    for (int m = 1; m < 4; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(gTav[m].sweepmode, gTav[0].sweepmode);
        EXPECT_DOUBLE_EQ(gTav[m].timepreset, 1000.0);
        EXPECT_EQ(gTav[m].vdac[3], 0x92Cu);
        EXPECT_EQ(gModuleRecord[m].Thresholds[7], 0x92C);
        EXPECT_EQ(gModule[m].lstchan, gModule[0].lstchan);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(gSetting[m + 4 * k].range, 4096u);
            EXPECT_EQ(gSetting[m + 4 * k].active, 1u);
        }
    }
    EXPECT_EQ(gTav[2].extclk, 1);
    EXPECT_EQ(gTav[1].extclk, 0);
    EXPECT_EQ(gModuleRecord[2].ModelType, 6u);
    EXPECT_EQ(gModuleRecord[1].ModelType, 4u);
    // The model 6 module starts its sweeps at the start input: first channel 1, no start event
    // in channel 0 of its first input. The others keep 0.
    for (int m = 0; m < 4; ++m) EXPECT_EQ(gTav[m].fstchan, m == 2 ? 1.0 : 0.0) << m;

    // Module A's spectra keep the plain bin width; the others get that of their own clock.
    EXPECT_EQ(gModule[1].PllValue, FreqToPllValue(1e10));
    EXPECT_DOUBLE_EQ(Value(0, SpectrumValue::calfact), 0.08);
    EXPECT_EQ(gSetting[0].caluse, 0);
    EXPECT_DOUBLE_EQ(Value(1, SpectrumValue::calfact), CalcBinWidth(1e10, 1, 0));
    EXPECT_DOUBLE_EQ(Value(1, SpectrumValue::calfact), 0.2);
    EXPECT_DOUBLE_EQ(Value(1 + 4 * 7, SpectrumValue::calfact), 0.2);
    EXPECT_EQ(gSetting[1].caluse, 1);
    EXPECT_EQ(gSetting[1 + 4].caluse, 0) << "only the first spectrum's time calibration is in use";
    EXPECT_DOUBLE_EQ(Value(2, SpectrumValue::calfact), 0.08);
}

TEST_F(InitDefaultsTest, InputsBeyondTofnum)
{
    Start(2);
    gModule[0].tofnum = 4;
    gModule[1].tofnum = 2;
    InitDefaults();
    // Module A: inputs 5 to 8 (spectra 8, 10, 12, 14) are off.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(gSetting[2 * k].active, k < 4 ? 1u : 0u) << k;
    // Module B takes module A's first spectrum on all its inputs, whatever its tofnum.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(gSetting[1 + 2 * k].active, 1u) << k;
    EXPECT_EQ(Name(3), "B2");
}

TEST_F(InitDefaultsTest, ModuleAAt100psHasTheWiderBin)
{
    Start(1);
    gModule[0].speedsel = 1;
    InitDefaults();
    EXPECT_EQ(gModule[0].PllValue, FreqToPllValue(1e10));
    EXPECT_DOUBLE_EQ(Value(0, SpectrumValue::calfact), 0.1);
    EXPECT_DOUBLE_EQ(Value(7, SpectrumValue::calfact), 0.1);
}

TEST_F(InitDefaultsTest, ModuleSetTo100psAt80psClockIsSwitched)
{
    Start(2);
    gTav[1].sweepmode = SweepMode::Res100ps; // as an earlier setting left it
    InitDefaults();
    // Register 0x05 of module B at 100 ps, and its clock with it.
    EXPECT_EQ(gModuleRecord[1].ClockCtrlCopy, 0x8020);
    EXPECT_EQ(gModule[1].PllValue, FreqToPllValue(1e10));
}

TEST_F(InitDefaultsTest, SectionsNotMappedAreSkipped)
{
    Start(1);
    for (SpectrumViews& v : gSections.views) v = SpectrumViews{};
    InitDefaults();
    EXPECT_EQ(gSetting[3].range, 4096u);
}

} // namespace
