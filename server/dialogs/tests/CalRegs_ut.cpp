// The calibration delays: the packing of seven delays into four words beside their unpacking,
// and the dialog "EDITCALREGS" without its window on a recorded view of its controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CalRegsIds.h"
#include "CalRegsModel.h"
#include "CalibrationState.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "FakeControls.h"
#include "FieldSlips.h"
#include "RefusalChecks.h"
#include "ModuleRecord.h"
#include "ServerState.h"
#include "Settings.h"
#include "TimeBase.h"

namespace {

using Words = std::array<uint16_t, 4>;

// One table checks both directions. In its second case -1 (0xFF) and 5 share word 1 as 0x05FF, and
// -127 (0x81) and 127 (0x7F) share word 2 as 0x7F81; 128 packs to 0x80 and must not come back as
// -128.
TEST(CalDelays, PackAndUnpackWithTheSignRuleAtItsEdges)
{
    const struct {
        int32_t delays[7];
        Words words;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, {0x0000, 0x0000, 0x0000, 0x0000}},
        {{128, -1, 5, -127, 127, 1, -2}, {0x8000, 0x05FF, 0x7F81, 0xFE01}},
        {{-1, 128, 128, -127, -127, 0, 0}, {0xFF00, 0x8080, 0x8181, 0x0000}},
    };
    for (const auto& c : cases) {
        uint16_t words[4];
        PackCalDelays(words, c.delays);
        EXPECT_EQ((Words{words[0], words[1], words[2], words[3]}), c.words);
        int32_t back[7];
        UnpackCalDelays(back, words);
        EXPECT_TRUE(std::equal(back, back + 7, c.delays));
    }
    // Every delay the dialog takes comes back unchanged; word 0's low byte is no delay.
    for (int32_t d = kMinCalDelay; d <= kMaxCalDelay; ++d) {
        // The third delay is negated so that the two bytes of word 1 differ, unless d is 0, and a
        // swap would show. At d = 128 the negative, -128, would pack to 0x80 and come back as 128,
        // so 0 takes its place.
        const int32_t delays[7] = {d, d, -d < kMinCalDelay ? 0 : -d, d, d, d, d};
        uint16_t words[4];
        PackCalDelays(words, delays);
        EXPECT_EQ(words[0] & 0xFF, 0);
        words[0] |= 0xFF;
        int32_t back[7];
        UnpackCalDelays(back, words);
        ASSERT_TRUE(std::equal(back, back + 7, delays)) << d;
    }
    // The 0xFF in the low byte of word 0 must be skipped, while 0xFF7F gives 127 from its low byte
    // and then -1 from its high byte.
    const uint16_t edge[4] = {0x80FF, 0xFF7F, 0, 0};
    int32_t out[7];
    UnpackCalDelays(out, edge);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[1], 127);
    EXPECT_EQ(out[2], -1);
}

// A blank or a plus sign in front is accepted, but text after the digits is not: "12abc" must not
// pass as 12. The limits follow from the packing, since -128 would come back as 128 and 200 as
// -56.
TEST(CalDelays, OnlyDelaysThatComeBackUnchangedAreRead)
{
    const struct { const char* text; bool read; int32_t value; } cases[] = {
        {"5", true, 5},     {" -127", true, -127}, {"128", true, 128},   {"+3", true, 3},  {"12abc", false, 0},
        {"129", false, 0},  {"-128", false, 0},    {"200", false, 0},    {"abc", false, 0}, {"", false, 0},
        {"-", false, 0},    {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // 77 is a marker: a refused text must leave the caller's value as it was.
        int32_t v = 77;
        EXPECT_EQ(ParseCalDelay(c.text, v), c.read) << c.text;
        EXPECT_EQ(v, c.read ? c.value : 77) << c.text;
    }
}

// Model 4 rows start at input 1 and model 6 rows at input 2. Both show one row fewer than there
// are inputs, though a single input on model 4 still shows one row. Model 5 hides row 1, so 8
// inputs show 6 of the 7 rows.
TEST(CalDelays, RowsByModelAndInputCount)
{
    EXPECT_EQ(CalRowText(4, 'B', 0), "B1");
    EXPECT_EQ(CalRowText(4, 'B', 6), "B7");
    EXPECT_EQ(CalRowText(6, 'A', 0), "A2");
    EXPECT_EQ(CalRowText(6, 'A', 6), "A8");
    EXPECT_EQ(CalRowText(5, 'C', 0), "STOP (C1)");
    const struct { int model; int inputs; int shown; } cases[] = {
        {4, 8, 7}, {4, 4, 3}, {6, 8, 7}, {6, 4, 3}, {4, 1, 1}, {5, 8, 6}, {5, 2, 1},
    };
    for (const auto& c : cases) {
        int shown = 0;
        for (int row = 0; row < kCalDelays; ++row) shown += CalRowShown(c.model, c.inputs, row);
        EXPECT_EQ(shown, c.shown) << c.model << " " << c.inputs;
    }
    EXPECT_FALSE(CalRowShown(5, 8, 1));
    // The control ids skip 1459 after the first row, so row 6 is 1465 and not 1458 + 6 = 1464.
    EXPECT_EQ(CalRowFw(0), 1458);
    EXPECT_EQ(CalRowFw(1), 1460);
    EXPECT_EQ(CalRowFw(6), 1465);
}

class CalRegsTest : public ::testing::Test {
protected:
    using View = FakeControls<CalRegsView>;
    void SetUp() override
    {
        ResetServerState();
        for (ModuleRecord& r : gModuleRecord) ClearModuleRecord(r);
        std::fill(&HardwareDelayWords[0][0], &HardwareDelayWords[0][0] + 16, uint16_t{0});
        gIni.devices = 2;
        for (int m = 0; m < 2; ++m) {
            gModule[m].tofnum = 8;
            gModuleRecord[m].ModelType = 4;
        }
        // The dialog edits the second module, so a store that ignored DlgModule would show up in
        // the words of module 0.
        DlgModule = 1;
        CalRegsText.clear();
    }
    Words Set(const uint16_t* w) const { return {w[0], w[1], w[2], w[3]}; }
    View view;
};

// Saved word 1, 0xFE05, fills row 1 with 5 from its low byte and row 2 with -2 from its high byte;
// the measured 0x0201 gives 1 and 2 the same way. Rows past the input count are filled too, just
// hidden.
TEST_F(CalRegsTest, OpeningShowsTheCurrentAndTheMeasuredSet)
{
    gModule[1].tofnum = 4;
    const uint16_t saved[4] = {0x0300, 0xFE05, 0x0180, 0x0000};
    std::copy(saved, saved + 4, gModuleRecord[1].CalReg);
    const uint16_t measured[4] = {0xFF00, 0x0201, 0, 0};
    std::copy(measured, measured + 4, HardwareDelayWords[1]);
    gModuleRecord[1].dontcalib = 1;
    CalRegsText = "Result:\n-2 0 ";
    InitCalRegsView(view);
    EXPECT_EQ(view.Text(IDC_CR_TEXT), "Result:\n-2 0 ");
    EXPECT_FALSE(view.Get(IDC_CR_USEAFTER).shown);
    const char* edits[] = {"3", "5", "-2", "128", "1", "0", "0"};
    const char* fw[] = {"-1", "1", "2", "0", "0", "0", "0"};
    for (int row = 0; row < kCalDelays; ++row) {
        EXPECT_EQ(view.Text(CalRowEdit(row)), edits[row]) << row;
        EXPECT_EQ(view.Text(CalRowFw(row)), fw[row]) << row;
        EXPECT_EQ(view.Text(CalRowLabel(row)), "B" + std::to_string(row + 1));
        EXPECT_EQ(view.Get(CalRowEdit(row)).shown, row < 3) << "four inputs: rows 1..3";
    }
    EXPECT_TRUE(view.Get(IDC_CR_USESAVED).shown);
    EXPECT_TRUE(view.Checked(IDC_CR_USESAVED));
}

TEST_F(CalRegsTest, OkStoresTheEditsAndRefusesWhatIsNoDelay)
{
    const uint16_t saved[4] = {0x0300, 0x0405, 0x0607, 0x0809};
    std::copy(saved, saved + 4, gModuleRecord[1].CalReg);
    InitCalRegsView(view);
    // Every row, every slip (and a delay that would come back as another, 200 as -56): OK is
    // refused with the row named and selected, and the set stays.
    for (const FieldRule& rule : CalRegsFields()) {
        SCOPED_TRACE(rule.name);
        const std::string shown = view.Text(rule.id);
        for (const std::string& slip : FieldSlips(rule)) {
            view.SetText(rule.id, slip);
            // Focus and log are cleared for each slip, so that a refusal left by the one before
            // cannot pass for this one.
            view.focus = 0;
            DoubleLog().clear();
            EXPECT_FALSE(StoreCalRegs(view)) << slip;
            EXPECT_EQ(Set(gModuleRecord[1].CalReg), (Words{0x0300, 0x0405, 0x0607, 0x0809})) << slip;
            ExpectRefusal(rule, view.focus);
        }
        view.SetText(rule.id, shown);
    }
    EXPECT_STREQ(CalRegsFields()[0].name, "Delay of B1");
    view.SetText(CalRowEdit(0), "-3");
    view.SetText(CalRowEdit(1), "-1");  // low byte of word 1
    view.SetText(CalRowEdit(2), "200"); // would come back as -56
    view.SetText(CalRowEdit(3), "abc");
    EXPECT_FALSE(StoreCalRegs(view));
    view.SetText(CalRowEdit(2), "-127");
    view.SetText(CalRowEdit(3), " +8 ");
    view.SetText(CalRowEdit(4), "128");
    view.Check(IDC_CR_USESAVED, true);
    EXPECT_TRUE(StoreCalRegs(view));
    // -3 is 0xFD in the high byte of word 0; -1 (0xFF) and -127 (0x81) make 0x81FF, and 8 and 128
    // make 0x8008. Rows 5 and 6 were not edited, so word 3 stays.
    EXPECT_EQ(Set(gModuleRecord[1].CalReg), (Words{0xFD00, 0x81FF, 0x8008, 0x0809}));
    EXPECT_EQ(gModuleRecord[1].dontcalib, 1);
    EXPECT_EQ(Set(gModuleRecord[0].CalReg), (Words{0, 0, 0, 0}));
}

// A module with both resolutions running at 80 ps edits its 80 ps set; it has no "use saved
// values" choice.
TEST_F(CalRegsTest, TheEightyPicosecondSetOfATwoResolutionModule)
{
    ModuleRecord& rec = gModuleRecord[1];
    rec.Can80ps = 1;
    rec.dontcalib = 1;
    const uint16_t set100[4] = {0x0100, 0x0101, 0x0101, 0x0101};
    const uint16_t set80[4] = {0x0200, 0x0202, 0x0202, 0x0202};
    std::copy(set100, set100 + 4, rec.CalReg);
    std::copy(set80, set80 + 4, rec.Cal80Reg);
    // With Can80ps set and this bit cleared, the view loads and stores Cal80Reg in place of
    // CalReg; both are filled with different delays to tell them apart.
    gTav[1].sweepmode &= ~SweepMode::Res100ps;
    InitCalRegsView(view);
    EXPECT_EQ(view.Text(CalRowEdit(0)), "2");
    // Opening the dialog clears the flag by itself, before anything is stored.
    EXPECT_EQ(rec.dontcalib, 0);
    EXPECT_FALSE(view.Get(IDC_CR_USESAVED).shown);
    EXPECT_FALSE(view.Checked(IDC_CR_USESAVED));
    view.SetText(CalRowEdit(0), "9");
    StoreCalRegs(view);
    EXPECT_EQ(Set(rec.Cal80Reg), (Words{0x0900, 0x0202, 0x0202, 0x0202}));
    EXPECT_EQ(Set(rec.CalReg), (Words{0x0100, 0x0101, 0x0101, 0x0101}));

    // At 100 ps the 100 ps set.
    gTav[1].sweepmode |= SweepMode::Res100ps;
    View fresh;
    view = fresh;
    InitCalRegsView(view);
    EXPECT_EQ(view.Text(CalRowEdit(0)), "1");
}

TEST_F(CalRegsTest, UseFwStoresTheMeasuredSetUnchanged)
{
    // The 0x17 in the low byte of word 0 would become 0 if the set were unpacked and packed again,
    // so finding it in CalReg shows that the words are taken over as they are.
    const uint16_t measured[4] = {0xFE17, 0x0102, 0x80FF, 0x7F81};
    std::copy(measured, measured + 4, HardwareDelayWords[1]);
    InitCalRegsView(view);
    view.SetText(CalRowEdit(0), "12");
    view.Check(IDC_CR_USEAFTER, true);
    view.Check(IDC_CR_USEFW, true);
    EXPECT_TRUE(CalRegsCommand(view, IDC_CR_USEFW));
    EXPECT_FALSE(view.Checked(IDC_CR_USEAFTER));
    view.Check(IDC_CR_USEAFTER, true);
    CalRegsCommand(view, IDC_CR_USEAFTER);
    EXPECT_FALSE(view.Checked(IDC_CR_USEFW)) << "the two act as a pair";
    view.Check(IDC_CR_USEFW, true);
    CalRegsCommand(view, IDC_CR_USEFW);
    // The 12 typed into row 0 must be ignored here; it would have made word 0 0x0C00.
    StoreCalRegs(view);
    EXPECT_EQ(Set(gModuleRecord[1].CalReg), (Words{0xFE17, 0x0102, 0x80FF, 0x7F81}));
}

// Module 1 gives the letter B. Model 5 with two inputs has just the STOP row, so the other six are
// hidden; model 6 counts from input 2, so its last row is B8.
TEST_F(CalRegsTest, RowLabelsOfModelsFiveAndSix)
{
    gModuleRecord[1].ModelType = 5;
    gModule[1].tofnum = 2;
    InitCalRegsView(view);
    EXPECT_EQ(view.Text(CalRowLabel(0)), "STOP (B1)");
    EXPECT_TRUE(view.Get(CalRowEdit(0)).shown);
    for (int row = 1; row < kCalDelays; ++row) EXPECT_FALSE(view.Get(CalRowFw(row)).shown) << row;

    gModuleRecord[1].ModelType = 6;
    gModule[1].tofnum = 8;
    View six;
    view = six;
    InitCalRegsView(view);
    EXPECT_EQ(view.Text(CalRowLabel(0)), "B2");
    EXPECT_EQ(view.Text(CalRowLabel(6)), "B8");
    EXPECT_TRUE(view.Get(CalRowLabel(6)).shown);
}

} // namespace
