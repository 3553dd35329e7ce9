// The "Scaler Settings" dialog's rules on a recorded view of its controls (both builds): the
// module and counter shown, the check boxes and their masks, "Set All", the exclusive data-word
// boxes and their hiding by firmware, the up/down relabelling, the controls greyed while
// measuring, values that are no values, and OK with the highest counter and the ratemeter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DataLib.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "FakeControls.h"
#include "FieldSlips.h"
#include "RefusalChecks.h"
#include "FakeSettingsPlatform.h"
#include "ModuleRecord.h"
#include "ScalerDlgIds.h"
#include "ScalerDlgModel.h"
#include "ServerState.h"
#include "Settings.h"
#include "ShellState.h"
#include "StatusRecords.h"

namespace {

constexpr uint32_t kUpDown = 1u << 28;

// The user's side: a click on a box toggles it, a choice in a combo selects it.
struct View : FakeControls<DlgControls> {
    void Click(int id)
    {
        c[id].checked = !c[id].checked;
        ScalerDlgCommand(*this, id);
    }
    void Choose(int id, int position)
    {
        Select(id, position);
        ScalerDlgCommand(*this, id);
    }
};

class ScalerDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetServerState();
        gIni.devices = 2;
        for (int m = 0; m < 2; ++m) {
            gModuleRecord[m].RegisterShadow[3] = 0x360;
            gModuleRecord[m].Capabilities = kUpDown;
            gModule[m].PllValue = 40000; // 160 us per tick
            gScSetting[m].sccontrl = 6;
            gScSetting[m].scgatepol = 255;
        }
        ScalerDlgCounter = 0;
        DlgModule = 0;
        gRovud.SetScSetting = [](const ScSetting*, int m) { Log("SetScSetting", m); return 1; };
        gRovud.GetScInfo = [](ScInfo*, int m) { Log("GetScInfo", m); return 1; };
    }
    void TearDown() override { gFakeRatemeterShown = false; }
    View view;
};

} // namespace

TEST_F(ScalerDlgTest, OpensOnTheSettingsDialogsModuleAndKeepsTheCounter)
{
    DlgModule = 1;
    gScSetting[1].scratemeter = 1;
    OpenScalerDlg(view);
    EXPECT_EQ(ScalerDlgModule, 1);
    EXPECT_EQ(gShell.ScalerModuleCount, 2);
    EXPECT_EQ(view.c[IDC_SC_MODULE].entries, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(view.Selection(IDC_SC_MODULE), 1);
    EXPECT_TRUE(view.Checked(IDC_SC_RATEMETER));
    EXPECT_EQ(view.c[IDC_SC_COUNTER].entries.back(), "#6");
    view.Choose(IDC_SC_COUNTER, 4);
    EXPECT_TRUE(view.c[IDC_SC_PRESET].shown);
    EXPECT_FALSE(view.c[IDC_SC_IND_GATE].shown);
    EXPECT_FALSE(view.c[IDC_SC_UPDN].shown);

    // The next opening shows counter 5 again; a module that is not configured gives module A.
    DlgModule = 3;
    View again;
    OpenScalerDlg(again);
    EXPECT_EQ(ScalerDlgModule, 0);
    EXPECT_EQ(again.Selection(IDC_SC_COUNTER), 4);

    // One module: no module choice.
    gIni.devices = 1;
    View single;
    OpenScalerDlg(single);
    EXPECT_FALSE(single.c[IDC_SC_MODULE].shown);
    EXPECT_FALSE(single.c[IDC_SC_MODULE_LABEL].shown);
}

TEST_F(ScalerDlgTest, DataWordBoxesAreExclusiveAndHiddenWithOlderFirmware)
{
    OpenScalerDlg(view);
    EXPECT_TRUE(view.c[IDC_SC_STAMP1].shown);
    view.Click(IDC_SC_STAMP1);
    EXPECT_EQ(DlgScSetting[0].scstamp, 1u);
    view.Click(IDC_SC_STAMP12);
    EXPECT_FALSE(view.Checked(IDC_SC_STAMP1));
    EXPECT_EQ(DlgScSetting[0].scstamp, 2u);
    view.Click(IDC_SC_STAMP12);
    EXPECT_EQ(DlgScSetting[0].scstamp, 0u);

    gModuleRecord[0].RegisterShadow[3] = 0x35F;
    View old;
    OpenScalerDlg(old);
    EXPECT_FALSE(old.c[IDC_SC_STAMP1].shown);
    EXPECT_FALSE(old.c[IDC_SC_STAMP12].shown);
    // An absent module's firmware is unknown: the boxes stay.
    gModuleRecord[0].Absent = 1;
    View absent;
    OpenScalerDlg(absent);
    EXPECT_TRUE(absent.c[IDC_SC_STAMP1].shown);
}

TEST_F(ScalerDlgTest, UpDownCountingRelabelsTheGateBoxes)
{
    gScSetting[0].scgateena = 0x100 | 0x1; // counter 1 counts up and down
    OpenScalerDlg(view);
    EXPECT_TRUE(view.Checked(IDC_SC_UPDN));
    EXPECT_EQ(view.Text(IDC_SC_IND_GATE), "Up-Down Count&ing Enable    ");
    EXPECT_EQ(view.Text(IDC_SC_IND_GATE_HIGH), "Gate &High means counting Up");
    EXPECT_TRUE(view.Checked(IDC_SC_IND_GATE));
    view.Click(IDC_SC_GATE);
    EXPECT_EQ(DlgScSetting[0].scgateena, 0x1u);
    EXPECT_EQ(view.Text(IDC_SC_IND_GATE), "&Individual Gate Enable              ");
    EXPECT_EQ(view.Text(IDC_SC_IND_GATE_HIGH), "Individual Gate Polarity active &High");
    view.Choose(IDC_SC_COUNTER, 1);
    view.Click(IDC_SC_UPDN);
    EXPECT_EQ(DlgScSetting[0].scgateena, 0x201u);
    view.Choose(IDC_SC_COUNTER, 2);
    EXPECT_FALSE(view.c[IDC_SC_IND_GATE].shown);
    EXPECT_FALSE(view.c[IDC_SC_UPDN].shown);

    // Module B has no up/down counters: the choice is hidden and its up/down bits go.
    gModuleRecord[1].Capabilities = 0;
    DlgScSetting[1].scgateena = 0x303;
    view.Choose(IDC_SC_COUNTER, 0);
    view.Choose(IDC_SC_MODULE, 1);
    EXPECT_FALSE(view.c[IDC_SC_UPDN_GROUP].shown);
    EXPECT_FALSE(view.c[IDC_SC_UPDN].shown);
    EXPECT_EQ(DlgScSetting[1].scgateena, 0x03u);
    EXPECT_EQ(view.Text(IDC_SC_IND_GATE), "&Individual Gate Enable              ");
}

TEST_F(ScalerDlgTest, CheckBoxesGoIntoTheCountersBitAndSetAllIntoEveryBit)
{
    OpenScalerDlg(view);
    view.Choose(IDC_SC_COUNTER, 2);
    view.Check(IDC_SC_TIMER, true);
    view.Check(IDC_SC_GO, true);
    view.Check(IDC_SC_ENABLE, true);
    view.Choose(IDC_SC_COUNTER, 5);
    const ScSetting& w = DlgScSetting[0];
    EXPECT_EQ(w.sctimermode, 0x04u);
    EXPECT_EQ(w.scgowatch, 0x04u);
    EXPECT_EQ(w.scarm, 63u);
    EXPECT_FALSE(view.Checked(IDC_SC_TIMER)); // counter 6 shown
    EXPECT_TRUE(view.Checked(IDC_SC_ENABLE));

    view.Check(IDC_SC_POLARITY, true);
    view.Check(IDC_SC_PRESET_ON, true);
    view.SetText(IDC_SC_PRESET, "1000");
    view.Check(IDC_SC_ENABLE, false);
    view.Click(IDC_SC_SET_ALL);
    view.c[IDC_SC_SET_ALL].checked = false;
    EXPECT_EQ(w.scpolarity, 63u);
    EXPECT_EQ(w.sctimermode, 0u);
    EXPECT_EQ(w.scarm, 0u);
    EXPECT_EQ(w.scpresetena, 3u);
    EXPECT_EQ(w.scpreset1, 1000u);
    EXPECT_EQ(w.scpreset2, 1000u);
}

TEST_F(ScalerDlgTest, ControlsAreGreyedWhileTheModuleMeasures)
{
    gStatus[0].state = 1;
    OpenScalerDlg(view);
    for (int id : {IDC_SC_GATE_HIGH, IDC_SC_ENABLE, IDC_SC_TIMER, IDC_SC_SET_ALL, IDC_SC_RT, IDC_SC_LT_ON})
        EXPECT_FALSE(view.c[id].enabled) << id;
    EXPECT_TRUE(view.c[IDC_SC_COUNTER].enabled);
    EXPECT_TRUE(view.c[IDC_SC_POLARITY].enabled);
    gStatus[0].state = 0;
    view.Choose(IDC_SC_COUNTER, 1);
    EXPECT_TRUE(view.c[IDC_SC_ENABLE].enabled);
}

// The time presets are shown and typed in ms; the module record keeps seconds, as the settings
// files ("rt_preset=") and the module's programming take them, with the ticks that follow.
TEST_F(ScalerDlgTest, TimePresetsAreMillisecondsInTheDialogAndSecondsInTheRecord)
{
    ModuleRecord& rec = gModuleRecord[0];
    rec.RtPreset = 10.0; // "rt_preset=10" of a settings file
    rec.LtPreset = 0.25;
    OpenScalerDlg(view);
    EXPECT_EQ(view.Text(IDC_SC_RT), "       10000");
    EXPECT_EQ(view.Text(IDC_SC_LT), "         250");
    view.SetText(IDC_SC_RT, "1500");
    view.SetText(IDC_SC_LT, "1.6");
    ReadScalerDlg(view);
    EXPECT_EQ(rec.RtPreset, 1.5);
    EXPECT_EQ(rec.RtPresetTicks, 9375u) << "1.5 s of 160 us ticks";
    EXPECT_DOUBLE_EQ(rec.LtPreset, 0.0016);
    EXPECT_EQ(rec.LtPresetTicks, 10u);
    FillScalerDlg(view);
    EXPECT_EQ(view.Text(IDC_SC_RT), "        1500");
}

TEST_F(ScalerDlgTest, ValuesThatAreNoValuesKeepTheOldOnes)
{
    ModuleRecord& rec = gModuleRecord[0];
    rec.RtPreset = 0.5;
    gScSetting[0].scpreset2 = 42;
    gScSetting[0].scpresetena = 2;
    OpenScalerDlg(view);
    view.Choose(IDC_SC_COUNTER, 5);
    EXPECT_EQ(view.Text(IDC_SC_PRESET), "        42");
    const uint64_t rtTicks = rec.RtPresetTicks; // 500 ms when counter 6 was chosen
    EXPECT_EQ(rtTicks, 3125u);
    view.SetText(IDC_SC_PRESET, "281474976710656"); // 2^48
    view.SetText(IDC_SC_RT, "soon");
    view.SetText(IDC_SC_LT, "-5");
    view.SetText(IDC_SC_NAME, std::string(80, 'n'));
    ReadScalerDlg(view);
    EXPECT_EQ(DlgScSetting[0].scpreset2, 42u);
    EXPECT_EQ(rec.RtPreset, 0.5);
    EXPECT_EQ(rec.RtPresetTicks, rtTicks);
    EXPECT_EQ(rec.LtPreset, 0.0) << "no negative time";
    EXPECT_EQ(std::string(DlgScSetting[0].scname[5]), std::string(59, 'n'));
    view.SetText(IDC_SC_PRESET, "281474976710655");
    ReadScalerDlg(view);
    EXPECT_EQ(DlgScSetting[0].scpreset2, 281474976710655u);

    // Without a clock the preset ticks stay as they are: nothing divides by zero.
    view.SetText(IDC_SC_LT, "1.6");
    ReadScalerDlg(view);
    gModule[0].PllValue = 0;
    gShell.ScalerTimebase[0] = 0.0;
    view.SetText(IDC_SC_LT, "3000");
    ReadScalerDlg(view);
    EXPECT_EQ(rec.LtPreset, 3.0);
    EXPECT_EQ(rec.LtPresetTicks, 10u);
}

TEST_F(ScalerDlgTest, OkStoresTheHighestCounterAndTellsOrStartsTheRatemeter)
{
    gScSetting[0].scarm = 0x05; // module A is not shown: its mask stays as it is
    DlgModule = 1;
    OpenScalerDlg(view);
    view.Check(IDC_SC_ENABLE, true);
    view.Check(IDC_SC_RATEMETER, true);
    DoubleLog().clear();
    ScalerDlgOk(view);
    EXPECT_EQ(gScSetting[1].scarm, 63u);
    EXPECT_EQ(gScSetting[1].scalnum, 6u);
    EXPECT_EQ(gScSetting[1].scratemeter, 1u);
    EXPECT_EQ(gScSetting[0].scalnum, 3u);
    EXPECT_EQ(DoubleLog(), (std::vector<std::string>{"SetScSetting 0", "SetScSetting 1", "StartRatemeter"}));

    gFakeRatemeterShown = true;
    View second;
    OpenScalerDlg(second);
    DoubleLog().clear();
    ScalerDlgOk(second);
    EXPECT_EQ(DoubleLog(), (std::vector<std::string>{"SetScSetting 0", "SetScSetting 1", "SendRatemeterCommand 1",
                                                     "GetScInfo 0", "GetScInfo 1"}));
}

// Every field of the dialog's table, every slip, on counter 5 (whose preset is shown): OK is
// refused with the field named and selected, and no setting, working copy or module record
// changes; the counter and module shown stay while a slip is in a field.
TEST_F(ScalerDlgTest, EveryFieldRefusesEverySlip)
{
    OpenScalerDlg(view);
    view.Choose(IDC_SC_COUNTER, 4);
    const auto bytes = [] {
        std::vector<unsigned char> b = BytesOf({{gScSetting, sizeof gScSetting}, {DlgScSetting, sizeof DlgScSetting}});
        for (const ModuleRecord& r : gModuleRecord) {
            const std::vector<unsigned char> presets = BytesOf({{&r.RtPreset, sizeof r.RtPreset},
                {&r.LtPreset, sizeof r.LtPreset}, {&r.RtPresetTicks, sizeof r.RtPresetTicks},
                {&r.LtPresetTicks, sizeof r.LtPresetTicks}});
            b.insert(b.end(), presets.begin(), presets.end());
        }
        return b;
    };
    for (const FieldRule& rule : ScalerFields()) {
        SCOPED_TRACE(rule.name);
        ASSERT_TRUE(view.Usable(rule.id));
        const std::string shown = view.Text(rule.id);
        for (const std::string& slip : FieldSlips(rule)) {
            SCOPED_TRACE("\"" + slip + "\"");
            const auto before = bytes();
            view.SetText(rule.id, slip);
            view.focus = 0;
            DoubleLog().clear();
            EXPECT_FALSE(ScalerDlgOk(view));
            ExpectRefusal(rule, view.focus);
            view.Choose(IDC_SC_COUNTER, 2);
            EXPECT_EQ(ScalerDlgCounter, 4);
            EXPECT_EQ(view.Selection(IDC_SC_COUNTER), 4);
            EXPECT_TRUE(bytes() == before);
        }
        view.SetText(rule.id, shown);
    }
    // What the fields take, taken exactly.
    view.SetText(IDC_SC_PRESET, " 281474976710655 ");
    view.SetText(IDC_SC_RT, "2.5");
    view.SetText(IDC_SC_NAME, "Gate A");
    EXPECT_TRUE(ScalerDlgOk(view));
    EXPECT_EQ(gScSetting[0].scpreset1, 281474976710655u);
    EXPECT_EQ(gModuleRecord[0].RtPreset, 0.0025);
    EXPECT_STREQ(gScSetting[0].scname[4], "Gate A");
}
