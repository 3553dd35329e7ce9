// The frame started in-process against a server stand-in of the test: start-up and its failure
// paths, the displays of the connected spectra, the value request, the server's notifications,
// and closing a display in the middle of the table.
#include <gtest/gtest.h>

#include <cmath>

#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "InProcessServer.h"
#include "MbToolbar.h"
#include "ServerData.h"

namespace {

using namespace vorlix_test;

// One system and replay version 1 lead to the single-system menu with the replay item. A test that
// needs other settings overwrites KORV.INI before it creates its FrameRun.
constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=1\r\nreplver=1\r\n";

// Four neighbouring channels share a count, so the expected answers below can be worked out by
// hand: channel 100 holds 25 and channel 999 holds 249.
std::vector<uint32_t> Ramp(size_t n)
{
    std::vector<uint32_t> c(n);
    for (size_t i = 0; i < n; ++i) c[i] = static_cast<uint32_t>(i / 4);
    return c;
}

// Only spectra 0 and 1 may get a display: 2 has counts but is not active, 3 is active but has no
// counts. Spectrum 1 has no name, so its window must show a default one. The tests extend this
// layout, and their record numbers depend on exactly two usable spectra here.
FixtureLayout TwoSpectra()
{
    FixtureLayout l;
    l.nbase = 4;
    l.nused = 4;
    l.spectra = {{0, 4096, 1, 0, "Peaks", PeakCounts(4096)},
                 {1, 1024, 1, 0, "", Ramp(1024)},
                 {2, 512, 0, 0, "inactive", Ramp(512)},   // not in use
                 {3, 512, 1, 0, "no section", {}}};         // no counts section
    return l;
}

// Each test gets a fresh folder and message recorder before its body runs. The tests declare the
// server before the FrameRun, so the run is destroyed first, while the server still exists.
class FrameTest : public ::testing::Test {
protected:
    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
};

// No InProcessServer is created, so the search for the server window must fail. A server window
// already on the desktop would change the result, which is why the failure text names the window
// found and its class.
TEST_F(FrameTest, WithoutAServerWindowTheStartStopsWithItsMessage)
{
    FrameRun run;
    EXPECT_FALSE(run.started);
    char title[120] = {};
    if (gFrame.server) GetClassNameA(gFrame.server, title, sizeof title);
    ASSERT_EQ(ui_.requests.size(), 1u) << "frame " << gFrame.frame << " client " << gFrame.mdiClient << " status "
                                       << gFrame.statusBar << " server " << gFrame.server << " of class " << title;
    EXPECT_EQ(ui_.requests[0], "1|VORLIX|Please start KORV Server program first!");
}

// Pins the record numbering that the other tests rely on. With n usable spectra the base records
// are 0 to n - 1 and the windows n to 2n - 1 in reverse order, so spectrum 0 gets the highest
// number. Here n = 2: spectrum 1 has window 2 and spectrum 0 window 3. The title ends in the
// record number.
TEST_F(FrameTest, OneDisplayPerSpectrumWithCounts)
{
    InProcessServer server;
    server.Publish(TwoSpectra());
    FrameRun run;
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(ui_.requests.empty());
    EXPECT_EQ(FindWindowA("zekframe-KORV", nullptr), gFrame.frame);
    EXPECT_EQ(WindowText(gFrame.frame), "VORLIX - KORV");
    // One system with replay: the single-system menu with the replay item.
    HMENU menu = GetMenu(gFrame.frame);
    EXPECT_EQ(GetMenuItemCount(menu), 6);
    char text[40] = {};
    GetMenuStringA(menu, 4, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Action");
    // GetMenuState answers -1 for a command the menu does not have, so any other value proves that
    // the replay item exists.
    EXPECT_NE(GetMenuState(menu, 1074, MF_BYCOMMAND), static_cast<UINT>(-1));
    // The default tool bar: a separator and tools 2 to 24.
    ASSERT_NE(gFrame.toolbar, nullptr);
    EXPECT_TRUE(IsWindowVisible(gFrame.toolbar));
    EXPECT_EQ(SendMessageA(gFrame.toolbar, MbButtonCount, 0, 0), 24);
    // The separator takes position 0, so tool t stands at t - 1. Command 1022 is tool 24 and thus
    // the last button, 23.
    EXPECT_EQ(SendMessageA(gFrame.toolbar, MbCommandToIndex, 1022, 0), 23);
    // Spectra 0 and 1 have counts; base records 0 and 1, windows opened last first.
    EXPECT_EQ(gDisplays.baseCount, 2);
    EXPECT_EQ(gDisplays.windowCount, 2);
    const std::vector<HWND> displays = run.Displays();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(WindowText(displays[0]), "ZM_A2 (2)");
    EXPECT_EQ(WindowText(displays[1]), "Peaks (3)");
    EXPECT_EQ(gServer.connected, 1);
    EXPECT_EQ(DisplayAt(3)->spectrum, 0);
    EXPECT_EQ(DisplayAt(2)->spectrum, 1);
}

// Reads the painted pixels back and compares them with positions computed from the counts. Window
// 3 shows spectrum 0, whose high peak has 1520 counts at channel 3000.
TEST_F(FrameTest, TheCurveIsDrawnInTheDataColourWithTheHighestPeakInsideThePlot)
{
    InProcessServer server;
    server.Publish(TwoSpectra());
    FrameRun run;
    ASSERT_TRUE(run.started);
    const DisplayRecord& d = *DisplayAt(3);
    // Lets waiting messages run first, so that the pixels are read from a finished paint.
    PumpFor(50);
    const Pixels p = ReadClient(d.window);
    const uint32_t curve = PixelOf(gColors.RGB[gColors.S[15]]);
    const uint32_t background = PixelOf(gColors.RGB[gColors.S[0]]);
    // With equal colours the search for the curve would find background, and the checks below
    // would prove nothing.
    ASSERT_NE(curve, background);
    const int L = d.full.xPixStart, T = d.full.yPixStart, W = d.full.xPixels, H = d.full.yPixels;
    ASSERT_GT(W, 100);
    // The topmost curve pixel of the whole plot stands at the high peak's column, inside.
    const POINT top = p.Topmost(curve, L, T, L + W, T + H);
    const int topX = top.x, topY = top.y;
    ASSERT_GE(topX, 0);
    // The 4096 channels spread over W pixels: with W = 512 the peak is expected at column 375.
    // Three pixels of tolerance cover rounding.
    EXPECT_NEAR(topX - L, 3000.0 * W / 4096, 3);
    EXPECT_GT(topY, T);
    // Autoscaled: 1520 counts under an upper value of AddLeadingUnit(1520 + 152) = 2672.
    EXPECT_DOUBLE_EQ(d.view.upper, 2672);
    // The upper value 2672 spans 2673 levels, and y grows downwards. With H = 400 the peak rises
    // 1520 * 400 / 2673 = 227 pixels, so its top lies about 173 below the plot's upper edge.
    EXPECT_NEAR(topY - T, H - 1520.0 * H / 2673, 3);
    // Away from the peaks the curve runs along the background level, and the rest is background.
    const int quiet = L + 2000 * W / 4096;
    // Looks at the single column of channel 2000. The lowest three rows are left out because the
    // curve itself runs there.
    EXPECT_EQ(p.Count(curve, quiet, T, quiet + 1, T + H - 3), 0);
    EXPECT_GT(p.Count(background, L, T, L + W, T + H), W * H / 2);
    // Outside the plot: the window colour.
    EXPECT_EQ(p.at(2, 2), PixelOf(gColors.Window));
}

// The added spectrum 4 lies beyond nbase = 4, which makes it a derived one. Three usable spectra
// move the windows to 3 to 5.
TEST_F(FrameTest, ValueRequestsAnswerCountsAndChannelCounts)
{
    InProcessServer server;
    FixtureLayout l = TwoSpectra();
    l.nused = 5;
    l.spectra.push_back({4, 64 * 64, KindMap, 64, "map", Ramp(64 * 64)}); // a derived MAP
    server.Publish(l);
    FrameRun run;
    ASSERT_TRUE(run.started);
    const std::vector<uint32_t> peaks = PeakCounts(4096);
    const auto count = [&](size_t c) { return static_cast<int>(peaks[c]); };
    // Base records 0..2 (spectra 0, 1, 4), windows 3..5 (spectra 4, 1, 0).
    ASSERT_EQ(DisplayAt(3)->viewKind, ViewMap);
    struct Case {
        int display;
        int channel;
        int answer;
    };
    // Channel -1 asks for the number of channels. Window 5 has 4096, so channel 4096 is the first
    // one past the end and answers 0. Base record 0 answers the same counts as its window. The map
    // answers 0 through window 3 and base record 2 alike, even for -1. Numbers 6 and 127 have no
    // display record.
    const Case cases[] = {
        {5, 3000, count(3000)}, {5, -1, 4096}, {5, 4096, 0}, {5, 0, count(0)}, {0, 1000, count(1000)},
        {4, 100, 25},           {4, -1, 1024}, {3, 10, 0},   {2, 10, 0},       {3, -1, 0},
        {6, 5, 0},              {127, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server.api.GetSVal(c.display, c.channel), c.answer) << c.display << " " << c.channel;
}

// Code 160 must leave no display and no mapped view behind, and code 139 must then connect to
// whatever is published. SendMessage returns only after the frame has handled the code, so the
// results can be checked at once.
TEST_F(FrameTest, TheServerEndNoticeReleasesEverythingAndANewLayoutComesBack)
{
    InProcessServer server;
    server.Publish(TwoSpectra());
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.Displays().size(), 2u);
    SendMessageA(gFrame.frame, gFrame.statusMessage, 160, 0);
    EXPECT_EQ(gServer.connected, 0);
    EXPECT_EQ(gDisplays.totalCount, 0);
    EXPECT_EQ(gDisplays.baseCount, 0);
    EXPECT_EQ(GetWindow(gFrame.mdiClient, GW_CHILD), nullptr);
    // Walks every slot, not just the two that were in use, so a view left in any of them is found.
    for (int s = 0; s < kMaxSpectra; ++s) {
        EXPECT_EQ(gServer.views[s].countsview, nullptr);
        EXPECT_EQ(gServer.views[s].textview, nullptr);
        EXPECT_EQ(gServer.views[s].countsmap, nullptr);
    }
    FixtureLayout next;
    next.nbase = 8;
    next.nused = 8;
    // Five usable spectra give base records 0 to 4 and windows 5 to 9, hence "S0 (9)" as the last
    // display.
    for (int s = 0; s < 5; ++s) next.spectra.push_back({s, 256, 1, 0, "S" + std::to_string(s), Ramp(256)});
    server.Publish(next);
    SendMessageA(gFrame.frame, gFrame.statusMessage, 139, 0);
    const std::vector<HWND> displays = run.Displays();
    ASSERT_EQ(displays.size(), 5u);
    EXPECT_EQ(WindowText(displays[4]), "S0 (9)");
    EXPECT_EQ(gServer.connected, 1);
    // An unknown code is ignored.
    EXPECT_EQ(SendMessageA(gFrame.frame, gFrame.statusMessage, 161, 0), 0);
    EXPECT_EQ(run.Displays().size(), 5u);
}

// The window records must stay without a gap: when 4 is closed, record 5 moves to 4. Everything
// that stores the old number has to follow, namely the record's own index, the window's extra
// data, the compare list and the value request.
TEST_F(FrameTest, ClosingADisplayInTheMiddleMovesTheLastIntoItsPlace)
{
    InProcessServer server;
    FixtureLayout l = TwoSpectra();
    l.nused = 6;
    l.spectra.push_back({5, 300, 1, 0, "third", Ramp(300)});
    server.Publish(l);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.Displays().size(), 3u);
    // Windows 3 (spectrum 5), 4 (spectrum 1), 5 (spectrum 0).
    HWND middle = DisplayAt(4)->window;
    HWND last = DisplayAt(5)->window;
    // Switched on by hand, so the check below can see that closing a different display switches
    // comparing off.
    DisplayAt(3)->compareOn = 1;
    SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(middle), 0);
    EXPECT_EQ(gDisplays.windowCount, 2);
    EXPECT_EQ(gDisplays.totalCount, 5);
    ASSERT_NE(DisplayAt(4), nullptr);
    EXPECT_EQ(DisplayAt(4)->window, last);
    EXPECT_EQ(DisplayAt(4)->displayIndex, 4);
    // The window finds its record through the number stored at offset 0 of its extra bytes. A
    // stale 5 there would point to a record that is gone.
    EXPECT_EQ(GetWindowLongPtrA(last, 0), 4);
    EXPECT_EQ(DisplayAt(4)->compareList[0], 4);
    EXPECT_EQ(DisplayAt(3)->compareOn, 0);
    EXPECT_EQ(DisplayAt(5), nullptr);
    EXPECT_EQ(server.api.GetSVal(4, 3000), static_cast<int>(PeakCounts(4096)[3000]));
    // The moved window still paints.
    const Pixels p = ReadClient(last);
    EXPECT_GT(p.Count(PixelOf(gColors.RGB[gColors.S[15]]), 0, 0, p.width, p.height), 10);
}

// Slot 4 is left out on purpose. Slot 5 exists but must stay unmapped, since the probing ends at
// the first gap.
TEST_F(FrameTest, RoiNameSectionsAreProbedUpToTheFirstMissingOne)
{
    InProcessServer server;
    FixtureLayout l = TwoSpectra();
    l.roiNameSlots = {0, 1, 2, 3, 5};
    server.Publish(l);
    FrameRun run;
    ASSERT_TRUE(run.started);
    EXPECT_EQ(gServer.namedRoisPresent, 1);
    for (int s = 0; s < 4; ++s) {
        EXPECT_NE(gServer.roiNameViews[s], nullptr) << s;
        EXPECT_GE(gServer.roiNameBytes[s], sizeof(RoiNames));
    }
    EXPECT_EQ(gServer.roiNameViews[4], nullptr);
    EXPECT_EQ(gServer.roiNameViews[5], nullptr);
}

// The only spectrum has counts but is not active. Unlike a missing server, this does not fail the
// start: the message appears once and the frame stays open, unconnected and without displays.
TEST_F(FrameTest, AServerWithoutSpectraGivesItsMessageAndTheFrameStays)
{
    InProcessServer server;
    FixtureLayout l;
    l.spectra = {{0, 1024, 0, 0, "off", Ramp(1024)}};
    server.Publish(l);
    FrameRun run;
    EXPECT_TRUE(run.started);
    ASSERT_EQ(ui_.requests.size(), 1u);
    EXPECT_EQ(ui_.requests[0], "1|VORLIX|No Data for VORLIX! (Check Server)");
    EXPECT_TRUE(IsWindow(gFrame.frame));
    EXPECT_TRUE(run.Displays().empty());
    EXPECT_EQ(gServer.connected, 0);
}

// Publishes sizes and counts larger than the program's tables and a section shorter than its
// record claims. The start must still succeed and show all three spectra, with reads kept inside
// what is mapped.
TEST_F(FrameTest, RecordsBeyondTheTablesAndSectionsSmallerThanTheirRecords)
{
    InProcessServer server;
    FixtureLayout l;
    l.nbase = 200;   // beyond 64 spectra
    l.nused = 300;
    l.modules = 9;   // beyond 4 modules
    l.baseSlots = 500;
    l.spectra = {{0, 100000, 1, 0, std::string(70, 'L'), Ramp(1000)},  // a section of 1000 of 100000
                 {1, 256, 1, 99999, "", Ramp(256)},                     // an x dimension beyond the range
                 {63, 128, 0x0F, 0, "last", Ramp(128)}};                // an unknown kind on slot 63
    server.Publish(l);
    FrameRun run;
    ASSERT_TRUE(run.started);
    const std::vector<HWND> displays = run.Displays();
    ASSERT_EQ(displays.size(), 3u);
    const DisplayRecord* big = DisplayAt(5);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->spectrum, 0);
    // A section of 1000 counts takes 4000 bytes, and a view is mapped in whole pages: 4096 bytes
    // hold 1024 counts, far fewer than the 100000 claimed.
    EXPECT_LE(big->channels, 1024);  // kept within the mapped view
    EXPECT_EQ(server.api.GetSVal(5, -1), big->full.xCount);
    EXPECT_EQ(server.api.GetSVal(5, 999), 249);
    // Channel 50000 lies within the claimed length but outside the mapped counts, so it must
    // answer 0 and not be read.
    EXPECT_EQ(server.api.GetSVal(5, 50000), 0);
    // The name of 70 characters is cut, and the suffix still fits.
    EXPECT_EQ(WindowText(displays[2]), std::string(40, 'L') + " (5)");
}

TEST_F(FrameTest, ActionMenusAndToolsFollowTheSystemsOnEveryChange)
{
    // Both files must be written before the FrameRun, because the start reads them. Tools 0, 2, 23
    // and 29 are the separator, Open New, Start and Start 2, which gives one button for each
    // system under test.
    folder_.Write("KORV.INI", "adcnum=8\nsystems=2\nreplver=0\n");
    folder_.Write("VORLIX.CFG", "/toolcmds=4\n/usertool0 0\n/usertool1 2\n/usertool2 23\n/usertool3 29\n");
    InProcessServer server;
    FixtureLayout l = TwoSpectra();
    server.Publish(l);
    FrameRun run;
    ASSERT_TRUE(run.started);
    HMENU menu = GetMenu(gFrame.frame);
    EXPECT_EQ(GetMenuItemCount(menu), 9); // the four-system menu without replay
    EXPECT_EQ(GetMenuState(menu, 1074, MF_BYCOMMAND), static_cast<UINT>(-1));
    const auto state = [&](int command) { return SendMessageA(gFrame.toolbar, MbGetState, command, 0); };
    // Menu position 4 belongs to the first system and 5 to the second. At first both usable
    // spectra belong to system 1, so the second menu is grey.
    EXPECT_FALSE(GetMenuState(menu, 4, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, 5, MF_BYPOSITION) & MF_GRAYED);
    // Masking both bits checks two things at once: the button of system 1 is enabled and not
    // hidden, that of system 2 hidden and not enabled.
    EXPECT_EQ(state(1021) & (MbStateHidden | MbStateEnabled), MbStateEnabled);
    EXPECT_EQ(state(1027) & (MbStateHidden | MbStateEnabled), MbStateHidden);
    // Spectrum 1 moves to system 2; 162 reads the records again.
    l.spectra[1].active = 2;
    server.Publish(l);
    SendMessageA(gFrame.frame, gFrame.statusMessage, 162, 0);
    EXPECT_FALSE(GetMenuState(menu, 5, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(state(1027) & (MbStateHidden | MbStateEnabled), MbStateEnabled);
    // KORV.INI says 8, but the published layout has nbase = 4, and that is the value expected
    // after the records are read again.
    EXPECT_EQ(gOptions.adcnum, 4);
    // 222 does the same.
    l.spectra[1].active = 1;
    server.Publish(l);
    SendMessageA(gFrame.frame, gFrame.statusMessage, 222, 0);
    EXPECT_TRUE(GetMenuState(menu, 5, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(state(1027) & MbStateHidden, MbStateHidden);
}

// The panes must meet without gap or overlap, so each edge is compared with its neighbour's edge
// and not with a fixed size.
TEST_F(FrameTest, TheFrameLaysOutToolBarPanelPlaceClientAndStatusBar)
{
    InProcessServer server;
    server.Publish(TwoSpectra());
    FrameRun run;
    ASSERT_TRUE(run.started);
    RECT frame{}, client{}, status{};
    GetClientRect(gFrame.frame, &frame);
    GetWindowRect(gFrame.mdiClient, &client);
    GetWindowRect(gFrame.statusBar, &status);
    // GetWindowRect gives screen coordinates. Mapping the rectangle as two points brings it into
    // the frame's client area, where it can be compared with GetClientRect.
    MapWindowPoints(nullptr, gFrame.frame, reinterpret_cast<POINT*>(&client), 2);
    MapWindowPoints(nullptr, gFrame.frame, reinterpret_cast<POINT*>(&status), 2);
    // One tool-bar row of 30 pixels, the status panel at the left ("/statusbox=" 1) with its own
    // width, the status bar at the bottom.
    ASSERT_NE(gFrame.statusPanel, nullptr);
    RECT panel{};
    GetWindowRect(gFrame.statusPanel, &panel);
    MapWindowPoints(nullptr, gFrame.frame, reinterpret_cast<POINT*>(&panel), 2);
    // The panel starts at x = 0, so its width is also the left edge of the MDI client.
    EXPECT_EQ(client.left, panel.right - panel.left);
    EXPECT_EQ(panel.left, 0);
    EXPECT_EQ(panel.top, 30);
    EXPECT_EQ(panel.bottom, status.top);
    EXPECT_EQ(client.top, 30);
    EXPECT_EQ(client.right, frame.right);
    EXPECT_EQ(client.bottom, status.top);
    EXPECT_EQ(status.bottom, frame.bottom);
    EXPECT_EQ(status.bottom - status.top, gFrame.statusBarHeight);
    EXPECT_TRUE(GetMenuState(GetMenu(gFrame.frame), 1062, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(GetMenu(gFrame.frame), 174, MF_BYCOMMAND) & MF_CHECKED);
    // The region shape of the options is marked in the tool bar; the scale is linear.
    EXPECT_EQ(SendMessageA(gFrame.toolbar, MbIsButtonChecked, 1009, 0), 1);
    EXPECT_EQ(SendMessageA(gFrame.toolbar, MbIsButtonChecked, 1017, 0), 0);
}

// With all three panes off, the MDI client must reach the frame's left, top and bottom edges. The
// option file is written before the start, which reads it.
TEST_F(FrameTest, WithoutToolBarStatusBarAndPanelTheClientTakesTheFrame)
{
    folder_.Write("VORLIX.CFG", "/toolbar=0\n/statusbar=0\n/statusbox=0\n");
    InProcessServer server;
    server.Publish(TwoSpectra());
    FrameRun run;
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(IsWindowVisible(gFrame.toolbar));
    EXPECT_FALSE(IsWindowVisible(gFrame.statusBar));
    EXPECT_FALSE(GetMenuState(GetMenu(gFrame.frame), 1063, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(GetMenu(gFrame.frame), 175, MF_BYCOMMAND) & MF_CHECKED);
    RECT frame{}, client{};
    GetClientRect(gFrame.frame, &frame);
    GetWindowRect(gFrame.mdiClient, &client);
    MapWindowPoints(nullptr, gFrame.frame, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.bottom, frame.bottom);
}

// Follows the layout of one display through a direct resize, a user's drag and the minimized,
// maximized and restored states.
TEST_F(FrameTest, SizeMessagesLayTheDisplayOutAgain)
{
    InProcessServer server;
    server.Publish(TwoSpectra());
    FrameRun run;
    ASSERT_TRUE(run.started);
    DisplayRecord& d = *DisplayAt(3);
    MoveWindow(d.window, 0, 0, 600, 400, TRUE);
    const int32_t width600 = d.full.xPixels;
    RECT r{};
    GetClientRect(d.window, &r);
    // The plot takes 70 percent of the client width, cut to a whole pixel: 584 gives 408. The
    // width is read back because the 600 passed to MoveWindow includes the window's borders.
    EXPECT_EQ(width600, static_cast<int32_t>(r.right * 0.7));
    // During a user's move or resize the layout waits for its end, then happens once.
    SendMessageA(d.window, WM_ENTERSIZEMOVE, 0, 0);
    MoveWindow(d.window, 0, 0, 500, 400, TRUE);
    EXPECT_EQ(d.full.xPixels, width600);
    SendMessageA(d.window, WM_EXITSIZEMOVE, 0, 0);
    GetClientRect(d.window, &r);
    EXPECT_EQ(d.full.xPixels, static_cast<int32_t>(r.right * 0.7));
    RECT bar{};
    GetWindowRect(d.scaleScroll, &bar);
    MapWindowPoints(nullptr, d.window, reinterpret_cast<POINT*>(&bar), 2);
    // The scale's scroll bar stands left of the plot and its frame depth, and is exactly as high
    // as the plot. It has to move with every new layout.
    EXPECT_EQ(bar.left, d.full.xPixStart - d.axis.FrameyDepth - 12);
    EXPECT_EQ(bar.bottom - bar.top, d.full.yPixels);
    ShowWindow(d.window, SW_MINIMIZE);
    EXPECT_EQ(d.minimized, 1);
    ShowWindow(d.window, SW_MAXIMIZE);
    EXPECT_EQ(d.maximized, 1);
    // Going straight from minimized to maximized must clear the first flag, since the timer's tick
    // does not redraw a minimized display.
    EXPECT_EQ(d.minimized, 0);
    ShowWindow(d.window, SW_RESTORE);
    EXPECT_EQ(d.maximized, 0);
}

// Neither notice may restore a minimized frame. Nothing new is published in between, so code 139
// must bring the same two displays back and map the counts again.
TEST_F(FrameTest, TheServerEndNoticeWhileIconicAndTheNextLayout)
{
    InProcessServer server;
    server.Publish(TwoSpectra());
    FrameRun run;
    ASSERT_TRUE(run.started);
    ShowWindow(gFrame.frame, SW_MINIMIZE);
    ASSERT_EQ(gFrame.minimized, 1);
    SendMessageA(gFrame.frame, gFrame.statusMessage, 160, 0);
    EXPECT_TRUE(IsIconic(gFrame.frame));
    EXPECT_EQ(gServer.views[0].countsview, nullptr);
    SendMessageA(gFrame.frame, gFrame.statusMessage, 139, 0);
    EXPECT_TRUE(IsIconic(gFrame.frame));
    EXPECT_EQ(run.Displays().size(), 2u);
    EXPECT_NE(gServer.views[0].countsview, nullptr);
}

TEST_F(FrameTest, TheAboutBoxNamesThePlatform)
{
    // A modeless dialog returns at once, so its texts can be read without a user; the test then
    // has to destroy it itself. Template 300 is looked up in the running module and must therefore
    // be linked into the test program.
    HWND about = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(300), nullptr, AboutDlgProc, 0);
    ASSERT_NE(about, nullptr);
    char text[80] = {};
    GetDlgItemTextA(about, 592, text, sizeof text);
    EXPECT_STREQ(text, "for 64-bit Windows Vista / 7 / 8 / 10");
    EXPECT_EQ(WindowText(about), "About VORLIX");
    DestroyWindow(about);
}

} // namespace
