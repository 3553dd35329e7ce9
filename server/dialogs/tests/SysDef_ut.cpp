// The System Definition dialog without a window: the flag interlocks, the system word and the
// start value in plain values, and the dialog on a recorded view of its controls, driven as a
// user would, over a server with the built-in settings and the logging modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "Dialogs.h"
#include "FakeControls.h"
#include "FieldSlips.h"
#include "FakeRovud.h"
#include "HardwDlgFixture.h"
#include "ModuleRecord.h"
#include "ShellState.h"
#include "StatusRecords.h"
#include "SysDefIds.h"
#include "SysDefModel.h"

namespace {

// These four are the Win32 values of IDOK, IDCANCEL, BN_CLICKED and LBN_SELCHANGE, so
// SysDefCommand gets the same numbers here as from a real WM_COMMAND.
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kClicked = 0;
constexpr int kSelChange = 1;

// Keeps list contents and selections in maps, where the dialog code changes them through the
// SysDefView overrides. The user actions first change the state of a control and then send the
// command, the order in which Windows does it, so SysDefCommand finds the new state already in
// place.
class FakeView final : public FakeControls<SysDefView> {
public:
    void ListReset(int list) override
    {
        lists[list].clear();
        sel[list] = -1;
    }
    void ListAdd(int list, const std::string& item) override { lists[list].push_back(item); }
    // The selection is dropped whichever item goes, so dialog code that wants one afterwards must
    // set it. The position is not checked and has to be a valid one.
    void ListDelete(int list, int position) override
    {
        auto& l = lists[list];
        l.erase(l.begin() + position);
        sel[list] = -1;
    }
    // A position outside the list clears the selection, as LB_SETCURSEL does with -1.
    void ListSelect(int list, int position) override
    {
        sel[list] = position >= 0 && position < static_cast<int>(lists[list].size()) ? position : -1;
    }
    // A list that was never filled has no entry in the map and reads as having no selection;
    // ListCount likewise gives 0 for it.
    int ListSelection(int list) const override
    {
        const auto it = sel.find(list);
        return it == sel.end() ? -1 : it->second;
    }
    int ListCount(int list) const override
    {
        const auto it = lists.find(list);
        return it == lists.end() ? 0 : static_cast<int>(it->second.size());
    }
    // An unknown list or position throws from at(), so a wrong index ends the test instead of
    // reading past the end.
    std::string ListText(int list, int position) const override { return lists.at(list).at(static_cast<size_t>(position)); }
    void RunRemoteDialog() override { ++remoteRuns; }

    // What a user does.
    int Press(int id) { return SysDefCommand(*this, id, kClicked); }
    // The check is flipped before the command goes out, as an automatic check box does it by
    // itself.
    void Click(int id)
    {
        c[id].checked = !c[id].checked;
        SysDefCommand(*this, id, kClicked);
    }
    // A missing item fails the test, but ASSERT_NE leaves just this helper: no command is sent and
    // the calling test runs on.
    void Choose(int list, const std::string& item)
    {
        const auto& l = lists[list];
        const auto it = std::find(l.begin(), l.end(), item);
        ASSERT_NE(it, l.end()) << item;
        sel[list] = static_cast<int>(it - l.begin());
        SysDefCommand(*this, list, kSelChange);
    }
    // Sends no command, so the dialog learns of the text when a later command reads the field.
    void Type(int id, const std::string& text) { c[id].text = text; }
    std::vector<std::string> List(int list) { return lists[list]; }

    std::map<int, std::vector<std::string>> lists;
    std::map<int, int> sel;
    int remoteRuns = 0;
};

class SysDefTest : public RovudDlgTest {
protected:
    // Opens the dialog over a consistent start: each module in system 1 and a system word of 0.
    // The records must be set before OpenSysDefView, which fills the view from them. The log is
    // cleared last, so that it holds just what the test itself causes.
    void Open(int devices)
    {
        Start(devices);
        for (int m = 0; m < devices; ++m) gTav[m].sysnum = 1;
        gDef.sysdef = 0;
        view_ = FakeView{};
        OpenSysDefView(view_);
        // The tests compare this with null alone: it is set while the dialog counts as open and
        // null once a commit has closed it.
        hSysDefDlg = &view_;
        DoubleLog().clear();
    }
    FakeView view_;
};

// ---------------------------------------------------------------------------------------------
// Rules in plain values.

TEST(SysDefRules, FlagInterlocks)
{
    using namespace DigFlag;
    // Flags before, the control clicked, flags after. The interlocks are not symmetrical: Value
    // incr. switches GO off, but GO leaves Value incr. on. Switching GO off again leaves behind
    // the Watch and High at Start that it brought. The last case is no flag control and changes
    // nothing.
    const struct {
        uint32_t before;
        int id;
        uint32_t after;
    } cases[] = {
        {ValueIncr, IDC_SYS_STATUSDIG, StatusDig},
        {StatusDig, IDC_SYS_STATUSDIG, 0},
        {StatusDig | Dig4 | GoStart | Dig6 | Dig7 | Invert, IDC_SYS_VALUEINCR, ValueIncr | Invert},
        {ValueIncr | GoStart, IDC_SYS_DIG4, Dig4},
        {Dig4 | ValueIncr, IDC_SYS_GO, GoStart | ValueIncr | Watch | HighAtStart},
        {GoStart | Watch | HighAtStart, IDC_SYS_GO, Watch | HighAtStart},
        // High at Start off takes Low at Stop with it; Low at Stop on brings High at Start.
        {HighAtStart | LowAtStop, IDC_SYS_HIGHSTART, 0},
        {HighAtStart, IDC_SYS_HIGHSTART, 0},
        {0, IDC_SYS_LOWSTOP, LowAtStop | HighAtStart},
        {HighAtStart, IDC_SYS_LOWSTOP, LowAtStop | HighAtStart},
        {LowAtStop | HighAtStart, IDC_SYS_LOWSTOP, HighAtStart},
        {0, IDC_SYS_DIG6, Dig6},
        {Dig6, IDC_SYS_DIG7, Dig6 | Dig7},
        {0, IDC_SYS_INVERT, Invert},
        {0, IDC_SYS_WATCH, Watch},
        {ClearBeforeStart, IDC_SYS_CLEAR, 0},
        {Invert, IDC_SYS_STARTVALUE, Invert},
    };
    for (const auto& c : cases) EXPECT_EQ(ToggleSysDefFlag(c.before, c.id), c.after) << c.id << " from " << c.before;
}

TEST(SysDefRules, SystemWordAndStartValue)
{
    // Two bits per module, the first module lowest, each holding the system number less one; bit
    // 31 is the any-preset flag. So 2, 1, 4, 3 gives 1 + 0 + (3 << 4) + (2 << 6) = 0xB1.
    const struct {
        std::vector<int32_t> sysnum;
        bool any;
        uint32_t word;
    } words[] = {
        {{1, 2}, false, 0x4},
        {{2, 1, 4, 3}, false, 0xB1},
        {{0, 2}, true, 0x80000004u},  // no system counts as system 1
        {{3, 9, -1}, false, 0x2},     // out of range as well
    };
    for (const auto& w : words)
        EXPECT_EQ(ComposeSystemWord(w.sysnum.data(), static_cast<int>(w.sysnum.size()), w.any), w.word);

    // The accepted range is 0 to 255, and a leading blank is allowed. On refusal the variable must
    // keep the 9 it had before the call.
    const struct {
        const char* text;
        bool taken;
        uint32_t value;
    } values[] = {{"255", true, 255}, {"0", true, 0}, {" 17", true, 17}, {"256", false, 9},
                  {"-1", false, 9},   {"abc", false, 9}, {"", false, 9}};
    for (const auto& v : values) {
        uint32_t value = 9;
        EXPECT_EQ(ParseStartValue(v.text, value), v.taken) << v.text;
        EXPECT_EQ(value, v.value) << v.text;
    }
    EXPECT_STREQ(SysDefTemplateName(1), "SYS0DLG");
    EXPECT_STREQ(SysDefTemplateName(2), "COMBDLG");
    EXPECT_STREQ(SysDefTemplateName(3), "COMB3DLG");
    EXPECT_STREQ(SysDefTemplateName(4), "COMB4DLG");
}

// ---------------------------------------------------------------------------------------------
// The dialog.

TEST_F(SysDefTest, MovingModuleBIntoSystemTwo)
{
    Open(2);
    EXPECT_EQ(view_.List(IDC_SYS_LIST1), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(view_.List(IDC_SYS_NOTACTIVE).empty());

    // Nothing selected: the buttons do nothing.
    view_.Press(IDC_SYS_ADD2);
    view_.Press(IDC_SYS_REMOVE1);
    EXPECT_EQ(view_.List(IDC_SYS_LIST1).size(), 2u);

    // Choosing an item stores the module's index, so "B" gives 1. The Remove button then acts on
    // it.
    view_.Choose(IDC_SYS_LIST1, "B");
    EXPECT_EQ(DlgSysDef.selected, 1);
    view_.Press(IDC_SYS_REMOVE1);
    EXPECT_EQ(view_.List(IDC_SYS_NOTACTIVE), (std::vector<std::string>{"B"}));
    EXPECT_EQ(view_.ListSelection(IDC_SYS_NOTACTIVE), 0) << "the moved item is selected";
    view_.Press(IDC_SYS_ADD2);
    EXPECT_EQ(view_.List(IDC_SYS_LIST2), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(view_.List(IDC_SYS_NOTACTIVE).empty());

    view_.Click(IDC_SYS_STATUSDIG); // the port of module A shows the run status
    // A command returns 1 when the dialog closes after a commit, 0 for Cancel and -1 while it
    // stays open.
    EXPECT_EQ(view_.Press(kOk), 1);
    EXPECT_EQ(gDef.sysdef, 0x4u) << "bits 2-3 hold system 2 - 1";
    // The module records count systems from 1, unlike the two-bit fields of the system word.
    EXPECT_EQ(gTav[0].sysnum, 1);
    EXPECT_EQ(gTav[1].sysnum, 2);
    EXPECT_EQ(rovud_->def.sysdef, 0x4u) << "published";
    EXPECT_EQ(hSysDefDlg, nullptr);
    // Every module programmed, the dig outputs written, the clients told.
    for (int m = 0; m < 2; ++m) {
        EXPECT_GT(ProgramWrites(m), 0) << m;
        EXPECT_GT(ThresholdWrites(m), 0) << m;
    }
    EXPECT_GT(DigPortWrites(), 0);
    const int layout = LogIndex("PostStatusToAll 139 0");
    const int status = LogIndex("PostStatusToAll 162 0");
    EXPECT_GE(status, 0);
    // Message 139 is not demanded here; the order matters only if it was logged.
    if (layout >= 0) {
        EXPECT_LT(layout, status) << "139 before 162";
    }
}

TEST_F(SysDefTest, RemoveAllAndModulesInNoSystem)
{
    Open(3);
    view_.Press(IDC_SYS_REMOVEALL1);
    EXPECT_TRUE(view_.List(IDC_SYS_LIST1).empty());
    EXPECT_EQ(view_.List(IDC_SYS_NOTACTIVE).size(), 3u);
    view_.Choose(IDC_SYS_NOTACTIVE, "C");
    view_.Press(IDC_SYS_ADD3);
    // Sets the two-bit fields of all three modules, to show that the commit builds the word anew
    // instead of adding to it. Module C in system 3 gives 2 << 4 = 0x20.
    gDef.sysdef = 0x3F; // whatever was there goes
    EXPECT_EQ(view_.Press(kOk), 1);
    EXPECT_EQ(gDef.sysdef, 0x20u) << "A and B count as system 1";
    // The word has no code for a module without a system, so just the module's own record tells it
    // from one in system 1.
    EXPECT_EQ(gTav[0].sysnum, 0) << "a module in no system keeps 0";
    EXPECT_EQ(gTav[1].sysnum, 0);
    EXPECT_EQ(gTav[2].sysnum, 3);

    // An item whose letter is no module of the definition is not taken.
    Open(2);
    // Lowered after the lists were filled, so "B" still stands there although its index 1 is now
    // out of range. The button must leave both the list and the system number alone.
    gCDef.nmodules = 1;
    view_.Choose(IDC_SYS_LIST1, "B");
    view_.Press(IDC_SYS_REMOVE1);
    EXPECT_EQ(view_.List(IDC_SYS_LIST1).size(), 2u);
    EXPECT_EQ(DlgSysDef.sysnum[1], 1);
}

TEST_F(SysDefTest, FlagsReachEveryModuleWithTheGoRule)
{
    Open(4);
    // Changed after opening, so InitSysDefView has to be called again to show it. Push-Pull is not
    // among the flags, hence the check on Open Drain.
    gTav[0].digio = DigFlag::Dig4 | DigFlag::Dig6;
    gTav[0].digval = 7;
    InitSysDefView(view_);
    EXPECT_TRUE(view_.Checked(IDC_SYS_DIG6)) << "Dig 6 shows bit 6";
    EXPECT_TRUE(view_.Checked(IDC_SYS_OPENDRAIN));
    EXPECT_EQ(view_.Text(IDC_SYS_STARTVALUE), "7");
    view_.Click(IDC_SYS_DIG7);
    view_.Click(IDC_SYS_PUSHPULL);
    // GO set behind the interlocks, as a settings line could leave it: the commit's own rule.
    DlgSysDef.flags |= DigFlag::GoStart;
    // A value the outputs cannot hold, or a slip, is refused: nothing is committed.
    for (const std::string& slip : FieldSlips(SysDefFields()[0])) {
        SCOPED_TRACE("\"" + slip + "\"");
        // A copy of the module records, compared byte by byte after the refused OK to show that
        // not even the flags were taken over.
        const std::vector<TAVSetting> before(std::begin(gTav), std::end(gTav));
        view_.Type(IDC_SYS_STARTVALUE, slip);
        // Cleared in each round, so that the refusal itself has to move the focus to the field.
        view_.focus = 0;
        EXPECT_EQ(view_.Press(kOk), -1);
        EXPECT_EQ(view_.focus, IDC_SYS_STARTVALUE);
        EXPECT_EQ(std::memcmp(before.data(), gTav, sizeof gTav), 0);
    }
    view_.Type(IDC_SYS_STARTVALUE, "7");
    EXPECT_EQ(view_.Press(kOk), 1);
    const uint32_t expected = DigFlag::GoStart | DigFlag::Watch | DigFlag::HighAtStart | DigFlag::Dig6 | DigFlag::Dig7 | DigFlag::PushPull;
    for (int m = 0; m < 4; ++m) EXPECT_EQ(gTav[m].digio, expected) << m;
    EXPECT_EQ(gTav[0].digval, 7u);
    // The commit also redraws the checks, so the Watch it added becomes visible.
    EXPECT_TRUE(view_.Checked(IDC_SYS_WATCH));

    Open(4);
    view_.Type(IDC_SYS_STARTVALUE, "255");
    view_.Click(IDC_SYS_VALUEINCR);
    EXPECT_EQ(view_.Press(kOk), 1);
    EXPECT_EQ(gTav[0].digval, 255u);
    EXPECT_EQ(gTav[3].digio & (DigFlag::Dig6 | DigFlag::Dig7 | DigFlag::GoStart), 0u);
}

TEST_F(SysDefTest, AnyPresetStopsAllOnlyWhereTheBoxIs)
{
    for (int devices : {1, 2, 3, 4}) {
        Open(devices);
        // Set in the live definition and then loaded into the view. FakeView keeps a check for any
        // id, so the box reads as checked even for one or four modules.
        gDef.sysdef = kAnyPresetStopsAll;
        InitSysDefView(view_);
        EXPECT_TRUE(view_.Checked(IDC_SYS_ANYPRESET));
        view_.Click(IDC_SYS_INVERT); // redraws the checks: the box keeps its state
        EXPECT_TRUE(view_.Checked(IDC_SYS_ANYPRESET));
        EXPECT_EQ(view_.Press(kOk), 1);
        // Where the template has no such box the commit clears the bit, although it was set before
        // the dialog opened.
        const bool box = devices == 2 || devices == 3;
        EXPECT_EQ((gDef.sysdef & kAnyPresetStopsAll) != 0, box) << devices;
    }
}

TEST_F(SysDefTest, ApplySaveRemoteAndCancel)
{
    Open(1);
    EXPECT_TRUE(view_.List(IDC_SYS_NOTACTIVE).empty()) << "SYS0DLG has no lists";
    EXPECT_EQ(view_.Press(IDC_SYS_APPLY), -1) << "Apply stays open";
    EXPECT_GT(ProgramWrites(0), 0) << "and commits";
    EXPECT_NE(hSysDefDlg, nullptr);
    // With a calibration request pending, the same button commits and closes, returning 1 instead
    // of -1.
    gModuleRecord[0].CalibRequest = 1;
    EXPECT_EQ(view_.Press(IDC_SYS_APPLY), 1) << "unless a calibration is pending";
    EXPECT_EQ(hSysDefDlg, nullptr);
    gModuleRecord[0].CalibRequest = 0;

    Open(2);
    EXPECT_EQ(view_.Press(IDC_SYS_REMOTE), -1);
    EXPECT_EQ(view_.remoteRuns, 1);
    gShell.ClientDialogOpen = 1;
    EXPECT_EQ(view_.Press(IDC_SYS_SAVE), 1);
    for (int m = 0; m < 2; ++m) EXPECT_TRUE(Exists(SettingsFileName[m])) << SettingsFileName[m];
    EXPECT_EQ(gShell.ClientDialogOpen, 0);

    Open(2);
    // Edits both the grouping and a flag. Cancel has to drop the two alike, leaving the module
    // records as they were.
    view_.Choose(IDC_SYS_LIST1, "B");
    view_.Press(IDC_SYS_REMOVE1);
    view_.Click(IDC_SYS_INVERT);
    EXPECT_EQ(view_.Press(kCancel), 0);
    EXPECT_EQ(gTav[1].sysnum, 1) << "Cancel commits nothing";
    EXPECT_EQ(gTav[0].digio & DigFlag::Invert, 0u);
    EXPECT_EQ(ProgramWrites(0), 0);
}

TEST_F(SysDefTest, CommitsAreRefusedWhileAModuleAcquires)
{
    Open(2);
    view_.Choose(IDC_SYS_LIST1, "B");
    view_.Press(IDC_SYS_REMOVE1);
    // Just module B is busy, in one state after the other, and that is enough to refuse the commit
    // for both modules.
    for (uint32_t state : {StatusState::Running, StatusState::ReadingOut}) {
        gStatus[1].state = state;
        // Cleared for each state, so the two notices counted below come from OK and Save of this
        // round.
        DoubleLog().clear();
        for (int button : {kOk, IDC_SYS_SAVE}) EXPECT_EQ(view_.Press(button), -1);
        EXPECT_EQ(LogCount("ShowWaitInfo Measurement is running! Please stop first! 3000"), 2);
        EXPECT_EQ(ProgramWrites(0), 0);
        EXPECT_EQ(gTav[1].sysnum, 1) << "nothing committed";
        EXPECT_NE(hSysDefDlg, nullptr) << "the dialog stays open";
    }
    // The refusals kept the edit: once the module is idle, the same OK commits B as belonging to
    // no system.
    gStatus[1].state = 0;
    EXPECT_EQ(view_.Press(kOk), 1);
    EXPECT_EQ(gTav[1].sysnum, 0);
}

} // namespace
