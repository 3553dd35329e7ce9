// The update timer and the status bar against the server peer: a run that the peer reports is
// followed live, the status bar shows its state in its colour and font, a halt returns to idle;
// Start and Erase say "Erasing memory..." there.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "InProcessServer.h"
#include "Options.h"
#include "Redraw.h"
#include "ServerPeer.h"
#include "UpdateState.h"
#include "UpdateTimer.h"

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

// Pixels of the colour as the bar shows them now (a print of the window would paint it anew).
int ShownPixels(COLORREF color)
{
    const Pixels p = ReadWindowDc(gFrame.statusBar);
    return p.Count(PixelOf(color), 0, 0, p.width, p.height);
}

// A status-bar line as the bar looks with it: the background, the text at (7, 2) in the font and
// colour, and the sunken frame up to x `frameRight`.
Pixels StatusLine(HBRUSH background, HFONT font, COLORREF color, const char* text, int frameRight)
{
    RECT r{};
    GetClientRect(gFrame.statusBar, &r);
    return Drawn(r.right, r.bottom, [&](HDC dc) {
        FillRect(dc, &r, background);
        HGDIOBJ oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, color);
        TextOutA(dc, 7, 2, text, static_cast<int>(std::strlen(text)));
        DrawSunkenFrame(dc, frameRight, r.bottom);
        SelectObject(dc, oldFont);
    });
}

TEST_F(LiveUpdateTest, TheStatusBarWritesInBoldAndStartAndEraseSayErasingMemory)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    PumpFor(300);
    const auto background = reinterpret_cast<HBRUSH>(GetClassLongPtrA(gFrame.statusBar, GCLP_HBRBACKGROUND));
    const Pixels idle = StatusLine(background, gFonts.BoldTextFont, RGB(255, 0, 0), "Acquisition: OFF", 131);
    ASSERT_NE(idle.data, StatusLine(background, gFonts.TextFont, RGB(255, 0, 0), "Acquisition: OFF", 131).data);
    EXPECT_EQ(ReadClient(gFrame.statusBar).data, idle.data);
    // The text stands until the bar is painted again (the next tick).
    const Pixels erasing = StatusLine(static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)), gFonts.BoldTextFont,
                                      RGB(0, 0, 0), "Erasing memory...", 881);
    for (UINT command : {1024u, 1021u}) {
        RedrawWindow(gFrame.statusBar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        ASSERT_NE(ReadWindowDc(gFrame.statusBar).data, erasing.data) << command;
        SendMessageA(gFrame.frame, WM_COMMAND, command, 0);
        EXPECT_EQ(ReadWindowDc(gFrame.statusBar).data, erasing.data) << command;
    }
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

// The bar follows the records as the server publishes them, also while the program is idle: a
// run that began while a dialog held the updates leaves the program idle when the dialog closes,
// and the server publishes the end of that run before it asks whether to overwrite the run's
// file, with no word to the display until the answer.
TEST_F(LiveUpdateTest, TheStatusBarShowsTheEndOfARunThatTheProgramDidNotFollowLive)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    PumpFor(300);
    ASSERT_EQ(gUpdate.liveUpdate, 0);
    {
        SuspendUpdates dialog;
        EXPECT_EQ(peer_->Send("status 0 1 1010"), 0);
        EXPECT_EQ(peer_->Send("notify 162 0"), 0);
        EXPECT_TRUE(PumpUntil([] { return ShownPixels(RGB(0, 127, 0)) > 0; }, 3000));
    }
    ASSERT_EQ(gUpdate.liveUpdate, 0);
    EXPECT_EQ(ShownPixels(RGB(255, 0, 0)), 0);
    PumpFor(600);
    EXPECT_EQ(gUpdate.liveUpdate, 0);
    EXPECT_GT(ShownPixels(RGB(0, 127, 0)), 0);
    EXPECT_EQ(peer_->Send("status 0 0 60010"), 0);
    EXPECT_TRUE(PumpUntil([] { return ShownPixels(RGB(255, 0, 0)) > 0; }, 3000));
    EXPECT_EQ(ShownPixels(RGB(0, 127, 0)), 0);
    // And a run begun while the program is idle is drawn as it is published.
    EXPECT_EQ(peer_->Send("status 0 2 60010"), 0);
    EXPECT_TRUE(PumpUntil([] { return ShownPixels(RGB(255, 127, 0)) > 0; }, 3000));
    EXPECT_EQ(ShownPixels(RGB(255, 0, 0)), 0);
}

} // namespace
