// The update timer and the status bar against the server peer: a run that the peer reports is
// followed live, the status bar shows its state in its colour, a halt returns to idle.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "InProcessServer.h"
#include "Options.h"
#include "ServerPeer.h"
#include "UpdateState.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=4\r\nreplver=0\r\n";

class LiveUpdateTest : public ::testing::Test {
protected:
    WorkFolder folder_{"/updaterate=200\n/statusbox=1\n/statusbar=1\n/confirmstart=0\n", kIni};
    ModalRecorder ui_;
    std::unique_ptr<ServerPeer> peer_ = std::make_unique<ServerPeer>(
        "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\n;@fill 0 peaks 10 2000:1000:30\r\n");
};

int StatusPixels(COLORREF color)
{
    const Pixels p = ReadClient(gFrame.statusBar);
    return p.Count(PixelOf(color), 0, 0, p.width, p.height);
}

TEST_F(LiveUpdateTest, ARunIsFollowedLiveAndTheStatusBarShowsIt)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    EXPECT_EQ(gOptions.updaterate, 200);
    EXPECT_NE(gUpdate.timerId, 0u);
    DisplayRecord* d = GetActiveDisplay();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(gUpdate.liveUpdate, 0);
    EXPECT_GT(StatusPixels(RGB(255, 0, 0)), 0); // "Acquisition: OFF" in red
    // Started from the display program: live at once; the counts grow and the scale follows.
    EXPECT_EQ(peer_->Send("status 0 1 1010"), 0);
    SendMessageA(gFrame.frame, WM_COMMAND, 1021, 0);
    EXPECT_EQ(gUpdate.liveUpdate, 1);
    EXPECT_EQ(peer_->Send("fill 0 peaks 10 2000:60000:30"), 0);
    EXPECT_TRUE(PumpUntil([&] { return d->view.upper > 60000; }, 5000)) << d->view.upper;
    EXPECT_GT(StatusPixels(RGB(0, 127, 0)), 0); // "Acquisition: ON " in green
    EXPECT_EQ(StatusPixels(RGB(255, 0, 0)), 0);
    // The server halts: two ticks later the program is idle.
    EXPECT_EQ(peer_->Send("status 0 0 60010"), 0);
    EXPECT_TRUE(PumpUntil([] { return gUpdate.liveUpdate == 0; }, 3000));
    EXPECT_EQ(gUpdate.runningAtTick, 0);
    EXPECT_GT(StatusPixels(RGB(255, 0, 0)), 0);
}

} // namespace
