// The spectrum definitions dialog and its definition dialogs without windows: the rules in
// plain values, and the dialogs on recorded views of their controls, driven as a user would,
// over a server with the built-in settings, the logging modules and sections in plain memory.
#include <gtest/gtest.h>

#include "Operations.h"

#include <cstring>
#include <deque>
#include <functional>
#include <map>

#include "Conditions.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "FakeControls.h"
#include "FieldSlips.h"
#include "RefusalChecks.h"
#include "HardwDlgFixture.h"
#include "ModuleRecord.h"
#include "Notify.h"
#include "SpectrumDefIds.h"
#include "SpectrumDefModel.h"
#include "StatusRecords.h"
#include "TimeBase.h"

namespace {

using Sub = SpectrumDefView::Sub;

// Tests the rules and dialogs of the spectrum definitions without windows. FakeView stands in for
// both the main dialog and the definition dialogs: a test queues SubRuns, presses a button of the
// main view, and RunDialog opens a second FakeView, runs the queued script on it and presses its
// closing button. The dialogs edit working copies such as DlgSpecHead and DlgDefBlock, while the
// live records gSetting, gDef and the sections are expected to change on OK or Delete All. Show
// must come before runs are queued, because it replaces the view and clears the log that the
// checks count messages in.
class FakeView;
using Script = std::function<void(FakeView&)>;
// One planned definition dialog: the kind expected to open, what the user does in it, and the
// button that ends it. Button 1 is OK; a test passes 2 to cancel.
struct SubRun {
    Sub which;
    Script script;
    int button = 1;
};

// Adds the list box and the opening of further dialogs to the recorded controls, and routes each
// command to the dialog code that belongs to the view's kind.
class FakeView final : public FakeControls<SpectrumDefView> {
public:
    // The main dialog has no Sub value of its own, so it shares Conditions and top_ tells the two
    // apart.
    explicit FakeView(Sub kind = Sub::Conditions, bool top = true) : kind_(kind), top_(top) {}

    // A combo's selection shows its entry, as in a real drop-down combo.
    void Select(int id, int position) override
    {
        // The base class goes first, because the next line tests the selection it stores. With
        // position -1 the text stays as it was.
        FakeControls::Select(id, position);
        if (c[id].selection >= 0) c[id].text = c[id].entries[static_cast<size_t>(position)];
    }
    void ListReset() override
    {
        // The selection is dropped with the lines, so no position survives that points into the
        // old list.
        list.clear();
        listSel = -1;
    }
    void ListAdd(const std::string& line) override { list.push_back(line); }
    // at() throws for a position outside the list, so a wrong line number ends the test instead of
    // writing elsewhere.
    void ListReplace(int position, const std::string& line) override { list.at(static_cast<size_t>(position)) = line; }
    // The position must be that of an existing line; nothing checks it here.
    void ListDelete(int position) override { list.erase(list.begin() + position); }
    // A position past the last line clears the selection instead of keeping a stale one, for
    // example when the last line was deleted.
    void ListSelect(int position) override { listSel = position < static_cast<int>(list.size()) ? position : -1; }
    int ListSelection() const override { return listSel; }
    // Plays one definition dialog from start to end and returns what its closing command returned,
    // as a modal call would.
    int RunDialog(Sub which) override
    {
        // Recorded even when no run is queued, so a test can check that a button opened its dialog
        // without scripting it.
        opened.push_back(which);
        // Without a planned run the dialog counts as cancelled.
        if (runs.empty()) return 0;
        // The run is copied out and removed before it is played, so each opening consumes exactly
        // one run, in the order they were queued.
        SubRun run = runs.front();
        runs.pop_front();
        // The queue must match the order of the buttons pressed. A mismatch is reported, but the
        // dialog that was really asked for is still played.
        EXPECT_EQ(static_cast<int>(run.which), static_cast<int>(which));
        FakeView sub(which, false);
        sub.Init();
        // Gives last an object before the script runs; after the closing command its contents are
        // replaced by the final state.
        last = std::make_shared<FakeView>(sub);
        if (run.script) run.script(sub);
        // There is no message loop here, so a refused OK returns -1 and ends the run as well. The
        // test can carry on with the still usable dialog through last.
        const int result = sub.Command(run.button, kNotifyClicked);
        *last = sub;
        return result;
    }

    // Does what the window procedure would do when the dialog opens: fills the controls from the
    // working copies.
    void Init()
    {
        switch (kind_) {
        case Sub::ListMap: InitListMap(*this); break;
        case Sub::CalcSpec: InitCalcSpec(*this); break;
        case Sub::CalcTof: InitCalcTof(*this); break;
        case Sub::ScalerTof: InitScalerTof(*this); break;
        case Sub::Interleaved3: InitInterleaved(*this, false); break;
        case Sub::Interleaved4: InitInterleaved(*this, true); break;
        // The conditions dialog is not played by these tests, so a view of that kind that is not
        // the main one gets no set-up.
        case Sub::Conditions: if (top_) InitSetDisplay(*this); break;
        }
    }
    // Returns -1 while the dialog would stay open, otherwise the value it ends with: 1 for OK, 0
    // for Cancel.
    int Command(int id, int notification)
    {
        // The main dialog takes only the control's id; the notification code is passed to those
        // definition dialogs whose lists and edit fields react to it.
        if (top_) return SetDisplayCommand(*this, id);
        switch (kind_) {
        case Sub::ListMap: return ListMapCommand(*this, id, notification);
        case Sub::CalcSpec: return CalcSpecCommand(*this, id, notification);
        case Sub::CalcTof: return CalcTofCommand(*this, id, notification);
        case Sub::ScalerTof: return ScalerTofCommand(*this, id, notification);
        case Sub::Interleaved3: return InterleavedCommand(*this, id, false);
        case Sub::Interleaved4: return InterleavedCommand(*this, id, true);
        case Sub::Conditions: return 0;
        }
        // Each case above returns, so this line serves only a value of kind_ that has no case.
        return -1;
    }

    // What a user does.
    int Press(int id) { return Command(id, kNotifyClicked); }
    void Click(int id)
    {
        // A user cannot click a hidden or disabled control, so a script that tries fails here and
        // the command is not sent.
        ASSERT_TRUE(Get(id).enabled && Get(id).shown) << "control " << id;
        // The state flips before the command is sent, as an automatic check box changes before it
        // notifies its dialog.
        c[id].checked = !c[id].checked;
        Command(id, kNotifyClicked);
    }
    void Pick(int id, int position)
    {
        // Only the selection changes here, not the text. A real drop-down combo also sends the
        // selection change before its edit field shows the new entry.
        c[id].selection = position;
        Command(id, kNotifySelChange);
    }
    void PickText(int id, const std::string& entry)
    {
        const auto& e = c[id].entries;
        const auto it = std::find(e.begin(), e.end(), entry);
        // The entry must exist, otherwise the pick is not made. Where entries repeat, the first
        // one is taken.
        ASSERT_NE(it, e.end()) << entry;
        Pick(id, static_cast<int>(it - e.begin()));
    }
    void TypeCombo(int id, const std::string& text)
    {
        c[id].text = text;
        // Typed text belongs to no entry, so the handler sees text without a selection.
        c[id].selection = -1;
        Command(id, kNotifyEditChange);
    }
    std::string Picked(int id) const
    {
        const Control k = Get(id);
        // An empty string means that nothing is selected.
        return k.selection >= 0 ? k.entries[static_cast<size_t>(k.selection)] : std::string();
    }
    std::vector<std::string> list;
    int listSel = -1;
    // Planned definition dialogs, the first to be opened at the front.
    std::deque<SubRun> runs;
    // Kinds of the dialogs opened so far, including those without a planned run.
    std::vector<Sub> opened;
    std::shared_ptr<FakeView> last; // the last definition dialog as it was closed

private:
    Sub kind_;
    bool top_;
};

// A derived definition straight into the live records, with its name.
void Define(int s, uint32_t active, uint32_t param, uint32_t range, int32_t xdim = 0, const char* name = "")
{
    gSetting[s].active = active;
    gSetting[s].param = param;
    gSetting[s].range = range;
    gSetting[s].xdim = xdim;
    // The name field is written with a limit of 60 bytes: longer names are cut to 59 characters
    // and the terminator.
    std::snprintf(SpecTexts(s)->cmline[kCmlineName], 60, "%s", name);
    // The in-use count is one more than the highest slot used. Defining a lower slot later does
    // not reduce it.
    gDef.nused = std::max(gDef.nused, s + 1);
    // gDef holds active words for the first kDefDataSpectra slots only; without the test a higher
    // slot would write past the array.
    if (s < kDefDataSpectra) gDef.activewords[s] = active;
}

// Packs two inputs into a source word, the left one in the low half and the right one in the high
// half. Bit 15 of each half marks an input number, so Refs(0, 1) is 0x80018000. A half without the
// bit counts derived spectra from the first derived slot.
uint32_t Refs(int a, int b)
{
    return (0x8000u | static_cast<uint32_t>(a)) | ((0x8000u | static_cast<uint32_t>(b)) << 16);
}

// Fixture for the tests that need a server state. A test calls Open, defines what should exist
// already, then Show, and then queues runs and presses buttons.
class SpectrumDefTest : public HardwDlgTest {
protected:
    // One module of eight inputs of 4096 channels (B = 8), nothing derived, and its sections.
    void Open(int devices = 1)
    {
        Start(devices);
        // The inputs get their sections before any test looks at names, calibrations or counts.
        AllocSpectra();
        // Cleared so that the allocation done for the set-up does not count as a layout change of
        // the test.
        gSections.LayoutChanged = 0;
    }
    void Show()
    {
        // A fresh view also drops queued runs and the record of opened dialogs, so runs have to be
        // queued after Show.
        view_ = FakeView();
        view_.Init();
        // Cleared after Init, so that counted messages come from what the test does and not from
        // opening the dialog.
        DoubleLog().clear();
    }
    FakeView view_;
};

// ---------------------------------------------------------------------------------------------
// Rules in plain values.

TEST(SpectrumDefRules, DoublingsAndRangeLists)
{
    // The number of times a must be doubled to reach at least b: 256 needs 4 to reach 4096, and
    // 1000 needs 1 to reach 1001. A value already large enough needs 0. Zero and negative values
    // count as 1, so 0 needs 2 doublings to reach 4.
    const struct { int64_t a, b; int n; } doublings[] = {
        {1, 1, 0}, {256, 4096, 4}, {4096, 4096, 0}, {4097, 4096, 0}, {1000, 1001, 1}, {0, 4, 2}, {-5, 2, 1},
    };
    for (const auto& d : doublings) EXPECT_EQ(Doublings(d.a, d.b), d.n) << d.a << " " << d.b;

    // Each halving rounds up, so 125 becomes 63 and 63 becomes 32, and the list still ends at 1.
    EXPECT_EQ(RangeList(1000), (std::vector<uint32_t>{1000, 500, 250, 125, 63, 32, 16, 8, 4, 2, 1}));
    // 4096 is 2 to the 12th, which gives twelve halvings and the value itself.
    EXPECT_EQ(RangeList(4096).size(), 13u);
    // Above 65536 halved first; never more than 17 entries.
    EXPECT_EQ(RangeList(262144).front(), 65536u);
    EXPECT_EQ(RangeList(262144).size(), 17u);
    // 65535 rounds up to 32768 at the first halving, so it needs as many steps as 65536.
    EXPECT_EQ(RangeList(65535).size(), 17u);
    EXPECT_EQ(RangeList(65535).back(), 1u);
    // A range of 0 still gives one entry, so the combo is not empty.
    EXPECT_EQ(RangeList(0), (std::vector<uint32_t>{1}));
    // The combo shows the list in reverse, smallest first, while RangeList starts with the
    // largest.
    const auto entries = RangeEntries(RangeList(1000));
    EXPECT_EQ(entries.front(), "1");
    EXPECT_EQ(entries.back(), "1000");
    // Positions are those of the combo, not of the list: 1, 2, 4, 8, 16 puts 16 at position 4.
    EXPECT_EQ(RangeAt(RangeList(1000), 4), 16u);
    EXPECT_EQ(PositionOfRange(RangeList(1000), 63), 6);
    // A value that is not in the list has no position, even if it lies between two entries.
    EXPECT_EQ(PositionOfRange(RangeList(1000), 64), -1);
    EXPECT_EQ(TofRangeList().front(), 65536u);
    EXPECT_EQ(TofRangeList().size(), 17u);
}

// ---------------------------------------------------------------------------------------------
// "SETDISPLAY"

TEST_F(SpectrumDefTest, LineOfEveryKindWithItsCondition)
{
    Open();
    // Conditions are numbered from 1 in a definition and from 0 in the table, so condition 2 of
    // the difference below is ConditionTable[1], "gate".
    ConditionCount = 2;
    std::strcpy(ConditionTable[1].name, "gate");
    ConditionTable[1].flags = CondRect;
    // A map's range is its total of channels and xdim its width; 65536 channels at a width of 4096
    // show as 4096x16.
    Define(8, KindMap, Refs(0, 1), 4096 * 16, 4096, "map");
    // The shift in bits 8 and up does not belong to the kind and must not change the name in the
    // list.
    Define(9, KindSum | (1u << 8), Refs(0, 1), 8192, 0, "sum");
    // Bit 0x80 on top of the sum's kind 5 marks an interleaved sum, which the list calls ISUM.
    Define(10, 0x85, Refs(1, 2), 8192, 0, "isum");
    Define(11, KindDif | (2u << ActiveBits::CondShift), Refs(2, 3), 4096, 0, "dif");
    Define(12, KindGetSVal, 0, 100, 0, "other");
    Define(13, KindCop, Refs(4, 0), 2048, 0, "cp");
    Define(14, KindDll, Refs(4, 5), 512, 0, "dll");
    Define(15, KindSweepHistory, Refs(5, 0), 65536, 0, "sw");
    Define(16, KindTof, Refs(6, 0), 4096, 0, "tof");
    // Scalers are told apart by the low half of param: 0x100 is S1 and 0x102 is the map S1xS2.
    Define(17, KindSca, 0x100u | (0x8000u << 16), 2048, 2048, "s1");
    Define(18, KindSca, 0x102u | (0x8000u << 16), 256 * 256, 256, "s12");
    // Without the 0x100 bit the source is no scaler, so the line shows a question mark and the
    // bare kind number 13.
    Define(19, KindSca, 0x0005u | (0x8000u << 16), 77, 77, "bad");
    Define(20, 14, 0, 33, 0, "k14");
    // 0xF0 has no input bit, so it means derived slot 8 + 240 = 248, shown as 249. The line is
    // still listed and does not read beyond the table.
    Define(21, KindTof, 0x00F0u, 4096, 0, "far");  // a source far outside the table
    Show();
    EXPECT_EQ(view_.list, (std::vector<std::string>{
                              "9\t1/2\t4096x16\tMAP\tmap", "10\t1/2\t8192\tSUM\tsum", "11\t2/3\t8192\tISUM\tisum",
                              "12\t3/4\t4096\tDIF\tdif\tgate", "13\t?\t100\tany\tother", "14\t5\t2048\tCOPY\tcp",
                              "15\t5/6\t512\tDLL\tdll", "16\t6\t65536\tSW-HIS\tsw", "17\t7\t4096\tTOF\ttof",
                              "18\tS1\t2048\tSCAL\ts1", "19\tS1xS2\t65536\tSCAL\ts12", "20\t?\t77\t13\tbad",
                              "21\t?\t33\t14\tk14", "22\t249\t4096\tTOF\tfar"}));
    EXPECT_EQ(DlgListCount, 14);
    // DlgListMap leads from a line of the list to its slot. The buttons need it because lines and
    // slots drift apart once there are holes.
    EXPECT_EQ(DlgListMap[0], 8);
    EXPECT_EQ(DlgListMap[13], 21);
}

TEST_F(SpectrumDefTest, MapSizesCorrectedOrDropped)
{
    Open();
    gSetting[1].range = 64;                              // y source of 64 channels
    // Asks for 8192 by 128, while the sources have 4096 and 64 channels. Both sizes are cut to the
    // sources and the range becomes 4096 * 64.
    Define(8, KindMap, Refs(0, 1), 8192 * 128, 8192, "clamped"); // x source has 4096
    Define(9, KindMap, 0x00F0u | (0x8001u << 16), 4096, 64, "dropped"); // x source outside
    Show();
    EXPECT_EQ(view_.list, (std::vector<std::string>{"9\t1/2\t4096x64\tMAP\tclamped"}));
    // The correction is made in the working copy when the dialog opens, before any button is
    // pressed.
    EXPECT_EQ(DlgSpecHead[8].xdim, 4096);
    EXPECT_EQ(DlgSpecHead[8].range, 4096u * 64);
    EXPECT_EQ(DlgSpecHead[9].active, 0u);
    EXPECT_EQ(gSetting[9].active, KindMap) << "only the working copy changes";
}

TEST_F(SpectrumDefTest, AddDeleteReuseHolesAndTheInUseCount)
{
    Open();
    Show();
    EXPECT_EQ(DlgDefBlock.nused, 8);
    // Names the right source explicitly, so that each sum is A1 + A2 whatever has been added
    // before it.
    const Script sum = [](FakeView& d) { d.PickText(IDC_DEF_SOURCE2, "A2"); };
    // Three runs are queued at once; each press below takes one from the front.
    for (int i = 0; i < 3; ++i) view_.runs.push_back({Sub::CalcSpec, sum});
    for (int i = 0; i < 3; ++i) view_.Press(IDC_SD_ADDCALC);
    EXPECT_EQ(DlgDefBlock.nused, 11);
    // New definitions take the lowest free slots, which start right after the eight inputs.
    EXPECT_EQ((std::vector<int>{DlgListMap[0], DlgListMap[1], DlgListMap[2]}), (std::vector<int>{8, 9, 10}));
    // A cancelled definition dialog changes nothing.
    view_.runs.push_back({Sub::CalcSpec, sum, 2});
    view_.Press(IDC_SD_ADDCALC);
    EXPECT_EQ(view_.list.size(), 3u);
    // Deleting a middle line leaves a hole and the count; the next Add takes the hole.
    view_.ListSelect(1);
    view_.Press(IDC_SD_DELETE);
    // Slot 10 is still in use, so the count cannot drop although slot 9 is empty.
    EXPECT_EQ(DlgDefBlock.nused, 11);
    EXPECT_EQ(DlgSpecHead[9].active, 0u);
    // The selection moves to the line above the deleted one, so the user can go on from there.
    EXPECT_EQ(view_.listSel, 0);
    view_.runs.push_back({Sub::CalcSpec, sum});
    view_.Press(IDC_SD_ADDCALC);
    // The new line is added at the end of the list although its slot 9 lies below slot 10, so the
    // order of lines is not the order of slots.
    EXPECT_EQ(DlgListMap[2], 9);
    EXPECT_EQ(DlgDefBlock.nused, 11);
    // Deleting the last slot lowers it.
    view_.ListSelect(1);
    ASSERT_EQ(DlgListMap[1], 10);
    view_.Press(IDC_SD_DELETE);
    // Slots 8 and 9 remain, so the count ends behind slot 9.
    EXPECT_EQ(DlgDefBlock.nused, 10);
    // No selection: nothing.
    view_.listSel = -1;
    view_.Press(IDC_SD_DELETE);
    EXPECT_EQ(view_.list.size(), 2u);
}

TEST_F(SpectrumDefTest, FullTableAndTheRangeLimit)
{
    Open();
    // Fills each slot above the inputs, so that an Add finds no free one.
    for (int s = 8; s < kMaxSpectra; ++s) Define(s, KindCop, Refs(0, 0), 4096, 0, "cp");
    Show();
    view_.Press(IDC_SD_ADDCALC);
    view_.Press(IDC_SD_ADDMULTI);
    // The message comes before a dialog is opened, so the user does not fill in a definition that
    // has no place.
    EXPECT_EQ(CountLogged("ServerMessageBox No more Spectra possible! 0"), 2);
    EXPECT_TRUE(view_.opened.empty());

    // Spectrum 0 above 65536 channels: no Add opens its dialog; at 65536 they do.
    Open();
    // One channel above the limit, to test the bound exactly.
    gSetting[0].range = 65537;
    Show();
    for (int id : {IDC_SD_ADDCALC, IDC_SD_ADDMULTI, IDC_SD_ADDTOF, IDC_SD_ADDSCALER}) view_.Press(id);
    EXPECT_TRUE(view_.opened.empty());
    EXPECT_EQ(CountLogged("ShowWaitInfo Please use a range <= 65536! 3000"), 4);
    // The display frame comes back to the front after each message.
    const std::vector<std::string>& log = DoubleLog();
    for (size_t i = 0; i < log.size(); ++i) {
        if (log[i].rfind("ShowWaitInfo Please use a range", 0) == 0) {
            // The length is tested first, so a message at the very end of the log fails the check
            // instead of reading past it.
            EXPECT_TRUE(i + 1 < log.size() && log[i + 1] == "FrameToFront") << i;
        }
    }
    // Changed without a new Show: the limit is tested against the live range at the moment of the
    // press.
    gSetting[0].range = 65536;
    view_.Press(IDC_SD_ADDCALC);
    // No run is queued, so the dialog counts as cancelled; it matters only that it was opened.
    EXPECT_EQ(view_.opened.size(), 1u);
}

TEST_F(SpectrumDefTest, ButtonsByAcquisitionTimeDifferencesModelAndScalerStamp)
{
    const struct {
        // The two sweep modes are separate on purpose. The TOF button follows the dialog's copy in
        // DlgModSetting and the interleaved button follows the live mode in gTav, so each row can
        // switch one without the other.
        uint32_t model, dlgSweep, liveSweep, scstamp, state;
        bool tof, interleaved, scaler, enabled;
    } cases[] = {
        {4, 0, 0, 0, 0, false, false, false, true},
        {4, 1, 0x4041, 1, 0, true, true, true, true},
        {5, 1, 0x4041, 2, 0, false, true, true, true},
        {6, 1, 0x41, 0, 0, true, true, false, true},
        {6, 1, 0x49, 0, 1, true, false, false, false},
        {4, 1, 0x0041, 0, 3, true, false, false, false},
    };
    // In these rows the TOF button shows with mode 1 for models 4 and 6 but not for 5. The
    // interleaved button needs 0x4041 on models 4 and 5 and 0x41 on model 6. The scaler button
    // needs a nonzero scstamp.
    for (const auto& k : cases) {
        Open();
        gModuleRecord[0].ModelType = k.model;
        DlgModSetting[0].sweepmode = k.dlgSweep;
        gTav[0].sweepmode = k.liveSweep;
        gScSetting[0].scstamp = k.scstamp;
        gStatus[0].state = k.state;
        Show();
        EXPECT_EQ(view_.Get(IDC_SD_ADDTOF).shown, k.tof) << k.model << " " << k.dlgSweep;
        EXPECT_EQ(view_.Get(IDC_SD_INTERLEAVED).shown, k.interleaved) << k.model << " " << k.liveSweep;
        EXPECT_EQ(view_.Get(IDC_SD_ADDSCALER).shown, k.scaler) << k.scstamp;
        for (int id : {1, IDC_SD_ADDMULTI, IDC_SD_EDIT, IDC_SD_DELETEALL, IDC_SD_CONDITIONS})
            EXPECT_EQ(view_.Get(id).enabled, k.enabled) << id;
        // Unlike the buttons above, Add Scaler stays enabled in each row, also while the module is
        // acquiring.
        EXPECT_TRUE(view_.Get(IDC_SD_ADDSCALER).enabled);
        // Back to idle, so that the next Open does not set up its spectra under a running module.
        gStatus[0].state = 0;
    }
}

TEST_F(SpectrumDefTest, ConditionChoiceFilteredAndSelectedByNumber)
{
    Open();
    // 1 rests on spectrum 5, 2 on spectrum 2; 3 combines 1 and 2, 4 combines 2 with itself.
    ConditionCount = 4;
    // For a rectangle the low half of ref is the spectrum it rests on. For a combination both
    // halves are table positions counted from 0, so 0 and 1 mean conditions 1 and 2.
    const struct { uint32_t flags, ref; const char* name; } conds[] = {
        {CondRect, 5, "late"}, {CondRect, 2, "early"}, {CondAnd, 0 | (1u << 16), "both"}, {CondOr, 1 | (1u << 16), "self"},
    };
    for (int c = 0; c < 4; ++c) {
        ConditionTable[c].flags = conds[c].flags;
        ConditionTable[c].ref = conds[c].ref;
        std::strcpy(ConditionTable[c].name, conds[c].name);
    }
    // With spectrum 4 being edited, condition 1 is left out because it rests on spectrum 5, and
    // condition 3 falls with it because it uses condition 1.
    DlgEditSpectrum = 4;
    DlgSpecEdit.def.active = KindSum | (2u << ActiveBits::CondShift);
    FakeView v(Sub::CalcSpec, false);
    FillConditionCombo(v);
    EXPECT_EQ(v.Get(IDC_DEF_CONDITION).entries, (std::vector<std::string>{"0  none", "2 early", "4 self"}));
    // The gaps in the list make numbers and positions differ, so the entry is found by its leading
    // number.
    EXPECT_EQ(v.Selection(IDC_DEF_CONDITION), 1) << "condition 2, not the second line";
    DlgSpecEdit.def.active = KindSum | (1u << ActiveBits::CondShift); // not offered: nothing selected
    FillConditionCombo(v);
    EXPECT_EQ(v.Selection(IDC_DEF_CONDITION), -1);
    uint32_t active = KindSum | (1u << ActiveBits::CondShift);
    // An empty selection must not be read as "none", or an OK would silently remove a condition
    // that the list could not show.
    TakeCondition(v, active);
    EXPECT_EQ(active >> ActiveBits::CondShift, 1u) << "no selection keeps the old condition";
    v.Select(IDC_DEF_CONDITION, 2);
    TakeCondition(v, active);
    // Position 2 is the entry "4 self", so 4 is stored: the number comes from the text of the
    // entry and not from its position.
    EXPECT_EQ(active, KindSum | (4u << ActiveBits::CondShift));
}

// Two modules (A1 = 0, B1 = 1, A2 = 2, B2 = 3, A3 = 4, B3 = 5): a definition whose sources or
// condition lie in both modules could never count (a sweep's events are matched per module); OK
// refuses it with a message that says why, stores nothing and leaves the dialog open. The same
// definitions within one module are taken.
TEST_F(SpectrumDefTest, DefinitionsAcrossTwoModulesRefusedAtOk)
{
    Open(2);
    ConditionCount = 3;
    ConditionTable[0] = ConditionDef{CondRect, 5u | 1u << 16, -1, "onB3", "", {}};
    ConditionTable[1] = ConditionDef{CondRect, 4u | 1u << 16, -1, "onA3", "", {}};
    // Combines table entries 1 and 0, which rest on A3 and B3, so the condition reaches into both
    // modules although neither part does.
    ConditionTable[2] = ConditionDef{CondOr, 1u | 0u << 16, -1, "either", "", {}};
    // Two modules have sixteen inputs, so the first derived slot is 16. New definitions in the
    // cases below go to slot 17.
    Define(16, KindSum, Refs(1, 3), 4096, 0, "Bsum"); // B1 + B2
    const std::string refusal = "ServerMessageBox The sources and the condition of this spectrum lie in modules A and B.";
    struct Case {
        const char* name;
        Sub sub;
        int add;
        int radio; // CALCSPEC's operation, 0 for a map
        const char* left;
        const char* right; // "" keeps the proposal
        const char* condition;
        bool refused;
        uint32_t active; // of the slot taken
    } cases[] = {
        {"sum of A2 and module B's sum", Sub::CalcSpec, IDC_SD_ADDCALC, IDC_CS_SUM, "A2", "Bsum", "0  none", true, 0},
        {"copy of A2 gated on B3", Sub::CalcSpec, IDC_SD_ADDCALC, IDC_CS_COPY, "A2", "", "1 onB3", true, 0},
        {"copy of A2 gated on A3 or B3", Sub::CalcSpec, IDC_SD_ADDCALC, IDC_CS_COPY, "A2", "", "3 either", true, 0},
        {"map A2 x A3 gated on B3", Sub::ListMap, IDC_SD_ADDMULTI, 0, "A2", "A3", "1 onB3", true, 0},
        {"copy of A2 gated on A3", Sub::CalcSpec, IDC_SD_ADDCALC, IDC_CS_COPY, "A2", "", "2 onA3", false,
         KindCop | 2u << ActiveBits::CondShift},
        {"map A2 x A3 gated on A3", Sub::ListMap, IDC_SD_ADDMULTI, 0, "A2", "A3", "2 onA3", false,
         KindMap | 2u << ActiveBits::CondShift},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show();
        view_.runs.push_back({c.sub, [&](FakeView& d) {
                                  d.Pick(IDC_DEF_MODULE, 0); // a new definition starts at module B's sum
                                  // A map has no operation to choose, so its rows carry 0 and
                                  // nothing is clicked.
                                  if (c.radio) d.Click(c.radio);
                                  d.PickText(IDC_DEF_SOURCE1, c.left);
                                  if (*c.right) d.PickText(IDC_DEF_SOURCE2, c.right);
                                  d.PickText(IDC_DEF_CONDITION, c.condition);
                              }});
        view_.Press(c.add);
        ASSERT_TRUE(view_.last);
        EXPECT_EQ(CountLogged(refusal), c.refused ? 1 : 0);
        // The mask keeps the condition number and the kind and drops bits 4 to 15, whose shifts
        // are not the subject here.
        EXPECT_EQ(DlgSpecHead[17].active & 0xFFFF000Fu, c.active);
        // One line is module B's sum, defined before the dialog opened. A second line appears only
        // when the new definition was taken.
        EXPECT_EQ(view_.list.size(), c.refused ? 1u : 2u);
        // A refusal leaves the definition dialog open: OK again, with the sources of one
        // module and no condition, is taken.
        if (c.refused) {
            // The dialog as the refused OK left it, still able to take commands.
            FakeView& d = *view_.last;
            d.PickText(IDC_DEF_SOURCE1, "A2");
            if (c.sub == Sub::CalcSpec) d.PickText(IDC_DEF_SOURCE2, "A3");
            d.PickText(IDC_DEF_CONDITION, "0  none");
            // This OK goes to the definition dialog directly and not through the Add button, so
            // the check looks at the slot and not at the list.
            EXPECT_EQ(d.Press(1), 1);
            EXPECT_NE(DlgSpecHead[17].active & 0xF, 0u);
        }
        // Slot 17 is emptied so that the definition just taken does not stay behind in the working
        // copy.
        std::memset(&DlgSpecHead[17], 0, sizeof DlgSpecHead[17]);
    }
}

// ---------------------------------------------------------------------------------------------
// "CALCSPEC"

TEST_F(SpectrumDefTest, CalcSpecListsAndTheShiftsItReturns)
{
    Open();
    // Set in both the live records and the working copy. 1000 is no power of two, so the rounding
    // in the range list shows.
    for (int s = 0; s < 8; ++s) gSetting[s].range = DlgSpecHead[s].range = 1000;
    Define(8, KindSum, Refs(0, 1), 2000, 0, "S");
    Define(9, 0x85, Refs(1, 2), 2000, 0, "I");
    Define(10, KindTof, Refs(3, 0), 4096, 0, "T");
    Show();
    // The shift expected for each operation: a sum and a difference of two inputs carry 1 and a
    // copy carries 0, whatever range is picked.
    const struct { int radio; uint32_t kind; uint32_t shift; } ops[] = {
        {IDC_CS_SUM, KindSum, 1}, {IDC_CS_DIF, KindDif, 1}, {IDC_CS_COPY, KindCop, 0},
    };
    for (const auto& op : ops) {
        for (const char* range : {"1", "63", "1000"}) {
            view_.runs.push_back({Sub::CalcSpec, [&](FakeView& d) {
                                      d.Click(op.radio);
                                      d.PickText(IDC_DEF_RANGE, range);
                                  }});
            view_.Press(IDC_SD_ADDCALC);
            // A new definition is the last line of the list, and its slot is found through
            // DlgListMap.
            const int slot = DlgListMap[DlgListCount - 1];
            EXPECT_EQ(DlgSpecHead[slot].active, op.kind | op.shift << 8) << op.radio << " " << range;
            EXPECT_EQ(DlgSpecHead[slot].range, static_cast<uint32_t>(std::stoi(range)));
        }
    }
    // The ninth dialog, opened when three sums, three differences and two copies had been added.
    const FakeView& d = *view_.last;
    EXPECT_EQ(d.Get(IDC_DEF_RANGE).entries,
              (std::vector<std::string>{"1", "2", "4", "8", "16", "32", "63", "125", "250", "500", "1000"}));
    // Sums and the TOF spectrum are offered as sources. The interleaved sum "I", the differences
    // and the copies are missing, so the list cannot be read as a list of slots.
    EXPECT_EQ(d.Get(IDC_DEF_SOURCE1).entries,
              (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "S", "T", "SUMA1_A2", "SUMA1_A2", "SUMA1_A2"}));
    EXPECT_FALSE(d.Get(IDC_CS_DLL).shown);
    EXPECT_FALSE(d.Get(IDC_CS_DLLEDIT).shown);
    // The template's caption for this radio ends with a space; the dialog shows it without one.
    EXPECT_EQ(d.Text(IDC_CS_SWEEP), "Sweep History (left)");
}

TEST_F(SpectrumDefTest, CalcSpecNamesThresholdsSweepHistoryAndKindsWithoutRadio)
{
    Open();
    Define(8, KindDll, Refs(2, 3), 4096, 0, "lib");
    Show();
    // A kind without a radio of its own opens as a sum and is stored as one.
    view_.ListSelect(0);
    view_.runs.push_back({Sub::CalcSpec, [](FakeView& d) {
                              EXPECT_TRUE(d.Checked(IDC_CS_SUM));
                              EXPECT_EQ(d.Text(IDC_DEF_NAME), "lib");
                              EXPECT_EQ(d.Text(IDC_DEF_THRESHOLD2), "50") << "a stored 0 shows as 50";
                              // The highest threshold that a source of 4096 channels allows.
                              d.SetText(IDC_DEF_THRESHOLD1, "4095");
                          }});
    view_.Press(IDC_SD_EDIT);
    EXPECT_EQ(DlgSpecHead[8].active & 0xF, KindSum);
    // A threshold is stored with its source and not with the sum: A3 and A4 hold them in the high
    // half of their bit shift. Other spectra with the same source share the value.
    EXPECT_EQ(DlgSpecHead[2].bitshift >> 16, 4095u);
    // The 50 that was only shown for a stored 0 becomes the real value once OK is pressed.
    EXPECT_EQ(DlgSpecHead[3].bitshift >> 16, 50u);
    EXPECT_EQ(view_.list[0], "9\t3/4\t4096\tSUM\tlib");

    // Default names of each operation, the sweep history's range rule and its truncation suffix.
    const struct { int radio; bool trunc; const char* name; } names[] = {
        {IDC_CS_SUM, false, "SUMA3_A5"}, {IDC_CS_DIF, false, "DIFA3_A5"}, {IDC_CS_COPY, false, "CP_A3"},
        {IDC_CS_SWEEP, false, "SW_A3"}, {IDC_CS_SWEEP, true, "SW_A3_T"},
    };
    for (const auto& n : names) {
        view_.runs.push_back({Sub::CalcSpec, [&](FakeView& d) {
                                  d.PickText(IDC_DEF_SOURCE1, "A3");
                                  d.PickText(IDC_DEF_SOURCE2, "A5");
                                  // The radio is clicked after both sources are picked, so the
                                  // proposed name must follow the operation as well as the
                                  // sources.
                                  d.Click(n.radio);
                                  if (n.trunc) d.Click(IDC_CS_TRUNC);
                                  EXPECT_EQ(d.Text(IDC_DEF_NAME), n.name);
                                  EXPECT_EQ(d.Get(IDC_CS_WRAP).shown, n.radio == IDC_CS_SWEEP);
                                  // A sweep history takes no condition, so its list is disabled.
                                  EXPECT_EQ(d.Get(IDC_DEF_CONDITION).enabled, n.radio != IDC_CS_SWEEP);
                                  // Emptied on purpose: OK has to fall back to the default name,
                                  // which is checked in the slot below.
                                  d.SetText(IDC_DEF_NAME, "");
                              }});
        view_.Press(IDC_SD_ADDCALC);
        const int slot = DlgListMap[DlgListCount - 1];
        EXPECT_EQ(SlotName(slot), n.name);
        if (n.radio == IDC_CS_SWEEP) {
            EXPECT_EQ(DlgSpecHead[slot].range, 65536u);
            // Truncation is the 0x20 bit of active. A sweep history carries no shift, so nothing
            // else is set.
            EXPECT_EQ(DlgSpecHead[slot].active, KindSweepHistory | (n.trunc ? 0x20u : 0u));
        }
    }
    // A typed range of a sweep history is taken as typed; text that is no number changes nothing.
    view_.runs.push_back({Sub::CalcSpec, [](FakeView& d) {
                              d.Click(IDC_CS_SWEEP);
                              // 100000 is neither in the list nor a power of two, so it can only
                              // have come from the typed text.
                              d.TypeCombo(IDC_DEF_RANGE, "100000");
                              d.TypeCombo(IDC_DEF_RANGE, "lots");
                          }});
    view_.Press(IDC_SD_ADDCALC);
    EXPECT_EQ(DlgSpecHead[DlgListMap[DlgListCount - 1]].range, 100000u);
}

// ---------------------------------------------------------------------------------------------
// Interleaved sums

class InterleavedTest : public SpectrumDefTest {
protected:
    void OpenInterleaved(uint32_t model)
    {
        Open();
        gModuleRecord[0].ModelType = model;
        // The sweep modes with which the interleaved button is shown: 0x41 for model 6 and 0x4041
        // for model 4.
        gTav[0].sweepmode = model == 6 ? 0x41 : 0x4041;
    }
};

// The high half of an input's bit shift is one setting with two uses: the lowest channel its
// derived spectra collect, and the edge distance of the interleaved pair it begins. OK says so
// when a pair is defined and a derived spectrum that is no pair collects that input; an input
// that begins no defined pair, or a threshold of 0, says nothing.
TEST_F(InterleavedTest, OkSaysWhenAPairDistanceIsAlsoAThreshold)
{
    struct Case {
        const char* name;
        uint32_t model;
        uint32_t pairParam; // 0: no pair
        int input;          // the input the copy collects
        uint32_t high;      // the high half of its bit shift
        const char* message; // "" none
    } cases[] = {
        {"model 6, pair 1 (A3 + A4), a copy of A3", 6, 0, 2, 512,
         "ShowWaitInfo A3: its threshold 512 is also the largest edge distance of the interleaved pair STOP3 + STOP4; "
         "the derived spectra of A3 take none of its events below channel 512 3000"},
        {"model 6, the start pair's input A1", 6, 0, 0, 64,
         "ShowWaitInfo A1: its threshold 64 is also the largest edge distance of the interleaved pair STOP1 + STOP2; "
         "the derived spectra of A1 take none of its events below channel 64 3000"},
        {"model 4, pair 1 (A2 + A3), a copy of A2", 4, 0, 1, 30,
         "ShowWaitInfo A2: its threshold 30 is also the largest edge distance of the interleaved pair STOP2 + STOP3; "
         "the derived spectra of A2 take none of its events below channel 30 3000"},
        {"model 6, a copy of A2, which begins no pair", 6, 0, 1, 512, ""},
        {"model 6, threshold 0", 6, 0, 2, 0, ""},
        {"model 6, no pair defined", 6, 1, 2, 512, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenInterleaved(c.model);
        const bool six = c.model == 6;
        // The pair goes into slot 8 when pairParam is 0. The row "no pair defined" carries 1,
        // which leaves the slot empty.
        if (c.pairParam == 0) Define(8, 0x85, six ? Refs(2, 3) : Refs(1, 2), 8192, 0, "isum");
        // The copy is the derived spectrum that gives the high half its second use as a threshold.
        Define(9, KindCop, Refs(c.input, c.input), 4096, 0, "cp");
        // Written to the live record before Show, so the dialog takes it into its working copy
        // when it opens.
        gSetting[c.input].bitshift = c.high << 16;
        Show();
        EXPECT_EQ(view_.Press(1), 1);
        int messages = 0;
        // Counts each ShowWaitInfo line, whatever its text, so a message about the wrong input
        // fails the case too.
        for (const std::string& line : DoubleLog()) messages += line.rfind("ShowWaitInfo", 0) == 0;
        EXPECT_EQ(messages, *c.message ? 1 : 0);
        if (*c.message) {
            EXPECT_TRUE(Logged(c.message));
        }
    }
}

TEST_F(InterleavedTest, NewPairsByModelWithTheirDefaultNamesAndDistances)
{
    for (uint32_t model : {4u, 6u}) {
        OpenInterleaved(model);
        // Occupies slot 8, so the pairs start at slot 9 and a mix-up of pair number and slot would
        // show.
        Define(8, KindCop, Refs(0, 0), 4096, 0, "cp"); // the sums go after it
        Show();
        // The live model decides which dialog opens: model 6 pairs start at STOP3 + STOP4, model 4
        // pairs at STOP2 + STOP3.
        const Sub sub = model == 6 ? Sub::Interleaved4 : Sub::Interleaved3;
        view_.runs.push_back({sub, [](FakeView& d) {
                                  d.Click(IDC_IS_CHECK1);
                                  d.Click(IDC_IS_CHECK3);
                                  d.SetText(IDC_IS_DIST1, "12");
                                  d.SetText(IDC_IS_DIST3, "0");
                                  d.SetText(IDC_IS_STARTDIST, "7");
                              }});
        view_.Press(IDC_SD_INTERLEAVED);
        const FakeView& d = *view_.last;
        const bool six = model == 6;
        // Ticking a pair fills in its name; the pair left unticked keeps an empty one.
        EXPECT_EQ(d.Text(IDC_IS_NAME1), six ? "ISUM3_4" : "ISUM2_3");
        EXPECT_EQ(d.Text(IDC_IS_NAME3), six ? "ISUM7_8" : "ISUM6_7");
        EXPECT_EQ(d.Text(IDC_IS_NAME2), "");
        // Pair 3 closes up into pair 2's free slot.
        EXPECT_EQ(DlgSpecHead[9].active, 0x85u);
        EXPECT_EQ(DlgSpecHead[10].active, 0x85u);
        EXPECT_EQ(DlgSpecHead[11].active, 0u);
        EXPECT_EQ(DlgDefBlock.nused, 11);
        // The same check box stands for different inputs: pair 1 is inputs 3 and 4 on model 6, and
        // 2 and 3 on model 4.
        EXPECT_EQ(DlgSpecHead[9].param, six ? Refs(2, 3) : Refs(1, 2));
        EXPECT_EQ(DlgSpecHead[10].param, six ? Refs(6, 7) : Refs(5, 6));
        // Twice the 4096 channels of one input.
        EXPECT_EQ(DlgSpecHead[9].range, 8192u);
        EXPECT_EQ(DlgSpecHead[9].caluse, 1);
        EXPECT_EQ(SlotName(10), six ? "ISUM7_8" : "ISUM6_7");
        // The sum gets its own calibration factor, half of the one of the input that begins the
        // pair.
        EXPECT_DOUBLE_EQ(DlgSectionEdits[9].calfact, SpecValues(six ? 2 : 1)[12] / 2);
        // A distance is stored with the input that begins its pair. The start distance belongs to
        // input 0 on model 6 and to input 7 on model 4.
        const int first1 = six ? 2 : 1, first3 = six ? 6 : 5, start = six ? 0 : 7;
        EXPECT_EQ(DlgSpecHead[first1].bitshift >> 16, 12u);
        EXPECT_EQ(DlgSpecHead[first3].bitshift >> 16, 0u);
        EXPECT_EQ(DlgSpecHead[start].bitshift >> 16, 7u);
        // The distance is stored in an input's record, so it must not reach the live input before
        // the main dialog's OK.
        EXPECT_EQ(gSetting[first1].bitshift >> 16, 0u) << "live only on apply";
        EXPECT_EQ(Name(9), "") << "the sections only on apply";
        EXPECT_EQ(view_.list.size(), 3u);
    }
}

TEST_F(InterleavedTest, StartDistanceOnlyWithAPairCheckedAndInactiveInputsLocked)
{
    OpenInterleaved(4);
    // Input 5 belongs to pair 2 on model 4. With its active word at 0 the pair lacks a source and
    // its box is disabled.
    gDef.activewords[4] = 0; // input 5: pair 2 (inputs 4 and 5) cannot be checked
    Show();
    view_.runs.push_back({Sub::Interleaved3, [](FakeView& d) {
                              EXPECT_FALSE(d.Get(IDC_IS_CHECK2).enabled);
                              EXPECT_TRUE(d.Get(IDC_IS_CHECK1).enabled);
                              d.SetText(IDC_IS_STARTDIST, "7");
                          }});
    view_.Press(IDC_SD_INTERLEAVED);
    // Input 7 would hold the start distance on model 4. Without a ticked pair the value typed is
    // not stored.
    EXPECT_EQ(DlgSpecHead[7].bitshift >> 16, 0u);
    EXPECT_EQ(DlgDefBlock.nused, 8);
    EXPECT_TRUE(view_.list.empty());
}

TEST_F(InterleavedTest, EditingClosesUpOrLeavesAHoleWhereSomethingRefersByNumber)
{
    for (bool referenced : {false, true}) {
        OpenInterleaved(4);
        Define(8, 0x85, Refs(1, 2), 8192, 0, "p1");
        Define(9, 0x85, Refs(3, 4), 8192, 0, "p2");
        Define(10, 0x85, Refs(5, 6), 8192, 0, "p3");
        Define(11, KindCop, Refs(0, 0), 4096, 0, "after");
        Define(12, KindSum, 0x0003u | (0x8000u << 16), 4096, 0, "last"); // derived source 8 + 3 = 11
        // Replaces the reference to slot 11 by two inputs, so that no definition depends on a slot
        // number and the slots may move.
        if (!referenced) gSetting[12].param = Refs(0, 1);
        Show();
        // The third pair's line is selected, yet the dialog shows all three pairs: editing one
        // interleaved sum edits the set.
        view_.ListSelect(2);
        // Pair 1 switched off while 2 and 3 stay: 2 takes pair 1's slot, 3 pair 2's.
        view_.runs.push_back({Sub::Interleaved3, [](FakeView& d) {
                                  EXPECT_TRUE(d.Checked(IDC_IS_CHECK2));
                                  EXPECT_EQ(d.Text(IDC_IS_NAME2), "p2");
                                  d.Click(IDC_IS_CHECK1);
                              }});
        view_.Press(IDC_SD_EDIT);
        EXPECT_EQ(DlgSpecHead[8].param, Refs(3, 4));
        EXPECT_EQ(DlgSpecHead[9].param, Refs(5, 6));
        EXPECT_EQ(SlotName(8), "p2");
        // Without a reference the later spectra move down by one and the count drops to 12. With
        // one they keep their slots and the count stays at 13.
        EXPECT_EQ(DlgDefBlock.nused, referenced ? 13 : 12);
        if (!referenced) {
            EXPECT_EQ(view_.list, (std::vector<std::string>{"9\t4/5\t8192\tISUM\tp2", "10\t6/7\t8192\tISUM\tp3",
                                                             "11\t1\t4096\tCOPY\tafter", "12\t1/2\t4096\tSUM\tlast"}));
            EXPECT_EQ(DlgSpecHead[12].active, 0u);
        } else {
            // Source 12 in the last line is slot 11, "after". Had the spectra moved, the sum would
            // collect a different spectrum.
            EXPECT_EQ(view_.list, (std::vector<std::string>{"9\t4/5\t8192\tISUM\tp2", "10\t6/7\t8192\tISUM\tp3",
                                                             "12\t1\t4096\tCOPY\tafter", "13\t12/1\t4096\tSUM\tlast"}));
            EXPECT_EQ(DlgSpecHead[10].active, 0u) << "a hole, as Delete leaves one";
        }
        // The live name of slot 11 is still in place although the working copy may have moved it
        // to slot 10.
        EXPECT_EQ(Name(11), "after") << "names move only on apply";
    }
}

// ---------------------------------------------------------------------------------------------
// "LISTMAP", "CALCTOF", "SCALERTOF"

TEST_F(SpectrumDefTest, MapProposalZoomNamingAndSizeLimit)
{
    Open();
    std::memset(SpecTexts(2)->cmline[kCmlineName], 0, 60); // input 3 has no name
    Show();
    view_.runs.push_back({Sub::ListMap, [](FakeView& d) {
                              // Both axes are proposed with 256 channels, which keeps a new map at
                              // 65536 counts.
                              EXPECT_EQ(d.Picked(IDC_DEF_RANGE), "256");
                              EXPECT_EQ(d.Picked(IDC_DEF_YRANGE), "256");
                              d.PickText(IDC_DEF_SOURCE1, "A1");
                              d.PickText(IDC_DEF_SOURCE2, "A3");
                              EXPECT_EQ(d.Text(IDC_DEF_NAME), "A1 x CHN3");
                          }});
    view_.Press(IDC_SD_ADDMULTI);
    EXPECT_EQ(Name(2), "CHN3") << "an unnamed input is named when it is chosen";
    // Bringing 4096 channels down to 256 takes 4 halvings for each axis. The x shift is stored
    // from bit 8 and the y shift from bit 12.
    EXPECT_EQ(DlgSpecHead[8].active, KindMap | 4u << 8 | 4u << 12);
    EXPECT_EQ(DlgSpecHead[8].range, 65536u);
    EXPECT_EQ(DlgSpecHead[8].xdim, 256);
    EXPECT_EQ(view_.list[0], "9\t1/3\t256x256\tMAP\tA1 x CHN3");

    // Zoomed x: compression 2 where 4 is needed keeps 2 and the offset; the name says so.
    view_.ListSelect(0);
    view_.runs.push_back({Sub::ListMap, [](FakeView& d) {
                              d.Click(IDC_LM_XZOOM);
                              d.SetText(IDC_LM_XOFFSET, "100");
                              d.SetText(IDC_LM_XCOMPR, "2");
                              // Checked after compression and offset are typed: the name follows
                              // the fields without a further command.
                              EXPECT_EQ(d.Text(IDC_DEF_NAME), "A1 x CHN3zoomed");
                          }});
    view_.Press(IDC_SD_EDIT);
    // MapKeepX preserves the typed compression of 2. Without it the shift would be 4 again, as the
    // size of the axis demands.
    EXPECT_EQ(DlgSpecHead[8].active, KindMap | ActiveBits::MapKeepX | 2u << 8 | 4u << 12);
    EXPECT_EQ(DlgSpecHead[8].xoffset, 100);

    // 65536 x 65536 would not fit a 32-bit range: the y size gives way.
    for (int s = 0; s < 8; ++s) gSetting[s].range = DlgSpecHead[s].range = 65536;
    view_.runs.push_back({Sub::ListMap, [](FakeView& d) {
                              d.PickText(IDC_DEF_SOURCE1, "A1");
                              d.PickText(IDC_DEF_SOURCE2, "A2");
                              d.PickText(IDC_DEF_RANGE, "65536");
                              d.PickText(IDC_DEF_YRANGE, "65536");
                          }});
    view_.Press(IDC_SD_ADDMULTI);
    const SettingData& big = DlgSpecHead[9];
    EXPECT_EQ(big.xdim, 65536);
    // 65536 * 32767 is 2147418112, one row short of 2 to the 31st. The x size stays as picked.
    EXPECT_EQ(big.range, 65536u * 32767);
    EXPECT_LE(static_cast<uint64_t>(big.range), kMaxCountsChannels);
}

TEST_F(SpectrumDefTest, TofBinWidthFromTheSweepCalibrationAndConditionKept)
{
    Open();
    gSetting[0].range = 32767;
    gSetting[0].bitshift = static_cast<uint32_t>(std::min(gModule[0].speed, 6)); // sweep of 32768 time units
    gModule[0].PllValue = 2500000;
    ConditionCount = 2;
    ConditionTable[0].flags = ConditionTable[1].flags = CondRect;
    Show();
    view_.runs.push_back({Sub::CalcTof, [](FakeView& d) {
                              // The proposed width is shown as a number of time units, but its
                              // exponent is stored: 256 becomes 8.
                              EXPECT_EQ(d.Picked(IDC_TOF_BINWIDTH), "256");
                              EXPECT_EQ(d.Picked(IDC_DEF_RANGE), "4096");
                              EXPECT_EQ(d.Text(IDC_DEF_NAME), "TOF_A1");
                              // The source is shown but cannot be changed.
                              EXPECT_FALSE(d.Get(IDC_DEF_SOURCE1).enabled);
                              d.Pick(IDC_DEF_CONDITION, 2);
                          }});
    view_.Press(IDC_SD_ADDTOF);
    // A reference to the working record, so the checks after the edit read the new values of the
    // same slot.
    SettingData& tof = DlgSpecHead[8];
    EXPECT_EQ(tof.active, KindTof | 2u << ActiveBits::CondShift);
    EXPECT_EQ(tof.bitshift, 8u);
    EXPECT_EQ(tof.range, 4096u);
    EXPECT_EQ(tof.caluse, 1);
    // The calibration is derived from the module's PLL value and the stored exponent 8, so a
    // change of the bin width changes it too.
    EXPECT_DOUBLE_EQ(DlgSectionEdits[8].calfact, CalcBinWidth(PllValueToFreq(gModule[0].PllValue), 0, 8));
    EXPECT_STREQ(DlgSectionEdits[8].unitbuf, "nsec");
    // Edited without touching the condition combo: condition 2 stays.
    view_.ListSelect(0);
    view_.runs.push_back({Sub::CalcTof, [](FakeView& d) {
                              EXPECT_EQ(d.Selection(IDC_DEF_CONDITION), 2);
                              // Removes the selection without a notification, which leaves OK with
                              // nothing picked. The condition stored earlier must survive this.
                              d.Select(IDC_DEF_CONDITION, -1);
                              d.PickText(IDC_TOF_BINWIDTH, "16");
                          }});
    view_.Press(IDC_SD_EDIT);
    EXPECT_EQ(tof.active, KindTof | 2u << ActiveBits::CondShift);
    // A width of 16 is 2 to the 4th.
    EXPECT_EQ(tof.bitshift, 4u);
}

TEST_F(SpectrumDefTest, ScalerSourcesByStampAndTheS1xS2Switch)
{
    Open();
    gModuleRecord[0].time_patch = 0x21;
    gScSetting[0].scstamp = 1;
    Show();
    view_.runs.push_back({Sub::ScalerTof, [](FakeView& d) {
                              // With scstamp 1 a single scaler is recorded, so neither a second
                              // one nor the map of both is offered.
                              EXPECT_EQ(d.Get(IDC_DEF_SOURCE1).entries, (std::vector<std::string>{"Scaler 1"}));
                              EXPECT_EQ(d.Picked(IDC_DEF_RANGE), "4096");
                              EXPECT_EQ(d.Text(IDC_DEF_NAME), "S1");
                              EXPECT_EQ(d.Text(IDC_SC_BINSIZE), "1");
                              // Seven digits, to show that the bin size is kept in full in scadiv
                              // and not in a narrower field.
                              d.SetText(IDC_SC_BINSIZE, "1234567");
                              d.SetText(IDC_DEF_NAME, "");
                          }});
    view_.Press(IDC_SD_ADDSCALER);
    EXPECT_EQ(DlgSpecHead[8].active, KindSca);
    EXPECT_EQ(DlgSpecHead[8].param, 0x100u | 0x8000u << 16);
    EXPECT_EQ(DlgSpecHead[8].range, 4096u);
    EXPECT_DOUBLE_EQ(DlgSpecHead[8].scadiv, 1234567.0);
    EXPECT_EQ(SlotName(8), "S1");

    gScSetting[0].scstamp = 2;
    gModuleRecord[0].time_patch = 0x29; // S field of 24 bits
    view_.runs.push_back({Sub::ScalerTof, [](FakeView& d) {
                              // With scstamp 2 there are three sources, among them the map "S1 x
                              // S2".
                              EXPECT_EQ(d.Get(IDC_DEF_SOURCE1).entries.size(), 3u);
                              // The y controls belong to the map alone. They stay hidden until it
                              // is picked.
                              EXPECT_FALSE(d.Get(IDC_DEF_YRANGE).shown);
                              d.PickText(IDC_DEF_SOURCE1, "S1 x S2");
                              EXPECT_TRUE(d.Get(IDC_DEF_YRANGE).shown);
                              EXPECT_TRUE(d.Get(IDC_SC_YZOOM).shown);
                              EXPECT_EQ(d.Picked(IDC_DEF_RANGE), "256");
                              EXPECT_EQ(d.Picked(IDC_DEF_YRANGE), "256");
                              EXPECT_EQ(d.Text(IDC_DEF_NAME), "S1xS2");
                              // 2 to the 24th, the full span of the 24-bit field.
                              EXPECT_EQ(d.Get(IDC_DEF_RANGE).entries.back(), "16777216");
                          }});
    view_.Press(IDC_SD_ADDSCALER);
    const SettingData& map = DlgSpecHead[9];
    EXPECT_EQ(map.param & 0xFFFF, 0x102u);
    EXPECT_EQ(map.range, 65536u);
    EXPECT_EQ(map.bitshift >> 16, 255u);
    // Reducing 16777216 channels to 256 would take 16 halvings, but the four bits from bit 8 hold
    // at most 15.
    EXPECT_EQ(map.active, KindSca | 15u << 8) << "x shift limited to 15";
}

// ---------------------------------------------------------------------------------------------
// Apply and Cancel

struct LiveBytes {
    // A byte copy of the live settings, the definition block and the texts and values of each
    // slot. Two copies are equal when nothing live has changed. Counts are not included, so tests
    // that need them compare them separately.
    std::vector<unsigned char> bytes;
    static LiveBytes Take()
    {
        LiveBytes r;
        auto add = [&](const void* p, size_t n) {
            const auto* b = static_cast<const unsigned char*>(p);
            r.bytes.insert(r.bytes.end(), b, b + n);
        };
        add(gSetting, sizeof gSetting);
        add(&gDef, sizeof gDef);
        // Runs over each slot and not just those in use, so a stray write to a free slot is
        // noticed too.
        for (int s = 0; s < kMaxSpectra; ++s) {
            add(SpecTexts(s), sizeof(SpectrumTexts));
            add(SpecValues(s), 13 * sizeof(double));
        }
        return r;
    }
};

TEST_F(SpectrumDefTest, CancelAfterDefinitionOksLeavesEveryLiveRecordAndSection)
{
    Open();
    gModuleRecord[0].ModelType = 4;
    // With model 4 and this sweep mode, interleaved pairs can be defined.
    gTav[0].sweepmode = 0x4041;
    Define(8, KindCop, Refs(0, 0), 4096, 0, "cp");
    // Taken before Show, so the comparison also covers what opening the dialog does.
    const LiveBytes before = LiveBytes::Take();
    Show();
    view_.ListSelect(0);
    view_.Press(IDC_SD_DELETE); // slot 8 is now free in the working copy only
    view_.runs.push_back({Sub::Interleaved3, [](FakeView& d) {
                              d.Click(IDC_IS_CHECK1);
                              d.SetText(IDC_IS_DIST1, "9");
                          }});
    view_.Press(IDC_SD_INTERLEAVED);
    // A threshold and a pair distance both change an input's record, so they are the edits most
    // likely to leak into the live inputs.
    view_.runs.push_back({Sub::CalcSpec, [](FakeView& d) { d.SetText(IDC_DEF_THRESHOLD1, "77"); }});
    view_.Press(IDC_SD_ADDCALC);
    EXPECT_EQ(view_.Press(2), 0);
    EXPECT_EQ(LiveBytes::Take().bytes, before.bytes);
    EXPECT_EQ(hSetDisplayDlg, nullptr);
    EXPECT_EQ(CountLogged("PostStatusToAll"), 0);
}

TEST_F(SpectrumDefTest, OkLaysOutPublishesAndKeepsABaseChangeMadeMeanwhile)
{
    Open();
    Show();
    view_.runs.push_back({Sub::CalcSpec, [](FakeView& d) {
                              d.PickText(IDC_DEF_SOURCE2, "A2");
                              // Stored in input 1's working record, which OK has to carry over to
                              // the live one.
                              d.SetText(IDC_DEF_THRESHOLD1, "30");
                          }});
    view_.Press(IDC_SD_ADDCALC);
    view_.runs.push_back({Sub::ListMap, [](FakeView& d) {
                              d.PickText(IDC_DEF_SOURCE1, "A1");
                              d.PickText(IDC_DEF_SOURCE2, "A2");
                          }});
    view_.Press(IDC_SD_ADDMULTI);
    // Meanwhile a settings line changes input 1's range and ROI.
    gSetting[0].roimin = 11;
    // Made after the dialog took its copies. An apply that wrote the input records back whole
    // would undo these two changes.
    gSetting[1].roimax = 99;
    DoubleLog().clear();
    EXPECT_EQ(view_.Press(1), 1);
    EXPECT_EQ(gSetting[0].roimin, 11);
    EXPECT_EQ(gSetting[1].roimax, 99);
    // The dialog's own change to the same input is applied next to the live one, so the two are
    // merged.
    EXPECT_EQ(gSetting[0].bitshift >> 16, 30u) << "the threshold the dialog set";
    EXPECT_EQ(gSetting[8].active & 0xF, KindSum);
    EXPECT_EQ(gSetting[9].active & 0xF, KindMap);
    EXPECT_EQ(gDef.nused, 10);
    EXPECT_NE(SpecCounts(8), nullptr);
    EXPECT_NE(SpecCounts(9), nullptr);
    // 256 by 256 channels, the size the map was defined with.
    EXPECT_EQ(gSections.MappedChannels[9], 65536u);
    EXPECT_EQ(Name(8), "SUMA1_A2");
    EXPECT_EQ(Name(9), "A1 x A2");
    const auto& log = DoubleLog();
    const auto layout = std::find(log.begin(), log.end(), "PostStatusToAll 139 0");
    const auto names = std::find(log.begin(), log.end(), "PostStatusToAll 222 0");
    ASSERT_NE(layout, log.end());
    ASSERT_NE(names, log.end());
    // The layout message has to come first: 222 tells the others to read names, and these lie in
    // the sections that 139 announces.
    EXPECT_LT(layout, names);
    EXPECT_EQ(hSetDisplayDlg, nullptr);
}

bool HasCounts(int s)
{
    // Null when the spectrum has no section, which counts as holding nothing.
    const uint32_t* counts = SpecCountsToRead(s);
    return counts && std::any_of(counts, counts + gSections.MappedChannels[s], [](uint32_t n) { return n != 0; });
}

// OK with a definition deleted or changed, and Delete All, ask before they clear counts of
// derived spectra, naming exactly those: No leaves every live record, section and count as it
// was (OK keeps the dialog open, Delete All its list); Yes clears exactly those named. What
// lays out nothing that holds counts asks nothing.
TEST_F(SpectrumDefTest, ChangesThatClearCountedDerivedSpectraAskFirst)
{
    struct Case {
        const char* what;
        // Returns the result of the last command, so that the loop can tell a refusal, -1, from an
        // OK.
        std::function<int(FakeView&)> act;
        std::vector<int> cleared;
        const char* cause;
    } cases[] = {
        {"copy deleted",
         [](FakeView& v) {
             v.ListSelect(0);
             v.Press(IDC_SD_DELETE);
             return v.Press(1);
         },
         {8}, "these spectrum definitions"},
        {"copy to 1024",
         [](FakeView& v) {
             // Changes the range in the working copy directly, where the edit dialog would put it.
             DlgSpecHead[8].range = 1024;
             return v.Press(1);
         },
         {8}, "these spectrum definitions"},
        {"empty sum deleted",
         [](FakeView& v) {
             v.ListSelect(2);
             v.Press(IDC_SD_DELETE);
             return v.Press(1);
         },
         {}, nullptr},
        {"nothing changed", [](FakeView& v) { return v.Press(1); }, {}, nullptr},
        {"Delete All", [](FakeView& v) { return v.Press(IDC_SD_DELETEALL); }, {8, 9}, "all derived spectra deleted"},
    };
    for (const Case& c : cases) {
        for (const int answer : {kIdNo, kIdYes}) {
            SCOPED_TRACE(std::string(c.what) + (answer == kIdYes ? " Yes" : " No"));
            Open();
            Define(8, KindCop, Refs(0, 0), 4096, 0, "cp");
            Define(9, KindMap, Refs(0, 1), 4096, 64, "map");
            Define(10, KindSum, Refs(2, 3), 4096, 0, "sum");
            UpdateCalcSpectra();
            // The sections must exist before counts can be written into them.
            AllocSpectra();
            // One nonzero channel is enough to make a spectrum count as filled.
            SpecCounts(8)[5] = 3;
            SpecCounts(9)[7] = 1;
            const LiveBytes before = LiveBytes::Take();
            std::vector<uint32_t> counts[3];
            // Each of the three spectra has 4096 channels; for the map these are 64 by 64.
            for (int s = 8; s <= 10; ++s) counts[s - 8].assign(SpecCountsToRead(s), SpecCountsToRead(s) + 4096);
            Show();
            DoubleMessageBoxAnswer = answer;
            const int result = c.act(view_);
            // The answer is a global of the doubles, so it is put back for the tests that follow.
            DoubleMessageBoxAnswer = kIdOk;
            std::vector<std::string> asked;
            for (const std::string& line : DoubleLog())
                if (line.rfind("ServerMessageBox ", 0) == 0) asked.push_back(line);
            if (c.cleared.empty()) {
                EXPECT_TRUE(asked.empty()) << asked[0];
            } else {
                // One question covers all the spectra concerned; it is not repeated for each.
                ASSERT_EQ(asked.size(), 1u);
                std::string list;
                // Builds the list as the message prints it, numbers counted from 1: "9 cp, 10 map"
                // for Delete All.
                for (const int s : c.cleared) list += (list.empty() ? "" : ", ") + std::to_string(s + 1) + " " + Name(s);
                EXPECT_EQ(asked[0], "ServerMessageBox With " + std::string(c.cause) + " the counts of spectra " + list +
                                        " are cleared. Clear them and apply the definitions? 260");
            }
            if (!c.cleared.empty() && answer == kIdNo) {
                EXPECT_EQ(result, -1);
                // After No not even a part of the new definitions may be live.
                EXPECT_EQ(LiveBytes::Take().bytes, before.bytes);
                for (int s = 8; s <= 10; ++s)
                    EXPECT_TRUE(std::equal(counts[s - 8].begin(), counts[s - 8].end(), SpecCountsToRead(s))) << s;
                EXPECT_FALSE(view_.list.empty());
                continue;
            }
            // Slot 10 never held counts, so only these two can show whether the right spectra were
            // cleared.
            for (int s : {8, 9}) {
                const bool cleared = std::find(c.cleared.begin(), c.cleared.end(), s) != c.cleared.end();
                EXPECT_EQ(HasCounts(s), !cleared) << s;
            }
        }
    }
}

// While the question is open the dialog takes no command (the box belongs to the main window),
// and a run that began meanwhile is not re-laid out under: Yes then changes nothing either.
FakeView* gAsking = nullptr;
// Counts the commands accepted while the question was open. It and gAsking are global because the
// hook's lambda captures nothing.
int gTakenWhileAsked = 0;

// A copy of A1 with counts, shown in the dialog and deleted there: OK or Delete All now clears
// its counts.
class CountedCopyTest : public SpectrumDefTest {
protected:
    void CountedCopyDeleted()
    {
        Open();
        Define(8, KindCop, Refs(0, 0), 4096, 0, "cp");
        UpdateCalcSpectra();
        AllocSpectra();
        SpecCounts(8)[5] = 3;
        Show();
        view_.ListSelect(0);
        // Deleted in the working copy only. The live definition and its counts stay until a button
        // applies the change.
        view_.Press(IDC_SD_DELETE);
    }
};

TEST_F(CountedCopyTest, TheQuestionTakesNoCommandAndARunBegunMeanwhileIsNotReLaidOut)
{
    for (const int button : {1, IDC_SD_DELETEALL}) {
        SCOPED_TRACE(button);
        CountedCopyDeleted();
        const LiveBytes before = LiveBytes::Take();
        gAsking = &view_;
        gTakenWhileAsked = 0;
        // Called while the message box would be open, so the presses below arrive in the middle of
        // the first command.
        MessageBoxHook = [] {
            // Any result other than -1 would mean that a second command was handled inside the
            // first. Cancel is tried as well, since it would close the dialog under the question.
            for (const int id : {1, 2, IDC_SD_DELETEALL}) gTakenWhileAsked += gAsking->Press(id) != -1;
            // The module starts after the check made before the question, so the state has to be
            // looked at again after the answer.
            gStatus[0].state = 1;
        };
        DoubleMessageBoxAnswer = kIdYes;
        // Yes does not override the running measurement: the command is refused and the counts
        // stay.
        EXPECT_EQ(view_.Press(button), -1);
        MessageBoxHook = nullptr;
        DoubleMessageBoxAnswer = kIdOk;
        // Idle again before the next round calls Open.
        gStatus[0].state = 0;
        EXPECT_EQ(gTakenWhileAsked, 0);
        EXPECT_EQ(LiveBytes::Take().bytes, before.bytes);
        EXPECT_TRUE(HasCounts(8));
        EXPECT_EQ(CountLogged("ShowWaitInfo Measurement is running! Please stop first! 3000"), 1);
    }
}

// A command that arrives while the apply step's question is open (a menu command, another
// program's line) waits for the whole apply: it runs after the layout, never between the answer
// and the sections laid out anew.
bool gRanInside = false;
// Tells a command that ran late from one that was lost, as gRanInside is false in both cases.
bool gRanAtAll = false;

TEST_F(CountedCopyTest, ACommandArrivingDuringTheQuestionRunsAfterTheWholeApply)
{
    for (const int button : {1, IDC_SD_DELETEALL}) {
        SCOPED_TRACE(button);
        CountedCopyDeleted();
        gRanInside = gRanAtAll = false;
        MessageBoxHook = [] {
            // Goes through the same entry point as other operations, which either runs the command
            // at once or keeps it until the current one is done.
            RunOrQueueOperation([] {
                gRanAtAll = true;
                // Still counted: the apply has not laid the sections out yet.
                gRanInside = HasCounts(8);
            });
        };
        DoubleMessageBoxAnswer = kIdYes;
        view_.Press(button);
        MessageBoxHook = nullptr;
        DoubleMessageBoxAnswer = kIdOk;
        EXPECT_TRUE(gRanAtAll);
        // When the command finally runs, the copy's section is gone or empty, so HasCounts gave
        // false there.
        EXPECT_FALSE(gRanInside) << "the command ran inside the apply";
        EXPECT_FALSE(HasCounts(8));
    }
}

TEST_F(SpectrumDefTest, OkAndDeleteAllRefusedWhileAModuleAcquires)
{
    Open();
    Define(8, KindCop, Refs(0, 0), 4096, 0, "cp");
    AllocSpectra();
    Show();
    // Set after Show, so the dialog opened with its buttons enabled. The refusal must come from
    // the commands themselves.
    gStatus[0].state = 1;
    const LiveBytes before = LiveBytes::Take();
    EXPECT_EQ(view_.Press(1), -1);
    view_.Press(IDC_SD_DELETEALL);
    // One message for each of the two buttons.
    EXPECT_EQ(CountLogged("ShowWaitInfo Measurement is running! Please stop first! 3000"), 2);
    EXPECT_EQ(LiveBytes::Take().bytes, before.bytes);
    EXPECT_EQ(view_.list.size(), 1u);
    gStatus[0].state = 0;
    // The copy holds no counts, so Delete All goes ahead without a question.
    view_.Press(IDC_SD_DELETEALL);
    EXPECT_EQ(gSetting[8].active, 0u);
    EXPECT_EQ(gDef.nused, 8);
    // The section is released together with the definition.
    EXPECT_EQ(SpecCounts(8), nullptr);
    EXPECT_TRUE(view_.list.empty());
    EXPECT_TRUE(Logged("PostStatusToAll 222 0"));
}

} // namespace

// Every field of every definition dialog's table, every slip (and the thresholds of 0 and of
// the spectrum's range that were once taken as 50 or dropped): OK is refused with the field
// named and selected, the dialog stays open and no working copy changes.
TEST_F(SpectrumDefTest, EveryFieldOfEveryDefinitionDialogRefusesEverySlip)
{
    Open();
    Show();
    // Pairs each definition dialog with the table of its fields. ListMapFields needs the view,
    // since a map's fields depend on which boxes are ticked.
    const struct {
        Sub which;
        std::function<std::vector<FieldRule>(const FakeView&)> fields;
    } dialogs[] = {
        {Sub::CalcSpec, [](const FakeView&) { return CalcSpecFields(); }},
        {Sub::Interleaved3, [](const FakeView&) { return InterleavedFields(); }},
        {Sub::Interleaved4, [](const FakeView&) { return InterleavedFields(); }},
        {Sub::ListMap, [](const FakeView& v) { return ListMapFields(v); }},
        {Sub::CalcTof, [](const FakeView&) { return CalcTofFields(); }},
        {Sub::ScalerTof, [](const FakeView&) { return ScalerTofFields(); }},
    };
    // Takes the bytes of the working definitions and of the one being edited, so that a partly
    // stored definition is noticed, whichever field was stored first.
    const auto copies = [] {
        std::vector<unsigned char> b(reinterpret_cast<const unsigned char*>(DlgSpecHead),
                                     reinterpret_cast<const unsigned char*>(DlgSpecHead) + sizeof DlgSpecHead);
        const auto* e = reinterpret_cast<const unsigned char*>(&DlgSpecEdit);
        b.insert(b.end(), e, e + sizeof DlgSpecEdit);
        return b;
    };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(static_cast<int>(dialog.which));
        // Used directly and not through an Add button, so the same dialog can refuse many times
        // without being reopened.
        FakeView d(dialog.which, false);
        d.Init();
        // The offsets of a map count when their boxes are ticked.
        if (dialog.which == Sub::ListMap) {
            d.Click(IDC_LM_XZOOM);
            d.Click(IDC_LM_YZOOM);
        }
        // Read after the boxes are ticked, otherwise the offset fields of the map would be missing
        // from the table.
        const std::vector<FieldRule> fields = dialog.fields(d);
        // An empty table would let the loop below pass without testing anything.
        ASSERT_FALSE(fields.empty());
        for (const FieldRule& rule : fields) {
            SCOPED_TRACE(rule.name);
            const std::string shown = d.Text(rule.id);
            std::vector<std::string> slips = FieldSlips(rule);
            // Both lie just outside the valid range: a source of 4096 channels allows thresholds
            // from 1 to 4095.
            if (std::string(rule.name) == "Threshold") slips.insert(slips.end(), {"0", "4096"});
            for (const std::string& slip : slips) {
                SCOPED_TRACE("\"" + slip + "\"");
                d.SetText(rule.id, slip);
                // Cleared so that the focus compared below was set by this OK and not by the slip
                // before it.
                d.focus = 0;
                DoubleLog().clear();
                const auto before = copies();
                EXPECT_EQ(d.Command(1, kNotifyClicked), -1);
                ExpectRefusal(rule, d.focus);
                EXPECT_TRUE(copies() == before);
            }
            // The proposed text is put back, so that a refusal in the next round can be due only
            // to the next field.
            d.SetText(rule.id, shown);
        }
    }
}
