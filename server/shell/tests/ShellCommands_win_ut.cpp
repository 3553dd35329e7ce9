// The control language's Win32 side in process, on the real main window with the recording
// doubles of the neighbours: "exit" during a run, the command-text rows 1123..1126, the
// "ALERT" box, "KORVStatus" sent to all top-level windows, "LUMNEARCONTROL" on the window.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Doubles.h"
#include "Evaluation.h"
#include "Hardware.h"
#include "MainWindowFixture.h"
#include "Messages.h"
#include "Notify.h"
#include "ServerTestKit.h"
#include "Settings.h"
#include "Shell.h"
#include "ShellWin.h"

TEST_F(MainWindowTest, ExitDuringARunHaltsTheSystemBeforeTheServerEnds)
{
    SetModules(2);
    gStatus[1].state = 1; // module B measures, in system 2
    FinishStoppedModulesAfter(0);
    char reply[16] = "";
    EXPECT_EQ(ExecCmd("exit", 0, reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "OK");
    EXPECT_EQ(Stops(1), 1);
    EXPECT_LT(LogIndex("HaltScalers 1"), LogIndex("DestroyClient"));
    EXPECT_EQ(Stops(0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(boxes.empty()); // no question
    EXPECT_TRUE(QuitPosted());
}

TEST_F(MainWindowTest, CommandTextRowsRunTheServersOwnText)
{
    PeerWindow listener("korv_test_listener");
    std::strcpy(gDat.cmdtext, "DELETEALLROIS"); // no frame: the server clears the spectrum itself
    gShell.CurrentSelection = 3;
    gSetting[3].roicount = 2;
    gSetting[2].roicount = 2;
    EXPECT_EQ(SendMessageA(window, WM_COMMAND, CmdExecText, 0), 1);
    EXPECT_EQ(gSetting[3].roicount, 0);
    EXPECT_EQ(gSetting[2].roicount, 2);
    EXPECT_EQ(SendMessageA(window, WM_COMMAND, CmdExecText + 2, 0), 1); // 1125: spectrum 2
    EXPECT_EQ(gSetting[2].roicount, 0);
    EXPECT_TRUE(listener.WaitFor("KORVStatus 162 0", 5000));
}

TEST_F(MainWindowTest, AlertAsksThroughTheModalSeamAndWaits)
{
    char reply[16] = "";
    ExecCmd("alert Sample changed", 0, reply, sizeof reply);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Sample changed"}));
    EXPECT_GE(LogIndex("Box Sample changed " + std::to_string(MB_OK | kServerBoxInFront)), 0); // in front of every window
    EXPECT_STREQ(reply, "OK");
}

// Sent, not posted: every window has handled it when the call returns.
TEST_F(MainWindowTest, LayoutChangeIsSentToAllTopLevelWindows)
{
    PeerWindow listener("korv_test_listener");
    SendStatusToAll(StatusLayoutChanged);
    const auto log = listener.Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "KORVStatus 139 0"), log.end());
}
