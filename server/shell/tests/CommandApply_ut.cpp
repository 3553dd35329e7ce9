// Settings and commands made effective, in process with the recording doubles: one line of a
// control file, ApplySettings, "loadcnf", and the command text of DatSetting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "CommandFixture.h"
#include "Dialogs.h"
#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "Settings.h"
#include "Shell.h"
#include "SpectrumMemory.h"

TEST_F(CommandTest, AControlFileLineRunsAsSettingOrCommand)
{
    int index = 4;
    EXPECT_EQ(ExecCmdFileLine("roimin=3", &index), 0);
    EXPECT_EQ(gSetting[4].roimin, 3);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(ExecCmdFileLine("start", &index), -1);
    EXPECT_EQ(ExecCmdFileLine("halt", &index), 0);

    // "End" pressed before the line, or by the line's own message, stops the file.
    gShell.WaitInfoCancel = 1;
    DoubleLog().clear();
    EXPECT_EQ(ExecCmdFileLine("start", &index), 1);
    EXPECT_EQ(gShell.WaitInfoCancel, 0);
    EXPECT_TRUE(Calls().empty());
    ShowWaitInfoHook = [](int, const char*) { gShell.WaitInfoCancel = 1; };
    EXPECT_EQ(ExecCmdFileLine("waitinfo 1000 Press End", &index), 1);
    EXPECT_EQ(gShell.WaitInfoCancel, 0);
    ShowWaitInfoHook = nullptr;

    // "ZM_C" makes the selected module the index of the following lines.
    EXPECT_EQ(ExecCmdFileLine("ZM_C", &index), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(gShell.SelectionPending, 0);
    gDef.nbase = 2;
    EXPECT_EQ(ExecCmdFileLine("ZM_D", &index), 0);
    EXPECT_EQ(index, 2);
}

// Every application publishes the settings (162); the sections are re-attached (139, sent)
// only after a layout change.
TEST_F(CommandTest, ApplySettingsSends139OnlyAfterALayoutChange)
{
    ApplySettings(); // the counts sections made: the layout changed once
    hHardwDlg = &gDat; // any non-null handle: the dialog is open
    DlgSpecHead[0].range = 0;
    rovud->calls.clear();
    DoubleLog().clear();
    ApplySettings();
    for (int s = 0; s < gDef.nbase; ++s)
        EXPECT_GE(std::count(rovud->calls.begin(), rovud->calls.end(), "StoreSettingData " + std::to_string(s)), 1) << s;
    // The open dialog refilled from the live settings.
    EXPECT_EQ(DlgSpecHead[0].range, gSetting[0].range);
    EXPECT_TRUE(Called("InitHardwDlg"));
    EXPECT_FALSE(Called("InitSysDefDlg"));
    EXPECT_FALSE(Called("SendStatusToAll 139"));
    EXPECT_TRUE(Called(Broadcast(162)));

    gSections.LayoutChanged = 1;
    DoubleLog().clear();
    ApplySettings();
    EXPECT_TRUE(CallsInOrder({"SendStatusToAll 139", "StoreStatusData 0", Broadcast(162)}));
    EXPECT_FALSE(Called(Broadcast(139))); // sent, not posted
    EXPECT_EQ(gSections.LayoutChanged.load(), 0u);
}

TEST_F(CommandTest, LoadcnfReadsTheModulesFileAndAppliesIt)
{
    const std::string name = "korv_loadcnf_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".set";
    std::ofstream(name) << "roimin=21\n";
    gSetting[0].roimin = 0;
    EXPECT_EQ(Run("loadcnf " + name + " ignored"), 0);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(gSetting[0].roimin, 21);
    EXPECT_EQ(CallsStartingWith("StoreSettingData").size() >= 8, true);

    // Not while the module acquires.
    gSetting[0].roimin = 0;
    gStatus[0].state = 1;
    Run("loadcnf " + name);
    EXPECT_EQ(gSetting[0].roimin, 0);
    std::remove(name.c_str());
}

// "loadcnf" of a settings file saved under another clock (bins of 0.1 ns, 6.4 ns a first
// channel) on a module at 80 ps: the inputs that hold the clock's time calibration are
// calibrated for the clock in force; A2's calibration in keV is a user's and stays.
TEST_F(CommandTest, LoadcnfCalibratesTheInputsOfAStaleFileInTheClocksTime)
{
    gModule[0].PllValue = FreqToPllValue(1.25e10);
    gModule[0].speed = 6;
    gTav[0].fstchan = 1;
    for (int s = 0; s < 8; ++s) std::strcpy(SpecTexts(s)->calunit, "nsec");
    const std::string name = "korv_stale_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".set";
    std::ofstream(name) << "[CHN1]\ncaloff=6.4\ncalfact=0.1\ncaluse=1\n"
                           "[CHN2]\ncaloff=50\ncalfact=0.5\ncaluse=1\ncalunit=keV\n"
                           "[CHN3]\ncaloff=6.4\ncalfact=0.1\n";
    EXPECT_EQ(Run("loadcnf " + name), 0);
    std::remove(name.c_str());
    for (int s : {0, 2, 7}) {
        EXPECT_DOUBLE_EQ(SpecValues(s)[SpectrumValue::caloff], 5.12) << s;
        EXPECT_DOUBLE_EQ(SpecValues(s)[SpectrumValue::calfact], 0.08) << s;
    }
    EXPECT_EQ(SpecValues(1)[SpectrumValue::caloff], 50.0);
    EXPECT_EQ(SpecValues(1)[SpectrumValue::calfact], 0.5);
}

// WM_COMMAND 1123..1126 run the server's own copy of the command text.
TEST_F(CommandTest, TheCommandTextOfDatSettingIsRunAndPublished)
{
    std::strcpy(gDat.cmdtext, "roimin=9");
    RunDatCommandText(2);
    EXPECT_EQ(gSetting[2].roimin, 9);
    EXPECT_EQ(rovud->published[2].roimin, 9);
    EXPECT_TRUE(CallsInOrder({"StoreStatusData 2", Broadcast(162)}));
    EXPECT_EQ(CallsStartingWith("StoreDatSetting").size(), 2u);
    EXPECT_FALSE(Called(Broadcast(139)));

    std::strcpy(gDat.cmdtext, "start");
    gSections.LayoutChanged = 1;
    DoubleLog().clear();
    RunDatCommandText(1);
    EXPECT_TRUE(CallsInOrder({Posted(109), "SendStatusToAll 139", "StoreStatusData 1", Broadcast(162)}));
    EXPECT_EQ(gSections.LayoutChanged.load(), 0u);

    // A text that fills its field without a terminator is cut, never read beyond.
    std::memset(gDat.cmdtext, 'x', sizeof gDat.cmdtext);
    RunDatCommandText(0);
    EXPECT_TRUE(Called(Broadcast(162)));
}
