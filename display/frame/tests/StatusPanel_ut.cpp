// The status panel's rules: template choice per family, FIFO gauge, field texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DeviceFamily.h"
#include "StatusPanel.h"

namespace {

PanelFacts Korv(int modules, int inputs, int baseSpectra, int statusbox = 1)
{
    PanelFacts f{};
    f.family = FamilyKorv;
    f.statusbox = statusbox;
    f.modules = modules;
    f.baseSpectra = baseSpectra;
    f.highestActive = baseSpectra;
    for (int& i : f.inputs) i = inputs;
    for (int k = 0; k < 8; ++k) f.active[k] = k < baseSpectra;
    f.activeEnd = baseSpectra;
    return f;
}

TEST(StatusPanelRules, KorvTemplatesByModulesAndInputs)
{
    struct Case {
        PanelFacts facts;
        const char* name;
        bool select;
    };
    PanelFacts sixInputsFifthOff = Korv(1, 6, 6);
    sixInputsFifthOff.active[5] = false;
    PanelFacts eightInputsEighthOff = Korv(1, 8, 8);
    eightInputsEighthOff.active[7] = false;
    const Case cases[] = {
        {Korv(1, 1, 1), "TAVTAT1", false},
        {Korv(1, 3, 3), "TAVTAT3", false},
        {Korv(1, 4, 4), "TAVTAT4", false},
        {Korv(1, 0, 1), "TAVTAT1", false},
        {sixInputsFifthOff, "TAVTAT5", false},
        {Korv(1, 6, 6), "TAVTAT6", false},
        {eightInputsEighthOff, "TAVTAT7", false},
        {Korv(1, 8, 8), "TAVTAT8", false},
        {Korv(1, 8, 8, 2), "TAVTAT8L", false},
        {Korv(2, 2, 4), "TAVTAT2X2", false},
        {Korv(2, 4, 8), "TAVTAT16", false},
        {Korv(3, 2, 6), "TAVTAT2X3", false},
        {Korv(3, 4, 12), "TAVTAT24", false},
        {Korv(4, 4, 16), "TAVTATM4", true},
        {Korv(4, 5, 20), "TAVTATM", true},
        {Korv(4, 8, 32, 2), "TAVTATML", true},
        {Korv(1, 1, 1, 0), "", false},
    };
    for (const Case& c : cases) {
        const PanelTemplate t = ChooseStatusPanel(c.facts);
        EXPECT_EQ(t.name, c.name) << c.name;
        EXPECT_EQ(t.selectMode, c.select) << c.name;
    }
    // Nine active spectra on one module take a two-module panel.
    PanelFacts nine = Korv(1, 8, 8);
    nine.highestActive = 9;
    EXPECT_EQ(ChooseStatusPanel(nine).name, "TAVTAT16");
}

TEST(StatusPanelRules, OtherFamiliesNameTheirTemplates)
{
    PanelFacts f{};
    f.statusbox = 1;
    f.family = FamilyLum3;
    f.highestActive = 5;
    EXPECT_EQ(ChooseStatusPanel(f).name, "STATUS8DLG");
    f.family = FamilyRivos;
    f.highestActive = 13;
    f.statusbox = 2;
    EXPECT_EQ(ChooseStatusPanel(f).name, "RVSTAT16DLGL");
    f = Korv(2, 4, 8);
    f.family = FamilyPeln;
    EXPECT_EQ(ChooseStatusPanel(f).name, "TAVTAT12");
    // One module: the KORV rule from "TAVTAT6" down.
    f = Korv(1, 8, 6);
    f.active[7] = true;
    EXPECT_EQ(ChooseStatusPanel(f).name, "TAVTAT8");
    f.family = FamilyRizev;
    EXPECT_EQ(ChooseStatusPanel(f).name, "TAVTAT6");
    f = PanelFacts{};
    f.family = FamilyLum4;
    f.statusbox = 1;
    f.modules = 1;
    f.defWord0 = 9;
    EXPECT_EQ(ChooseStatusPanel(f).name, "");
    f.defWord0 = 4;
    EXPECT_EQ(ChooseStatusPanel(f).name, "TAVTATA4");
    f.modules = 3;
    EXPECT_TRUE(ChooseStatusPanel(f).selectMode);
    f = PanelFacts{};
    f.family = FamilyNubis;
    f.statusbox = 2;
    f.modules = 1;
    f.scalerModules = 1;
    f.extended = true;
    EXPECT_EQ(ChooseStatusPanel(f).name, "TAVTATTAV1LX");
    f.analyzerModules = 1;
    f.modules = 2;
    const PanelTemplate both = ChooseStatusPanel(f);
    EXPECT_EQ(both.name, "TAVTATZMMLX");
    EXPECT_TRUE(both.selectMode);
}

TEST(StatusPanelRules, FifoGaugeAndFieldTexts)
{
    EXPECT_EQ(KorvFifoGauge(10737420.96 * 50.7, 1), 50);
    EXPECT_EQ(KorvFifoGauge(171798702.72 * 99.99, 5), 99);
    EXPECT_EQ(KorvFifoGauge(42949675.68 * 12.5, 3), 12);
    EXPECT_EQ(KorvFifoGauge(1e30, 2), 100);
    EXPECT_EQ(KorvFifoGauge(-5, 2), 0);
    EXPECT_EQ(KorvFifoGauge(std::numeric_limits<double>::quiet_NaN(), 2), 0);
    EXPECT_EQ(KorvFifoGauge(1e9, 0), -1);
    EXPECT_EQ(KorvFifoGauge(1e9, 6), -1);
    EXPECT_STREQ(KorvFifoCaption(0), "0GB FIFO:");
    EXPECT_STREQ(KorvFifoCaption(5), "16GB FIFO:");
    EXPECT_STREQ(KorvFifoCaption(6), "");
    EXPECT_STREQ(KorvStateText(1), "      ON");
    EXPECT_STREQ(KorvStateText(3), "READ OUT");
    EXPECT_STREQ(KorvStateText(2), "     OFF");
    EXPECT_EQ(Thousands(1234567), "1,234,567");
    EXPECT_EQ(Thousands(999), "999");
    EXPECT_EQ(InputLabel(2, 3), "C4");
    EXPECT_EQ(InputLabel(4, 1), "E2");
    EXPECT_EQ(InputLabel(4, 2), "");
}

} // namespace
