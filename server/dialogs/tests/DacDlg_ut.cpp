// The threshold dialog "Input Thresholds and ROI Presets" without a window: its value rules, and
// the dialog opened, driven and committed on a recorded view of its controls. The modules are
// the logging modules, whose register writes show the DAC codes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "DacCodes.h"
#include "DacDlgIds.h"
#include "DacDlgModel.h"
#include "Dialogs.h"
#include "FakeControls.h"
#include "FieldSlips.h"
#include "RefusalChecks.h"
#include "HardwDlgFixture.h"
#include "StatusRecords.h"
#include "TimeBase.h"

namespace {

constexpr int kClicked = 0;
constexpr int kSelChange = 1;
constexpr int kEnChange = 0x300;
constexpr uint32_t kStartEvents = SweepMode::StartEvents;
constexpr uint32_t kMulti = SweepMode::FirstChannelOption;

// ---------------------------------------------------------------------------------------------
// The value rules.

TEST(DacDlgRules, TemplateByModelAndInputCount)
{
    const struct { int model, inputs; const char* name; } cases[] = {
        {4, 1, "DACDLGCFT1"}, {4, 7, "DACDLGCFT7"}, {4, 8, "DACDLGCFT8"}, {4, 0, "DACDLGCFT8"}, {4, 9, "DACDLGCFT8"},
        {5, 2, "DACDLGCFT2"}, {6, 1, "DACADLGCFT1"}, {6, 8, "DACADLGCFT8"}, {6, -1, "DACADLGCFT8"},
    };
    for (const auto& c : cases) EXPECT_EQ(DacTemplateName(c.model, c.inputs), c.name) << c.model << " " << c.inputs;
}

// inputEnable bit k-1: stop input k sampled; bit 7: start (models 4, 5) or "CH 8" (model 6).
TEST(DacDlgRules, SamplingEnablesAgainstSweepmode)
{
    const struct { int model; uint32_t sweepmode, enable; } cases[] = {
        {4, 0x00008000, 0xFF},      // all sampled, start included
        {4, 0x00000000, 0x7F},      // start not sampled
        {4, 0x00058000, 0xFA},      // CH 1 and CH 3 off
        {5, 0x007F0000, 0x00},      // nothing sampled
        {6, 0x00000000, 0xFF},      // bit 15 means nothing on model 6
        {6, 0x00818000, 0x7E},      // CH 1 and CH 8 off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << std::hex << c.sweepmode);
        EXPECT_EQ(InputEnableOf(c.model, c.sweepmode), c.enable);
        const uint32_t other = 0x20000081u; // bits outside the sampling bits stay
        const uint32_t bits = c.model == 6 ? 0x00FF0000u : 0x007F8000u;
        EXPECT_EQ(SweepmodeWithInputEnable(c.model, other | (~c.sweepmode & bits), c.enable), other | (c.sweepmode & bits));
    }
    EXPECT_EQ(SweepmodeWithInputEnable(6, 0x00008000, 0xFF), 0u) << "model 6 clears bit 15";
}

TEST(DacDlgRules, ScrollArithmeticClampsTo548Through3048)
{
    const struct { int code, request, thumb, result; } cases[] = {
        {2000, kLineLeft, 0, 2001}, {2000, kLineRight, 0, 1999}, {2000, kPageLeft, 0, 2010},
        {2000, kPageRight, 0, 1990}, {2000, kThumbTrack, 1500, 2595}, {3048, kLineLeft, 0, 3048},
        {3045, kPageLeft, 0, 3048}, {550, kPageRight, 0, 548}, {2000, kThumbTrack, 0, 3048},
        {2000, kThumbTrack, 4095, 548}, {100, 8 /* SB_ENDSCROLL */, 0, 548},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScrolledDacCode(c.code, c.request, c.thumb), c.result) << c.code << " " << c.request;
}

TEST(DacDlgRules, CftLimits)
{
    const struct { const char* text; bool taken; uint32_t value; } times[] = {
        {"1.0", true, 256}, {"0.004", true, 1}, {"255.99", true, 65533}, {"255.996", true, 65535},
        {"0.000", true, 0}, {"255.997", false, 7}, {"256", false, 7}, {"300", false, 7}, {"-1", false, 7},
        {"abc", false, 7}, {"", false, 7}, {"1.0x", false, 7},
    };
    for (const auto& c : times) {
        uint32_t v = 7;
        EXPECT_EQ(CftLowFromText(c.text, v), c.taken) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    const struct { const char* text; bool taken; uint32_t value; } widths[] = {
        {"2", true, 2}, {"65535", true, 65535}, {"0", true, 0}, {"65536", false, 7}, {"x", false, 7},
        {"2O", false, 7}, {"2.5", false, 7},
    };
    for (const auto& c : widths) {
        uint32_t v = 7;
        EXPECT_EQ(CftHighFromText(c.text, v), c.taken) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

// ---------------------------------------------------------------------------------------------
// The dialog on a recorded view. Only the controls of the module's template exist: what the
// rules write to another id is kept aside and reads back as an empty, unchecked control.

class FakeDacView final : public FakeControls<DacView> {
public:
    void SetScrollRange(int id, int min, int max) override { range[id] = {min, max}; }
    void SetScrollPos(int id, int position) override { pos[id] = position; }
    std::string Text(int id) const override { return Has(id) ? Get(id).text : std::string(); }
    bool Checked(int id) const override { return Has(id) && Get(id).checked; }
    void SetText(int id, const std::string& text) override
    {
        c[id].text = text;
        if (IsEdit(id)) DacCommand(*this, id, kEnChange); // a real edit notifies its own texts too
    }

    // The controls of a template: the rows of the module's words and inputs.
    void Template(int model, int inputs)
    {
        present.clear();
        const bool veror = model == 6;
        for (int k = 0; k < kThresholdWords; ++k) {
            const DacWordIds& r = kDacWordIds[k];
            const bool row = veror ? (k >= 1 && k <= inputs) : k < inputs;
            if (row) present.insert({r.check, r.edit, r.bar, r.level, r.edge, r.pulse});
        }
        if (veror) {
            present.insert({kDacWordIds[0].edit, kDacWordIds[0].bar, kDacWordIds[0].level});
            if (inputs == 8) present.insert({IDC_DAC_CH8, kDacWordIds[0].edge, kDacWordIds[0].pulse});
            present.insert({IDC_DAC_STARTINPUT, IDC_DAC_MULTISTART, IDC_DAC_SHOWSTARTS});
        }
        for (int i = 0; i < inputs; ++i) {
            const DacInputIds& r = kDacInputIds[i];
            present.insert({r.check, r.count, r.roimin, r.roimax, r.cftlow, r.cfthigh});
        }
        present.insert({IDC_DAC_STARTRISING, IDC_DAC_COPYALL, 1, 2, IDC_DAC_APPLY});
    }
    bool Has(int id) const { return present.count(id) != 0; }
    bool Usable(int id) const override { return Has(id) && FakeControls<DacView>::Usable(id); }

    // What a user does.
    void Type(int id, const std::string& text) { SetText(id, text); }
    void Click(int id)
    {
        ASSERT_TRUE(Has(id) && Get(id).enabled && Get(id).shown) << "control " << id;
        c[id].checked = !c[id].checked;
        DacCommand(*this, id, kClicked);
    }
    void Choose(int id, int checked) // a radio of a group
    {
        c[id].checked = true;
        c[checked].checked = false;
        DacCommand(*this, id, kClicked);
    }
    void Pick(int id, int position)
    {
        ASSERT_TRUE(Has(id) && Get(id).enabled) << "control " << id;
        c[id].selection = position;
        DacCommand(*this, id, kSelChange);
    }
    void Scroll(int bar, int request, int thumb = 0)
    {
        ASSERT_TRUE(Has(bar) && Get(bar).enabled) << "bar " << bar;
        DacScroll(*this, bar, request, thumb);
    }

    std::set<int> present;
    std::map<int, std::pair<int, int>> range;
    std::map<int, int> pos;

private:
    static bool IsEdit(int id)
    {
        for (const DacInputIds& r : kDacInputIds)
            if (id == r.roimin || id == r.roimax || id == r.cftlow || id == r.cfthigh || id == r.count) return true;
        for (const DacWordIds& r : kDacWordIds)
            if (id == r.edit) return true;
        return false;
    }
};

class DacViewTest : public HardwDlgTest {
protected:
    // Module m of `model` with `inputs`, its working copies taken, the dialog opened on it.
    void Open(int model, int inputs, int m = 0)
    {
        gModuleRecord[m].ModelType = static_cast<uint32_t>(model);
        gModule[m].tofnum = inputs;
        CopySettingsToDlg();
        DlgModule = m;
        view_.Template(model, inputs);
        InitDacView(view_);
    }
    void Start(int devices) { HardwDlgTest::Start(devices); }
    uint32_t& Word(int k) { return DlgInputSetting[DlgModule].vdac[k]; }

    FakeDacView view_;
};

TEST_F(DacViewTest, OpeningTitlesHidesAndShowsTheRows)
{
    Start(2);
    gTav[1].sweepmode = SweepMode::StartSpectrum | (0x5u << 16); // CH 1 and CH 3 not sampled
    gTav[1].vdac[2] = NimDacCode | (2u << 14);
    gTav[1].vdac[3] = 1000 | ThresholdWord::OverThreshold;
    Open(4, 5, 1);
    EXPECT_EQ(view_.Text(999), "START (B5)");
    EXPECT_EQ(DlgInputSetting[1].inputEnable, 0x80u | 0x1Au) << "stops 6 and 7 of a five-input module cleared";
    EXPECT_TRUE(view_.Checked(999));
    EXPECT_FALSE(view_.Checked(1000));
    EXPECT_TRUE(view_.Checked(1001));
    EXPECT_TRUE(view_.Get(1004).shown) << "stop 5 of a five-input module";
    EXPECT_FALSE(view_.Get(1005).shown);
    // A stored "Fast NIM" code opens as "Fast NIM", its edit and bar disabled.
    const DacWordIds& two = kDacWordIds[2];
    EXPECT_EQ(view_.Selection(two.level), 1);
    EXPECT_FALSE(view_.Get(two.edit).enabled);
    EXPECT_FALSE(view_.Get(two.bar).enabled);
    EXPECT_EQ(view_.Text(two.edit), "-0.300");
    EXPECT_EQ(view_.Selection(two.edge), 2);
    const DacWordIds& three = kDacWordIds[3];
    EXPECT_EQ(view_.Selection(three.level), 0);
    EXPECT_TRUE(view_.Get(three.edit).enabled);
    EXPECT_EQ(view_.Text(three.edit), "1.048");
    EXPECT_EQ(view_.pos[three.bar], 3095);
    EXPECT_EQ(view_.range[three.bar], std::make_pair(1047, 3547));
    EXPECT_EQ(view_.Selection(three.pulse), 1);
    EXPECT_EQ(view_.Get(three.edge).entries, (std::vector<std::string>{"Falling", "Rising", "Both Edges", "Both + CFT"}));
    EXPECT_EQ(view_.Get(three.level).entries, (std::vector<std::string>{"Customized", "Fast NIM"}));
    EXPECT_EQ(view_.Get(three.pulse).entries, (std::vector<std::string>{"Under threshold", "Over threshold"}));

    Open(5, 2);
    EXPECT_EQ(view_.Text(999), "START (A2)");
    EXPECT_EQ(view_.Text(1000), "STOP (A1)");

    // While the module's first spectrum runs, nothing that programs it.
    gStatus[0].state = StatusState::Running;
    Open(4, 8);
    for (int id : {999, 1000, 1006, 1, IDC_DAC_APPLY}) EXPECT_FALSE(view_.Get(id).enabled) << id;
    gStatus[0].state = 0;
}

TEST_F(DacViewTest, FastNimBothWaysAndTheScrollBar)
{
    Start(1);
    gTav[0].vdac[1] = 2000 | (1u << 14) | ThresholdWord::OverThreshold;
    Open(4, 8);
    const DacWordIds& r = kDacWordIds[1];
    view_.Pick(r.level, 1);
    EXPECT_EQ(Word(1), NimDacCode | (1u << 14) | ThresholdWord::OverThreshold) << "code stored, the rest kept";
    EXPECT_FALSE(view_.Get(r.edit).enabled);
    EXPECT_FALSE(view_.Get(r.bar).enabled);
    EXPECT_EQ(view_.Text(r.edit), "-0.300");
    view_.Pick(r.level, 0);
    EXPECT_TRUE(view_.Get(r.edit).enabled);
    EXPECT_TRUE(view_.Get(r.bar).enabled);
    EXPECT_EQ(Word(1) & ThresholdWord::Code, NimDacCode) << "Customized starts from the code there";

    // Line, page and thumb moves; the clamp at both ends.
    const struct { int request, thumb; uint32_t code; const char* text; } moves[] = {
        {kLineLeft, 0, 2349, "-0.301"}, {kPageRight, 0, 2339, "-0.291"}, {kThumbTrack, 2000, 2095, "-0.047"},
        {kThumbTrack, 0, 3048, "-1.000"}, {kLineLeft, 0, 3048, "-1.000"}, {kThumbTrack, 4095, 548, "1.500"},
        {kPageRight, 0, 548, "1.500"},
    };
    for (const auto& m : moves) {
        view_.Scroll(r.bar, m.request, m.thumb);
        EXPECT_EQ(Word(1), m.code | (1u << 14) | ThresholdWord::OverThreshold) << m.request << " " << m.thumb;
        EXPECT_EQ(view_.Text(r.edit), m.text);
        EXPECT_EQ(view_.pos[r.bar], 4095 - static_cast<int>(m.code));
    }
}

TEST_F(DacViewTest, EdgeAndPulseWidthCombosChangeOnlyTheirBits)
{
    Start(1);
    gTav[0].sweepmode &= ~kStartEvents;
    gTav[0].vdac[0] = 1234 | ThresholdWord::StartRising;
    gTav[0].vdac[5] = 3000 | (3u << 14);
    Open(4, 8);
    view_.Pick(kDacWordIds[0].pulse, 1);
    EXPECT_EQ(Word(0), 1234 | ThresholdWord::StartRising | ThresholdWord::OverThreshold) << "the start bit stays";
    view_.Pick(kDacWordIds[0].pulse, 0);
    EXPECT_EQ(Word(0), 1234 | ThresholdWord::StartRising);
    view_.Pick(kDacWordIds[5].edge, 1);
    EXPECT_EQ(Word(5), 3000 | (1u << 14));
    view_.Pick(kDacWordIds[5].edge, 4); // outside the list
    EXPECT_EQ(Word(5), 3000 | (1u << 14));
    view_.Pick(kDacWordIds[5].edge, 2);
    EXPECT_EQ(Word(5), 3000 | (2u << 14));
}

TEST_F(DacViewTest, StartEdgeFollowsStartWithRisingEdge)
{
    Start(1);
    // Models 4 and 5: the start edge at opening and on 1240, only with start events.
    gTav[0].sweepmode |= kStartEvents;
    gTav[0].vdac[0] = 2000 | ThresholdWord::StartRising; // falling
    Open(4, 3);
    EXPECT_EQ(Word(0), 2000 | ThresholdWord::StartRising | (1u << 14)) << "falling became rising";
    EXPECT_EQ(view_.Selection(kDacWordIds[0].edge), 1);
    EXPECT_TRUE(view_.Checked(IDC_DAC_STARTRISING));
    view_.Click(IDC_DAC_STARTRISING);
    EXPECT_EQ(Word(0), 2000u) << "rising became falling";
    view_.Pick(kDacWordIds[0].edge, 1);
    EXPECT_EQ(Word(0), 2000u) << "rising without the start bit is set back";
    view_.Pick(kDacWordIds[0].edge, 2);
    EXPECT_EQ(Word(0), 2000u | (2u << 14)) << "both edges stay";

    gTav[0].sweepmode &= ~kStartEvents;
    gTav[0].vdac[0] = 2000 | ThresholdWord::StartRising;
    Open(4, 3);
    EXPECT_EQ(Word(0), 2000 | ThresholdWord::StartRising) << "no start events: left alone";

    // Model 6: "CH 1" with Multi-Start, keyed by word 0.
    gTav[0].sweepmode = kStartEvents | kMulti;
    gTav[0].vdac[0] = 2000 | ThresholdWord::StartRising;
    gTav[0].vdac[1] = 2100;
    Open(6, 4);
    EXPECT_EQ(Word(1), 2100u | (1u << 14));
    EXPECT_EQ(Word(0), 2000 | ThresholdWord::StartRising);
    gTav[0].sweepmode = kStartEvents;
    gTav[0].vdac[1] = 2100;
    Open(6, 4);
    EXPECT_EQ(Word(1), 2100u) << "without Multi-Start";
}

TEST_F(DacViewTest, CopyToAllAndTheCftEdits)
{
    Start(1);
    for (int k = 0; k < 6; ++k) gTav[0].vdac[k] = 1000 | ThresholdWord::OverThreshold;
    gTav[0].vdac[1] = 1500 | (3u << 14);
    gModuleRecord[0].Thresholds[7] = 1000;
    Open(4, 8);
    view_.Type(kDacWordIds[1].edit, "0.5");
    view_.Type(kDacWordIds[0].edit, "-0.2");
    view_.Click(IDC_DAC_COPYALL);
    EXPECT_EQ(Word(1), 1548u | (3u << 14));
    for (int k = 2; k < 8; ++k) EXPECT_EQ(Word(k) & 0xFFFF, 1548u | (3u << 14)) << k;
    EXPECT_EQ(Word(3), 1548u | (3u << 14) | ThresholdWord::OverThreshold) << "bits 16 and up stay";
    EXPECT_EQ(Word(0), 2248u | ThresholdWord::OverThreshold);
    EXPECT_EQ(view_.Text(kDacWordIds[6].edit), "0.500") << "shown again";

    // Model 6: word 0 takes its code and the edge of "CH 1".
    Open(6, 8);
    view_.Type(kDacWordIds[1].edit, "abc"); // no number: CH 1 keeps its code, its low word is copied
    view_.Type(kDacWordIds[0].edit, "0.048");
    view_.Click(IDC_DAC_COPYALL);
    EXPECT_EQ(Word(1), 1500u | (3u << 14));
    EXPECT_EQ(Word(0), 2000u | (3u << 14) | ThresholdWord::OverThreshold);

    // CFT: time in 1/256, width in 16 bits; a text the field does not take changes nothing.
    const DacInputIds& r = kDacInputIds[2];
    DlgInputSetting[0].cftlow[2] = 5;
    DlgInputSetting[0].cfthigh[2] = 9;
    view_.Type(r.cftlow, "1.0");
    view_.Type(r.cfthigh, "65536");
    EXPECT_EQ(DlgInputSetting[0].cftlow[2], 256u);
    EXPECT_EQ(DlgInputSetting[0].cfthigh[2], 9u);
    view_.Type(r.cftlow, "300");
    view_.Type(r.cfthigh, "40");
    EXPECT_EQ(DlgInputSetting[0].cftlow[2], 256u);
    EXPECT_EQ(DlgInputSetting[0].cfthigh[2], 40u);
    // The preset check and the window of a row.
    const uint32_t prena = DlgInputSetting[0].prena;
    view_.Click(r.check);
    EXPECT_EQ(DlgInputSetting[0].prena, prena ^ (1u << 6));
    view_.Type(r.roimin, "17");
    view_.Type(r.roimax, "x");
    EXPECT_EQ(DlgInputSetting[0].roimin[2], 17u);
    EXPECT_EQ(DlgInputSetting[0].roimax[2], 4096u);
}

TEST_F(DacViewTest, CommitWritesTheWordsLiveAndProgramsTheDacs)
{
    Start(2);
    gModuleRecord[1].DacOffsets[0] = 5;
    gModuleRecord[1].DacOffsets[1] = -7;
    gModuleRecord[1].DacOffsets[7] = 3;
    gTav[1].sweepmode = SweepMode::StartSpectrum | SweepMode::Endless;
    Open(4, 8, 1);
    view_.Type(kDacWordIds[1].edit, "0.5");
    view_.Pick(kDacWordIds[1].edge, 1);
    view_.Type(kDacWordIds[7].edit, "-0.25");
    view_.Type(kDacInputIds[3].count, "12345");
    view_.Click(1002);  // CH 3 not sampled
    view_.Click(999);   // start not sampled
    DoubleLog().clear();
    const uint32_t liveOther = gTav[1].sweepmode & ~0x7F8000u;
    CommitDac(view_);
    EXPECT_EQ(gTav[1].vdac[1], 1548u | (1u << 14));
    EXPECT_EQ(DlgModSetting[1].vdac[1], 1548u | (1u << 14));
    EXPECT_EQ(gTav[1].vdac[0], NimDacCode);
    EXPECT_EQ(gModuleRecord[1].Thresholds[7], 2298u);
    EXPECT_EQ(gModuleRecord[1].Thresholds[6], NimDacCode);
    EXPECT_EQ(DlgInputSetting[1].evpreset[3], 12345.0) << "the count waits for the module settings' commit";
    EXPECT_EQ(gTav[1].sweepmode, liveOther | (0x4u << 16)) << "start off, CH 3 off";
    EXPECT_EQ(DlgModSetting[1].sweepmode & 0x7F8000u, 0x4u << 16);
    const std::map<int, int> codes = DacCodes(1);
    EXPECT_EQ(codes.at(0), 2348 + 5);
    EXPECT_EQ(codes.at(1), 1548 - 7);
    EXPECT_EQ(codes.at(7), 2298 + 3);
    EXPECT_EQ(codes.at(5), 2348);
    EXPECT_TRUE(DacCodes(0).empty()) << "only the dialog's module";

    // An absent module keeps its DACs untouched.
    gModuleRecord[1].Absent = 1;
    DoubleLog().clear();
    CommitDac(view_);
    EXPECT_TRUE(DacCodes(1).empty());
    gModuleRecord[1].Absent = 0;
}

// Every field of the dialog's table that the template has, every slip: OK is refused with the
// field named and selected, and no word, preset or DAC changes. Texts the fields take are taken;
// an edit the template lacks leaves its word and its preset count as they were: nothing of
// another input reaches a DAC.
TEST_F(DacViewTest, EveryFieldRefusesEverySlipAndAnEditTheTemplateLacksChangesNothing)
{
    Start(1);
    for (int k = 0; k < 6; ++k) gTav[0].vdac[k] = 1000 + 100 * k;
    gModuleRecord[0].Thresholds[6] = 1600;
    gModuleRecord[0].Thresholds[7] = 1700;
    for (int i = 0; i < 8; ++i) gSetting[InputSpectrum(0, i)].evpreset = 10.0 + i;
    Open(4, 3); // start, CH 1, CH 2: no edits for words 3..7 nor counts 3..7
    const auto live = [] {
        return BytesOf({{gTav, sizeof gTav},
                        {gModuleRecord[0].Thresholds, sizeof gModuleRecord[0].Thresholds},
                        {gSetting, sizeof gSetting}});
    };
    int checked = 0;
    for (const FieldRule& rule : DacFields()) {
        if (!view_.Usable(rule.id)) continue;
        SCOPED_TRACE(rule.name);
        ++checked;
        const std::string shown = view_.Text(rule.id);
        for (const std::string& slip : FieldSlips(rule)) {
            SCOPED_TRACE("\"" + slip + "\"");
            const auto before = live();
            view_.Type(rule.id, slip);
            view_.focus = 0;
            DoubleLog().clear();
            EXPECT_FALSE(CommitDac(view_));
            ExpectRefusal(rule, view_.focus);
            EXPECT_TRUE(DacCodes(0).empty());
            EXPECT_TRUE(live() == before);
        }
        view_.Type(rule.id, shown);
    }
    EXPECT_EQ(checked, 3 + 3 * 5) << "three threshold rows and three ROI rows";
    view_.Type(kDacWordIds[1].edit, "0.5");
    view_.Type(kDacInputIds[0].count, "77");
    EXPECT_TRUE(CommitDac(view_));
    EXPECT_EQ(gTav[0].vdac[1], 1548u);
    for (int k = 3; k < 6; ++k) EXPECT_EQ(gTav[0].vdac[k], 1000u + 100 * k) << k;
    EXPECT_EQ(gModuleRecord[0].Thresholds[6], 1600u);
    EXPECT_EQ(gModuleRecord[0].Thresholds[7], 1700u);
    EXPECT_EQ(DlgInputSetting[0].evpreset[0], 77.0);
    EXPECT_EQ(DlgInputSetting[0].evpreset[1], 11.0);
    for (int i = 3; i < 8; ++i) EXPECT_EQ(DlgInputSetting[0].evpreset[i], 10.0 + i) << i;
}

TEST_F(DacViewTest, ModelSixSamplingMultiStartAndAcquisitionDelay)
{
    Start(1);
    gIni.showstarts = 0;
    gTav[0].sweepmode = 0x00808000u; // CH 8 off; bit 15 is no sampling bit on model 6
    gTav[0].fstchan = 1;
    Open(6, 8);
    EXPECT_TRUE(view_.Checked(IDC_DAC_STARTINPUT));
    EXPECT_FALSE(view_.Get(IDC_DAC_SHOWSTARTS).shown);
    EXPECT_FALSE(view_.Checked(IDC_DAC_CH8));
    view_.Choose(IDC_DAC_MULTISTART, IDC_DAC_STARTINPUT);
    EXPECT_TRUE(view_.Get(IDC_DAC_SHOWSTARTS).shown);
    EXPECT_FALSE(view_.Checked(IDC_DAC_SHOWSTARTS));
    view_.Click(IDC_DAC_SHOWSTARTS);
    EXPECT_EQ(gIni.showstarts, 1) << "at once";
    view_.Click(IDC_DAC_CH8);
    view_.Click(1000); // CH 1 off
    CommitDac(view_);
    EXPECT_EQ(gTav[0].sweepmode, kMulti | (1u << 16));
    EXPECT_EQ(DlgModSetting[0].sweepmode, kMulti | (1u << 16));
    EXPECT_EQ(gTav[0].fstchan, 0.0) << "Multi-Start has no acquisition delay of 1";
    EXPECT_EQ(DlgModSetting[0].fstchan, 0.0);

    // Back to the start input: a delay of 0 becomes 1, and the inputs that hold the clock's time
    // calibration take its time; A2's user calibration stays.
    SpecValues(1)[SpectrumValue::caloff] = 50;
    std::strcpy(SpecTexts(1)->calunit, "keV");
    Open(6, 8);
    EXPECT_TRUE(view_.Checked(IDC_DAC_MULTISTART));
    view_.Choose(IDC_DAC_STARTINPUT, IDC_DAC_MULTISTART);
    EXPECT_FALSE(view_.Get(IDC_DAC_SHOWSTARTS).shown);
    CommitDac(view_);
    EXPECT_EQ(gTav[0].sweepmode & kMulti, 0u);
    EXPECT_EQ(gTav[0].fstchan, 1.0);
    EXPECT_EQ(DlgModSetting[0].fstchan, 1.0);
    EXPECT_DOUBLE_EQ(SpecValues(0)[SpectrumValue::caloff], AcquisitionDelayNs(0, 1.0));
    EXPECT_DOUBLE_EQ(SpecValues(2)[SpectrumValue::caloff], AcquisitionDelayNs(0, 1.0));
    EXPECT_GT(SpecValues(2)[SpectrumValue::caloff], 0.0);
    EXPECT_EQ(SpecValues(1)[SpectrumValue::caloff], 50.0);

    // Three inputs: no CH 4..CH 8, and their sampling bits cleared.
    gTav[0].sweepmode = 0;
    Open(6, 3);
    EXPECT_FALSE(view_.Get(IDC_DAC_CH8).shown);
    EXPECT_FALSE(view_.Get(1003).shown);
    EXPECT_EQ(DlgInputSetting[0].inputEnable, 0x07u);
}

} // namespace
