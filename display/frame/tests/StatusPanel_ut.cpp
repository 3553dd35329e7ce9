// The status panel's rules: the template of every family, the module field texts, and the lines
// of the families on a recorded panel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "StatusPanel.h"
#include "StatusPanelLines.h"

namespace {

PanelFacts Facts(int family, int modules, int inputs, int baseSpectra, int statusbox = 1)
{
    PanelFacts f{};
    f.family = family;
    f.statusbox = statusbox;
    f.modules = modules;
    f.baseSpectra = baseSpectra;
    f.highestActive = baseSpectra;
    for (int& i : f.inputs) i = inputs;
    for (int k = 0; k < 8; ++k) f.active[k] = k < baseSpectra;
    f.activeEnd = baseSpectra;
    return f;
}

struct TemplateCase {
    PanelFacts facts;
    std::string name;
    bool select;
};

void ExpectTemplates(const std::vector<TemplateCase>& cases)
{
    const std::set<std::string> written(std::begin(kPanelTemplates), std::end(kPanelTemplates));
    for (const TemplateCase& c : cases) {
        const PanelTemplate t = ChooseStatusPanel(c.facts);
        EXPECT_EQ(t.name, c.name) << c.name;
        EXPECT_EQ(t.selectMode, c.select) << c.name;
        // Every template the rule names is among the program's resources.
        if (!t.name.empty()) {
            EXPECT_TRUE(written.count(t.name)) << t.name;
        }
    }
}

TEST(StatusPanelRules, KorvTemplatesByModulesAndInputs)
{
    PanelFacts sixInputsFifthOff = Facts(FamilyKorv, 1, 6, 6);
    sixInputsFifthOff.active[5] = false;
    PanelFacts eightInputsEighthOff = Facts(FamilyKorv, 1, 8, 8);
    eightInputsEighthOff.active[7] = false;
    // Nine active spectra on one module take a two-module panel.
    PanelFacts nine = Facts(FamilyKorv, 1, 8, 8);
    nine.highestActive = 9;
    ExpectTemplates({
        {Facts(FamilyKorv, 1, 1, 1), "TAVTAT1", false},
        {Facts(FamilyKorv, 1, 3, 3), "TAVTAT3", false},
        {Facts(FamilyKorv, 1, 4, 4), "TAVTAT4", false},
        {Facts(FamilyKorv, 1, 0, 1), "TAVTAT1", false},
        {sixInputsFifthOff, "TAVTAT5", false},
        {Facts(FamilyKorv, 1, 6, 6), "TAVTAT6", false},
        {eightInputsEighthOff, "TAVTAT7", false},
        {Facts(FamilyKorv, 1, 8, 8), "TAVTAT8", false},
        {Facts(FamilyKorv, 1, 8, 8, 2), "TAVTAT8L", false},
        {nine, "TAVTAT16", false},
        {Facts(FamilyKorv, 2, 2, 4), "TAVTAT2X2", false},
        {Facts(FamilyKorv, 2, 4, 8), "TAVTAT16", false},
        {Facts(FamilyKorv, 3, 2, 6), "TAVTAT2X3", false},
        {Facts(FamilyKorv, 3, 4, 12), "TAVTAT24", false},
        {Facts(FamilyKorv, 4, 4, 16), "TAVTATM4", true},
        {Facts(FamilyKorv, 4, 5, 20), "TAVTATM", true},
        {Facts(FamilyKorv, 4, 8, 32, 2), "TAVTATML", true},
        {Facts(FamilyKorv, 1, 1, 1, 0), "", false},
    });
}

TEST(StatusPanelRules, Lum3AndRivosTemplatesBySpectraInUse)
{
    const struct {
        int n;
        const char* size;
    } rows[] = {{1, "2"}, {2, "2"}, {3, "4"}, {4, "4"}, {5, "8"}, {8, "8"}, {9, "12"}, {12, "12"}, {13, "16"}, {16, "16"}};
    std::vector<TemplateCase> cases;
    for (int family : {FamilyLum3, FamilyRivos}) {
        const std::string prefix = family == FamilyLum3 ? "STATUS" : "RVSTAT";
        for (const auto& r : rows) cases.push_back({Facts(family, 0, 4, r.n), prefix + r.size + "DLG", false});
        cases.push_back({Facts(family, 0, 4, 6, 2), prefix + "8DLGL", false});
    }
    ExpectTemplates(cases);
}

TEST(StatusPanelRules, PelnAndRizevTemplatesByModulesAndSpectra)
{
    for (int family : {FamilyPeln, FamilyRizev}) {
        PanelFacts fiveActive = Facts(family, 1, 6, 6);
        fiveActive.active[5] = false;
        fiveActive.activeEnd = 5;
        // The seventh and eighth inputs of the KORV rule are not offered.
        PanelFacts eight = Facts(family, 1, 8, 6);
        eight.active[6] = eight.active[7] = true;
        ExpectTemplates({
            {Facts(family, 1, 2, 2), "TAVTAT2", false},
            {Facts(family, 1, 6, 6), "TAVTAT6", false},
            {eight, "TAVTAT6", false},
            {fiveActive, "TAVTAT5", false},
            {Facts(family, 1, 6, 7), "TAVTAT12", false},
            {Facts(family, 2, 1, 2), "TAVTAT12", false},
            {Facts(family, 2, 6, 12, 2), "TAVTAT12L", false},
            {Facts(family, 1, 6, 13), "TAVTAT18", false},
            {Facts(family, 3, 1, 3), "TAVTAT18", false},
        });
    }
}

TEST(StatusPanelRules, Lum4TemplatesByFurtherSpectraAndModules)
{
    auto lum4 = [](int modules, int activeEnd, int w, int n, int further0 = 0) {
        PanelFacts f = Facts(FamilyLum4, modules, 6, n);
        f.activeEnd = activeEnd;
        f.defWord0 = w;
        f.furtherOfModule0 = further0;
        return f;
    };
    ExpectTemplates({
        {lum4(1, 6, 0, 6), "TAVTAT6", false},
        {lum4(1, 4, 0, 4), "TAVTAT4", false},
        {lum4(2, 12, 0, 12), "TAVTAT12", false},
        {lum4(3, 18, 0, 18), "TAVTAT18", false},
        // Two or three modules of few inputs: still a block for each module.
        {lum4(2, 4, 0, 4), "TAVTAT12", false},
        {lum4(3, 6, 0, 6), "TAVTAT18", false},
        {lum4(1, 6, 2, 8), "TAVTAT6A2", false},
        {lum4(1, 6, 3, 9), "TAVTAT6A4", false},
        {lum4(1, 6, 5, 11), "TAVTAT6A8", false},
        {lum4(2, 6, 1, 8), "TAVTAT6A8", true},
        {lum4(1, 0, 2, 2), "TAVTATA2", false},
        {lum4(1, 0, 4, 4), "TAVTATA4", false},
        {lum4(1, 0, 8, 8), "TAVTATA8", false},
        {lum4(1, 0, 9, 9), "", false},
        {lum4(2, 0, 4, 8, 4), "TAVTATA2X4", false},
        {lum4(2, 0, 8, 16, 8), "TAVTATA16", false},
        {lum4(3, 0, 2, 6), "TAVTATA8", true},
    });
}

TEST(StatusPanelRules, NubisTemplatesByModuleKinds)
{
    auto nubis = [](int scalers, int analyzers, int n = 2, int slots = 2) {
        PanelFacts f = Facts(FamilyNubis, scalers + analyzers, 2, n);
        f.scalerModules = scalers;
        f.analyzerModules = analyzers;
        f.baseSlots = slots;
        return f;
    };
    PanelFacts twoInputs = nubis(1, 0);
    twoInputs.module0Bit17 = true;
    PanelFacts largeExtended = nubis(1, 1);
    largeExtended.statusbox = 2;
    largeExtended.extended = true;
    PanelFacts extended = nubis(0, 2, 6, 4);
    extended.extended = true;
    ExpectTemplates({
        {nubis(1, 0), "TAVTATTAV1", false},
        {twoInputs, "TAVTATTAV2", false},
        {nubis(2, 0), "TAVTATTAV4", false},
        {nubis(3, 0), "TAVTATTAV6", false},
        {nubis(4, 0), "TAVTATTAV6", false},
        {nubis(0, 1, 3, 2), "TAVTATZOB1", false},
        {nubis(0, 1, 4, 2), "TAVTATZOB2", false},
        {nubis(0, 1, 6, 2), "TAVTATZOB4", false},
        {nubis(0, 1, 7, 2), "", false},
        {nubis(0, 2, 6, 4), "TAVTATZOB8", false},
        {extended, "TAVTATZOB8X", false},
        {nubis(0, 3), "TAVTATZOB12", false},
        {nubis(0, 4), "TAVTATZOB16", false},
        {nubis(1, 1), "TAVTATZMM", true},
        {largeExtended, "TAVTATZMMLX", true},
        {nubis(5, 0), "TAVTATTAVM", true},
        {nubis(0, 5), "TAVTATZOBM", true},
        {nubis(0, 0), "", false},
    });
}

TEST(StatusPanelRules, ModuleFieldTextsByFamily)
{
    struct StateCase {
        int family;
        uint32_t state;
        uint32_t memory;
        int modules;
        const char* text;
        int idButton;
    };
    const StateCase states[] = {
        {FamilyKorv, 1, 0, 2, "      ON", 0},        {FamilyKorv, 3, 0, 2, "READ OUT", 1},
        {FamilyKorv, 2, 0, 2, "     OFF", 1},        {FamilyKorv, 0, 0, 1, "     OFF", 0},
        {FamilyPeln, 3, 1, 2, "READ OUT", 1},        {FamilyLum4, 1, 1, 2, "      ON", 0},
        {FamilyLum4, 3, 1, 2, "READ OUT", -1},       {FamilyLum4, 8, 1, 2, "Initializing", -1},
        {FamilyLum4, 16, 1, 2, "Calibrating", -1},   {FamilyLum4, 0, 1, 2, "     OFF", 1},
        {FamilyLum4, 0, 0, 2, "     OFF", 0},        {FamilyLum4, 0, 1, 1, "     OFF", 0},
        {FamilyNubis, 3, 1, 2, "      ON", 0},       {FamilyNubis, 4, 1, 2, "READ OUT", -1},
        {FamilyNubis, 0x20, 1, 2, "     OFF", 1},
    };
    for (const StateCase& c : states) {
        EXPECT_STREQ(ModuleStateText(c.family, c.state), c.text) << c.family << " " << c.state;
        EXPECT_EQ(IdButtonByState(c.family, c.state, c.memory, c.modules), c.idButton) << c.family << " " << c.state;
    }

    struct FifoCase {
        int family;
        uint32_t memory;
        double level;
        const char* caption; // null: not written
        int gauge;
    };
    const FifoCase fifos[] = {
        {FamilyKorv, 8 | 1, 10737420.96 * 50.7, "1GB FIFO:", 50},
        {FamilyKorv, 8 | 5, 171798702.72 * 99.99, "16GB FIFO:", 99},
        {FamilyKorv, 3, 42949675.68 * 12.5, nullptr, 12},
        {FamilyKorv, 8, 1e9, "0GB FIFO:", -1},
        {FamilyPeln, 1, 1342177.28 * 40.5, "1GB FIFO:", 40},
        {FamilyRizev, 3, 2684354.56 * 40.5, "2GB FIFO:", 40},
        {FamilyLum4, 2, 1e9, nullptr, -1},
        {FamilyNubis, 1, 1342177.28 * 33.3, "128 MB FIFO:", 33},
        {FamilyNubis, 3, 335544.32 * 20.5, " 32 MB FIFO:", 20},
        {FamilyNubis, 5, 83886.08 * 70.9, "  8 MB FIFO:", 70},
        // A full FIFO of 8 kB (8192 bytes) fills the gauge.
        {FamilyNubis, 7, 8192, "  8 kB FIFO:", 100},
        {FamilyNubis, 7, 4096, "  8 kB FIFO:", 50},
        {FamilyPeln, 1, 1e30, "1GB FIFO:", 100},
        {FamilyPeln, 1, -5, "1GB FIFO:", 0},
        {FamilyNubis, 1, std::numeric_limits<double>::quiet_NaN(), "128 MB FIFO:", 0},
    };
    for (const FifoCase& c : fifos) {
        const char* caption = FifoCaption(c.family, c.memory);
        EXPECT_EQ(caption ? std::string(caption) : "<none>", c.caption ? c.caption : "<none>")
            << c.family << " " << c.memory;
        EXPECT_EQ(FifoGauge(c.family, c.level, c.memory), c.gauge) << c.family << " " << c.memory;
    }

    EXPECT_STREQ(ClockText(FamilyKorv, 1, 0, 8), "Ext. Clk");
    EXPECT_STREQ(ClockText(FamilyKorv, 0, 1u << 8, 8), "Oven Osc");
    EXPECT_STREQ(ClockText(FamilyKorv, 0, 0, 8), "");
    EXPECT_EQ(ClockText(FamilyKorv, 1, 0, 0), nullptr);
    EXPECT_STREQ(ClockText(FamilyNubis, 3, 0, 0), "Ext. Clk");
    EXPECT_STREQ(ClockText(FamilyLum4, 2, 1u << 8, 1), "");
    EXPECT_EQ(Thousands(1234567), "1,234,567");
    EXPECT_EQ(Count(1234567, false), "1234567");
    EXPECT_EQ(InputLabel(2, 3), "C4");
    EXPECT_EQ(InputLabel(4, 1), "E2");
    EXPECT_EQ(InputLabel(4, 2), "");
    EXPECT_EQ(FurtherLabel(5, 7), "f_8");
}

// The panel's controls as the rules left them.
class RecordedPanel : public PanelControls {
public:
    void SetText(int id, const std::string& t) override { text[id] = t; }
    void Show(int id, bool on) override { shown[id] = on; }
    void Check(int id, bool on) override { checked[id] = on; }
    void InitGauge(int id) override { gauge[id] = 0; }
    void SetGauge(int id, int position) override { gauge[id] = position; }
    void FillCombo(int id, const std::vector<std::string>& entries, int selected) override
    {
        combos[id] = entries;
        comboSelection[id] = selected;
    }
    std::string Text(int id) const
    {
        auto it = text.find(id);
        return it == text.end() ? "<unset>" : it->second;
    }
    std::map<int, std::string> text;
    std::map<int, bool> shown, checked;
    std::map<int, int> gauge, comboSelection;
    std::map<int, std::vector<std::string>> combos;
};

// The server's records of a family as the panel reads them; values sections live in the test.
class PanelLinesTest : public DisplayFixture {
protected:
    void Family(const char* device, int modules, int baseSpectra, int baseSlots)
    {
        ParseOptionLine((std::string("/device=") + device).c_str());
        gPanel = StatusPanelState{};
        gServer.cdef.def.nmodules = modules;
        gServer.compact.baseSpectra = baseSpectra;
        gServer.cdef.def.nbaseslots = baseSlots;
        for (int s = 0; s < kMaxSpectra; ++s) gServer.settings[s].active = 1;
    }
    double& Value(int s, int slot)
    {
        std::vector<double>& v = values_[s];
        if (v.empty()) {
            v.assign(448, 0.0);
            gServer.views[s].valueview = v.data();
            gServer.bytes[s].values = v.size() * sizeof(double);
        }
        return v[slot];
    }
    static StatusData Status(uint32_t state, double realtime, double total, double sweeps = 0, double starts = 0)
    {
        StatusData st{};
        st.state = state;
        st.realtime = realtime;
        st.fifofull = 1.5;
        st.totalsum = total;
        st.roisum = total / 2;
        st.roirate = 12.25;
        st.sweeps = sweeps;
        st.starts = starts;
        return st;
    }
    std::map<int, std::vector<double>> values_;
    RecordedPanel panel_;
};

// LUM3 and RIVOS: record 0 is the system record and spectrum s has record s + 1, so the panel
// reads one record more than there are spectra, and the last spectrum has its line.
TEST_F(PanelLinesTest, Lum3AndRivosShowTheSystemRecordAndEverySpectrum)
{
    Family("LUM3", 0, 4, 0);
    EXPECT_EQ(PanelStatusRecords(), 5);
    gServer.status[0] = Status(1, 10.5, 4000, 100);
    gServer.status[0].fifofull = 0.125;
    gServer.status[4] = Status(0, 9.25, 1234567, 0);
    ShowAllSpectra(panel_);
    EXPECT_EQ(panel_.Text(kSystemIds.state), "ON  ");
    EXPECT_EQ(panel_.Text(kSystemIds.time), "0.125");
    EXPECT_EQ(panel_.Text(kSystemIds.realtime), "10.500");
    EXPECT_EQ(panel_.Text(kSystemIds.total), "4,000");
    EXPECT_EQ(panel_.Text(kSystemIds.rate), "12.25");
    EXPECT_EQ(panel_.Text(kSystemIds.sweeps), "100.00");
    const SpectrumLineIds& last = kSpectrumLineIds[3];
    EXPECT_EQ(panel_.Text(last.realtime), "9.250");
    EXPECT_EQ(panel_.Text(last.fifofull), "1.50");
    EXPECT_EQ(panel_.Text(last.total), "1,234,567");
    EXPECT_EQ(panel_.Text(last.roiSum), "617,284");
    EXPECT_EQ(panel_.Text(last.sweeps), "0");
    EXPECT_EQ(panel_.Text(last.state), "<unset>");

    Family("RIVOS", 0, 4, 0);
    panel_ = RecordedPanel{};
    gServer.status[0].state = 0b0101; // spectra 0 and 2 run
    gServer.status[2] = Status(0, 1, 5, 2500, 77.5);
    ShowAllSpectra(panel_);
    EXPECT_EQ(panel_.Text(kSystemIds.state), "<unset>");
    EXPECT_EQ(panel_.Text(kSystemIds.time), "0.125");
    const char* expected[] = {"ON  ", "OFF ", "ON  ", "OFF "};
    for (int line = 0; line < 4; ++line) EXPECT_EQ(panel_.Text(kSpectrumLineIds[line].state), expected[line]) << line;
    EXPECT_EQ(panel_.Text(kSpectrumLineIds[1].starts), "77.500");
    EXPECT_EQ(panel_.Text(kSpectrumLineIds[1].sweeps), "2,500");
}

// PELN: a module per six inputs; the KORV lines with the gauge and data-lost bit of the family.
TEST_F(PanelLinesTest, PelnShowsTheKorvLinesWithItsOwnGaugeAndDataLostBit)
{
    Family("PELN", 0, 12, 0);
    EXPECT_EQ(PanelModules(), 2);
    gServer.tav[0].memmode = 3;             // present, 2 GB
    gServer.tav[1].memmode = 1;
    Value(0, 17) = 2684354.56 * 25.5;
    Value(0, 15) = 1u << 5;                 // data lost
    Value(1, 15) = 2 | (1u << 5);
    Value(1, 17) = 1342177.28 * 75.2;
    gServer.status[0] = Status(1, 3.5, 100, 42, 7);
    gServer.status[1] = Status(3, 4.25, 200, 43, 8);
    gServer.status[11] = Status(0, 0, 5555);
    ShowAllSpectra(panel_);
    const PanelBlockIds& a = kPanelBlockIds[0];
    const PanelBlockIds& b = kPanelBlockIds[1];
    EXPECT_EQ(panel_.Text(a.state), "      ON");
    EXPECT_FALSE(panel_.shown[a.idButton]);
    EXPECT_EQ(panel_.gauge[a.gauge], 25);
    EXPECT_TRUE(panel_.checked[a.dataLost]);
    EXPECT_EQ(panel_.Text(a.time), "3.500");
    // Module B's block has no state line without select mode; its data-lost box follows the
    // status word only when its low two bits say it is valid.
    EXPECT_EQ(panel_.Text(b.state), "<unset>");
    EXPECT_EQ(panel_.Text(b.time), "4.250");
    EXPECT_EQ(panel_.gauge[b.gauge], 75);
    EXPECT_TRUE(panel_.checked[b.dataLost]);
    EXPECT_EQ(panel_.Text(kInputLineIds[11].total), "5,555");
    EXPECT_EQ(panel_.Text(kInputLineIds[0].total), "100");
}

// Four KORV modules of four inputs: select mode keeps a block per module; choosing C shows C's
// four inputs (spectra 2, 6, 10, 14) in the first four lines.
TEST_F(PanelLinesTest, KorvSelectModeShowsTheChosenModulesInputs)
{
    Family("KORV", 4, 16, 16);
    gPanel.selectMode = 1;
    for (int s = 0; s < 16; ++s) gServer.status[s] = Status(s == 2 ? 1 : 0, 1, 1000 + s);
    SelectPanelModule(panel_, 2);
    EXPECT_EQ(gPanel.selectedModule, 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(panel_.Text(kInputLineIds[i].button), "C" + std::to_string(i + 1)) << i;
        EXPECT_EQ(panel_.Text(kInputLineIds[i].total), Thousands(1002 + 4 * i)) << i;
    }
    EXPECT_EQ(panel_.Text(kInputLineIds[4].total), "<unset>");
    EXPECT_EQ(panel_.Text(kPanelBlockIds[2].state), "      ON");
    EXPECT_EQ(panel_.Text(kPanelBlockIds[0].state), "     OFF");
}

// LUM4 in select mode: the chosen module in block 0, its input spectra in lines s / M, its
// further spectra numbered within the module, and their input flags.
TEST_F(PanelLinesTest, Lum4SelectModeShowsTheChosenModuleAndItsFurtherSpectra)
{
    // Four modules with one input each (spectra 0..3), further spectra 4 (A), 5 (B), 6 (C), 7 and
    // 8 (D).
    Family("LUM4", 4, 9, 4);
    const int further[4] = {1, 1, 1, 2};
    std::copy(further, further + 4, gServer.cdef.furtherspectra);
    gPanel.selectMode = 1;
    gPanel.selectedModule = 3;
    for (int m = 0; m < 4; ++m) gServer.tav[m].memmode = 1;
    gServer.status[3] = Status(8, 1, 300, 900, 901);
    gServer.mstatus[3].time = 6.5;
    const double values[5] = {1.25, 1234567, 2.5, 3.75, 9876};
    std::copy(values, values + 5, gServer.mstatus[3].values);
    gServer.status[8] = Status(0, 2.125, 700, 0, 1234567);
    Value(8, 15) = 0b1111;                  // both flags valid, both set
    Value(7, 15) = 0b0001;                  // flag A valid, clear
    Value(4, 15) = 0b0101;                  // module A's: not shown
    ShowAllSpectra(panel_);
    const PanelBlockIds& block = kPanelBlockIds[0];
    EXPECT_EQ(panel_.Text(block.state), "Initializing");
    EXPECT_EQ(panel_.Text(block.time), "6.500");
    const char* shown[5] = {"1.250", "1,234,567", "2.50", "3.75", "9,876"};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(panel_.Text(block.lum4Values[k]), shown[k]) << k;
    EXPECT_EQ(panel_.Text(block.sweeps), "900");
    EXPECT_EQ(panel_.Text(kInputLineIds[0].total), "300");
    EXPECT_EQ(panel_.Text(kInputLineIds[1].total), "<unset>");
    // Module D's second further spectrum (8) is its line 1: the further spectra of every module
    // before D are counted off, C's too.
    EXPECT_EQ(panel_.Text(kSpectrumLineIds[1].realtime), "2.125");
    EXPECT_EQ(panel_.Text(kSpectrumLineIds[1].starts), "1234567");
    EXPECT_EQ(panel_.Text(kSpectrumLineIds[2].realtime), "<unset>");
    EXPECT_EQ(gPanel.flagA[3], 1);
    EXPECT_EQ(gPanel.flagB[3], 1);
    EXPECT_TRUE(panel_.checked[kLum4FlagIds[0][0]]);
    EXPECT_TRUE(panel_.checked[kLum4FlagIds[0][1]]);
    EXPECT_EQ(gPanel.flagA[0], 0);

    // Choosing module A shows its flags, stored when its line was last shown.
    gPanel.flagA[0] = 1;
    SelectPanelModule(panel_, 0);
    EXPECT_TRUE(panel_.checked[kLum4FlagIds[0][0]]);
    EXPECT_FALSE(panel_.checked[kLum4FlagIds[0][1]]);
    EXPECT_EQ(panel_.Text(kSpectrumLineIds[0].button), "a_1");
    // A click on a flag puts it back.
    panel_.checked[kLum4FlagIds[0][0]] = false;
    EXPECT_TRUE(PutBackIndicator(panel_, kLum4FlagIds[0][0]));
    EXPECT_TRUE(panel_.checked[kLum4FlagIds[0][0]]);
}

// The stored states are kept per module for all six modules a family can have, and every
// indicator box of the panel puts its state back.
TEST_F(PanelLinesTest, StatesOfSixModulesAndEveryIndicatorBox)
{
    Family("LUM4", 6, 12, 6);
    for (int m = 0; m < 6; ++m) {
        gServer.cdef.furtherspectra[m] = 1;
        gServer.tav[m].memmode = 1;
    }
    gPanel.selectMode = 1;
    gPanel.selectedModule = 5;
    Value(5, 15) = 2 | (1u << 5);           // module F's data lost
    Value(11, 15) = 0b1111;                 // module F's further spectrum: both flags
    ShowAllSpectra(panel_);
    EXPECT_EQ(gPanel.dataLost[5], 1);
    EXPECT_EQ(gPanel.flagB[5], 1);
    EXPECT_TRUE(panel_.checked[kPanelBlockIds[0].dataLost]);

    Family("LUM4", 2, 4, 2);
    gPanel.flagB[1] = 1;
    gPanel.dataLost[1] = 1;
    for (int id : {static_cast<int>(kLum4FlagIds[1][1]), static_cast<int>(kPanelBlockIds[1].dataLost)}) {
        panel_.checked[id] = false;
        EXPECT_TRUE(PutBackIndicator(panel_, id)) << id;
        EXPECT_TRUE(panel_.checked[id]) << id;
    }
    EXPECT_FALSE(PutBackIndicator(panel_, kPanelBlockIds[1].idButton));
}

// NUBIS in select mode: the scaler module's two inputs in the first view, the analyzer module's
// further spectra in the second from its first line, its extended value in block 1's field.
TEST_F(PanelLinesTest, NubisSelectModeShowsBothViews)
{
    // A scaler module and two analyzer modules; two inputs each (spectra 0..5), further spectra
    // 6 (B), 7 and 8 (C).
    Family("NUBIS", 3, 9, 6);
    gServer.cdef.furtherspectra[1] = 1;
    gServer.cdef.furtherspectra[2] = 2;
    gServer.tav[0].sweepmode = 1u << 16;
    for (int m = 0; m < 3; ++m) gServer.tav[m].memmode = 0x81 | 4; // present, extended, 8 MB
    gServer.tav[2].unitnumber = 4711;
    gPanel.selectMode = 1;
    gPanel.selectedModule = 1;              // not a scaler module: the first entry is taken
    gPanel.selectedModule2 = 2;
    InitStatusPanel(panel_);
    EXPECT_EQ(gPanel.selectedModule, 0);
    EXPECT_EQ(panel_.combos[kModuleCombo], std::vector<std::string>{"A"});
    EXPECT_EQ(panel_.combos[kModuleCombo2], (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(panel_.comboSelection[kModuleCombo2], 1);
    EXPECT_EQ(panel_.Text(kPanelBlockIds[1].caption), "#4711");
    EXPECT_EQ(panel_.Text(kPanelBlockIds[1].fifoCaption), "  8 MB FIFO:");
    EXPECT_EQ(panel_.Text(kPanelBlockIds[1].tempCaption), "Tfpga:");
    EXPECT_EQ(panel_.Text(kSpectrumLineIds[0].button), "c_1");
    EXPECT_EQ(panel_.Text(kInputLineIds[1].button), "A2");
    EXPECT_EQ(panel_.Text(kInputLineIds[2].button), "<unset>");

    gServer.status[0] = Status(1, 1, 10);
    gServer.status[3] = Status(0, 1, 30);
    gServer.mstatus[0].values[4] = 4321;
    gServer.mstatus[2].state = 4;
    gServer.mstatus[2].time = 7.5;
    gServer.mstatus[2].values[4] = 0.5;
    Value(2, 17) = 83886.08 * 60.4;
    gServer.status[8] = Status(0, 2, 888, 3.25, 99);
    gServer.status[8].spare = 123456;
    ShowAllSpectra(panel_);
    const PanelBlockIds& first = kPanelBlockIds[0];
    const PanelBlockIds& second = kPanelBlockIds[1];
    EXPECT_EQ(panel_.Text(first.state), "      ON");
    EXPECT_EQ(panel_.Text(first.sweeps), "4,321");
    // Module A's inputs are spectra 0 and 3.
    EXPECT_EQ(panel_.Text(kInputLineIds[0].total), "10");
    EXPECT_EQ(panel_.Text(kInputLineIds[1].total), "30");
    EXPECT_EQ(panel_.Text(second.state), "READ OUT");
    EXPECT_EQ(panel_.Text(second.time), "7.500");
    EXPECT_EQ(panel_.Text(second.ext), "0.500");
    EXPECT_EQ(panel_.Text(first.ext), "4321.000");
    EXPECT_EQ(panel_.gauge[second.gauge], 60);
    const SpectrumLineIds& line = kSpectrumLineIds[1];
    EXPECT_EQ(panel_.Text(line.sweeps), "3.250");
    EXPECT_EQ(panel_.Text(line.total), "888");
    EXPECT_EQ(panel_.Text(line.further), "123,456");
    EXPECT_EQ(panel_.Text(line.starts), "99");
    EXPECT_EQ(panel_.Text(kSpectrumLineIds[2].total), "<unset>");

    // The temperature of the module a view shows goes to that view; module B is shown nowhere.
    Value(2, 16) = 55.3;
    Value(1, 16) = 33;
    ShowModuleStatus(panel_, 2);
    ShowModuleStatus(panel_, 1);
    EXPECT_EQ(panel_.Text(second.temperature), "   55.3");
    EXPECT_EQ(panel_.Text(first.temperature), "<unset>");
}

// Without select mode the NUBIS gauge and caption of a module with sweep bit 9 are hidden and
// the line labels follow the numbering of the spectra.
TEST_F(PanelLinesTest, NubisWithoutSelectModeLabelsLinesAndHidesGauges)
{
    Family("NUBIS", 2, 6, 4);
    gServer.cdef.furtherspectra[0] = 1;
    gServer.cdef.furtherspectra[1] = 1;
    gServer.tav[0].memmode = gServer.tav[1].memmode = 1;
    gServer.tav[1].sweepmode = 1u << 9;
    gServer.tav[1].extclk = 1;
    InitStatusPanel(panel_);
    EXPECT_FALSE(panel_.shown[kPanelBlockIds[1].gauge]);
    EXPECT_FALSE(panel_.shown[kPanelBlockIds[1].fifoCaption]);
    EXPECT_TRUE(panel_.shown[kPanelBlockIds[0].gauge]);
    EXPECT_EQ(panel_.Text(kPanelBlockIds[1].clock), "Ext. Clk");
    EXPECT_FALSE(panel_.shown[kPanelBlockIds[0].usb]);
    const char* inputs[] = {"A1", "B1", "A2", "B2"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(panel_.Text(kInputLineIds[i].button), inputs[i]);
    EXPECT_EQ(panel_.Text(kSpectrumLineIds[0].button), "a_1");
    EXPECT_EQ(panel_.Text(kSpectrumLineIds[1].button), "b_1");

    // Spectrum 5 (module B's further spectrum) in line 1, with block B's gauge.
    gServer.status[5] = Status(0, 1, 42);
    Value(1, 17) = 1342177.28 * 10.5;
    ShowSpectrumStatus(panel_, 5);
    EXPECT_EQ(panel_.Text(kSpectrumLineIds[1].total), "42");
    EXPECT_EQ(panel_.gauge[kPanelBlockIds[1].gauge], 10);
    // An inactive further spectrum is not shown.
    gServer.settings[4].active = 0;
    gServer.status[4] = Status(0, 1, 41);
    ShowSpectrumStatus(panel_, 4);
    EXPECT_EQ(panel_.Text(kSpectrumLineIds[0].total), "<unset>");
}

} // namespace
