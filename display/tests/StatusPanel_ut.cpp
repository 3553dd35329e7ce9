// The status panel against the server peer: created with the connection by its template, filled
// by the update timer, its ID buttons, and the panel-mode commands.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "DisplayTestSupport.h"
#include "Frame.h"
#include "InProcessServer.h"
#include "Options.h"
#include "ServerPeer.h"
#include "StatusPanel_win.h"
#include "UpdateState.h"

namespace {

using namespace vorlix_test;

constexpr char kCfg[] = "/updaterate=200\n/statusbox=1\n/statusbar=1\n/confirmstart=0\n";

std::string Field(int id)
{
    return WindowText(GetDlgItem(gFrame.statusPanel, id));
}

bool Shown(int id)
{
    return IsWindowVisible(GetDlgItem(gFrame.statusPanel, id)) != FALSE;
}

TEST(StatusPanelTest, OneModuleFollowsTheRunAndTheModeCommandsDockOrRemoveIt)
{
    WorkFolder folder{kCfg, "[KORV]\r\nadcnum=8\r\nsystems=4\r\nreplver=0\r\n"};
    ModalRecorder ui;
    ServerPeer peer("[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\n;@fill 0 peaks 10 2000:1000:30\r\n");
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_NE(gFrame.statusPanel, nullptr);
    EXPECT_TRUE(IsWindowVisible(gFrame.statusPanel));
    EXPECT_FALSE(gPanel.selectMode);
    EXPECT_EQ(Field(512), "     OFF");
    // One module: no module choice, no ID button.
    EXPECT_FALSE(Shown(1352));
    EXPECT_FALSE(Shown(1332));
    // Docked left of the displays.
    RECT panel{}, client{};
    GetWindowRect(gFrame.statusPanel, &panel);
    GetWindowRect(gFrame.mdiClient, &client);
    EXPECT_EQ(client.left, panel.right);

    // A run: the timer shows the module's state.
    peer.Send("status 0 1 1010");
    SendMessageA(gFrame.frame, WM_COMMAND, 1021, 0);
    EXPECT_TRUE(PumpUntil([] { return Field(512) == "      ON"; }, 3000)) << Field(512);
    peer.Send("status 0 3 1010");
    EXPECT_TRUE(PumpUntil([] { return Field(512) == "READ OUT"; }, 3000)) << Field(512);
    peer.Send("status 0 0 1010");
    EXPECT_TRUE(PumpUntil([] { return gUpdate.liveUpdate == 0; }, 3000));
    // 145 from the server: the module's temperature line.
    peer.Send("frame 145 0");
    EXPECT_TRUE(PumpUntil([] { return Field(379) == "    0.0"; }, 3000)) << Field(379);

    // Large, then none; each a second time does nothing.
    HMENU menu = GetMenu(gFrame.frame);
    SendMessageA(gFrame.frame, WM_COMMAND, kCmdStatusLarge, 0);
    EXPECT_EQ(gOptions.statusbox, 2);
    ASSERT_NE(gFrame.statusPanel, nullptr);
    EXPECT_TRUE(GetMenuState(menu, kCmdStatusLarge, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(menu, kCmdStatusSmall, MF_BYCOMMAND) & MF_CHECKED);
    const HWND large = gFrame.statusPanel;
    SendMessageA(gFrame.frame, WM_COMMAND, kCmdStatusLarge, 0);
    EXPECT_EQ(gFrame.statusPanel, large);
    SendMessageA(gFrame.frame, WM_COMMAND, kCmdStatusNone, 0);
    EXPECT_EQ(gOptions.statusbox, 0);
    EXPECT_EQ(gFrame.statusPanel, nullptr);
    EXPECT_TRUE(GetMenuState(menu, kCmdStatusNone, MF_BYCOMMAND) & MF_CHECKED);
    PumpUntil([] {
        RECT r{};
        GetWindowRect(gFrame.mdiClient, &r);
        POINT p{r.left, r.top};
        ScreenToClient(gFrame.frame, &p);
        return p.x == 0;
    }, 2000);
    GetWindowRect(gFrame.mdiClient, &client);
    POINT origin{client.left, client.top};
    ScreenToClient(gFrame.frame, &origin);
    EXPECT_EQ(origin.x, 0);
    // Without a panel the timer does not take the running state.
    peer.Send("status 0 1 1010");
    PumpFor(700);
    EXPECT_EQ(gUpdate.liveUpdate, 0);
    peer.Send("status 0 0 1010");
}

TEST(StatusPanelTest, TwoModulesShowBothBlocksAndAnIdButtonBlinksItsModule)
{
    WorkFolder folder{kCfg, "[KORV]\r\nadcnum=8\r\nsystems=2\r\nreplver=0\r\ndevices=2\r\n"};
    ModalRecorder ui;
    ServerPeer::WriteFile("peerB.set", "[KORV B]\r\nsweepmode=7f3080\r\n");
    ServerPeer peer(
        "[KORV A]\r\nsysdef=0\r\nsweepmode=7c3080\r\n[CHNA1]\r\nrange=4096\r\n;@fill 0 flat 5\r\n;@fill 2 flat 6\r\n");
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_NE(gFrame.statusPanel, nullptr);
    EXPECT_TRUE(Shown(1352));
    EXPECT_TRUE(Shown(1330));
    EXPECT_EQ(Field(1147), "");  // module B's state is not written without select mode
    const size_t before = peer.Commands().size();
    SendMessageA(GetDlgItem(gFrame.statusPanel, 1330), BM_CLICK, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return peer.Commands().size() > before; }, 3000));
    const std::vector<std::string> commands = peer.Commands();
    ASSERT_GT(commands.size(), before);
    EXPECT_EQ(commands[before], "command 281 0");
    // The data-lost box is an indicator: a click puts back its state.
    const HWND lost = GetDlgItem(gFrame.statusPanel, 381);
    const LRESULT state = SendMessageA(lost, BM_GETCHECK, 0, 0);
    SendMessageA(lost, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(lost, BM_GETCHECK, 0, 0), state);
}

} // namespace
