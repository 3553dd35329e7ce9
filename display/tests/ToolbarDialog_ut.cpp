// The TOOLBAR dialog driven from another thread: the customized list edited, the 88-entry cap,
// OK re-creating the tool bar.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "InProcessServer.h"
#include "Options.h"
#include "ServerPeer.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=4\r\nreplver=0\r\n";

void Click(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

LRESULT Count(HWND dialog, int list)
{
    return SendDlgItemMessageA(dialog, list, LB_GETCOUNT, 0, 0);
}

TEST(ToolbarDialogTest, TheCustomizedListBecomesTheToolBar)
{
    WorkFolder folder{"", kIni};
    ModalRecorder ui;
    ServerPeer peer("[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\n;@fill 0 flat 5\r\n");
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_EQ(ToolbarRows(), 1);
    std::vector<LRESULT> counts;
    std::thread answer([&] {
        const HWND dialog = WaitForDialog("Tool Bar");
        if (!dialog) return;
        counts.push_back(Count(dialog, 1137));
        counts.push_back(Count(dialog, 1138));
        // Fill the customized list to 88 entries: the 89th beeps and is not added.
        SendDlgItemMessageA(dialog, 1137, LB_SETCURSEL, 0, 0);
        while (Count(dialog, 1138) < 88) Click(dialog, 1139);
        Click(dialog, 1139);
        Click(dialog, 1144);
        counts.push_back(Count(dialog, 1138));
        // Then: tool 2, a row break, tool 3 (inserted before the row break... then changed).
        Click(dialog, 1141);
        counts.push_back(Count(dialog, 1138));
        Click(dialog, 1140); // nothing selected: nothing
        SendDlgItemMessageA(dialog, 1137, LB_SETCURSEL, 2, 0);
        Click(dialog, 1139);
        SendDlgItemMessageA(dialog, 1137, LB_SETCURSEL, 1, 0);
        Click(dialog, 1139);
        SendDlgItemMessageA(dialog, 1137, LB_SETCURSEL, 4, 0);
        Click(dialog, 1139);
        SendDlgItemMessageA(dialog, 1137, LB_SETCURSEL, 3, 0);
        Click(dialog, 1146); // the last entry (tool 4) becomes tool 3
        SendDlgItemMessageA(dialog, 1137, LB_SETCURSEL, 9, 0);
        Click(dialog, 1139);
        Click(dialog, 1140); // removed again; the new last entry is selected
        counts.push_back(SendDlgItemMessageA(dialog, 1138, LB_GETCURSEL, 0, 0));
        CheckDlgButton(dialog, 1148, BST_CHECKED);
        Click(dialog, IDOK);
    });
    SendMessageA(gFrame.frame, WM_COMMAND, 1063, 0);
    answer.join();
    EXPECT_EQ(counts, (std::vector<LRESULT>{gOptions.toolCount, 24, 88, 0, 2}));
    EXPECT_EQ(gOptions.userToolCount, 3);
    EXPECT_EQ((std::vector<int32_t>{gOptions.userTools[0], gOptions.userTools[1], gOptions.userTools[2],
                                    gOptions.userTools[3]}),
              (std::vector<int32_t>{2, 1, 3, 0}));
    EXPECT_EQ(gOptions.toolbar & 3, 3);
    EXPECT_EQ(ToolbarRows(), 2);
    EXPECT_EQ(ToolPosition(3), 2);
    // The frame makes room for two rows.
    RECT client{};
    GetWindowRect(gFrame.mdiClient, &client);
    POINT origin{client.left, client.top};
    ScreenToClient(gFrame.frame, &origin);
    EXPECT_EQ(origin.y, 60);
}

} // namespace
