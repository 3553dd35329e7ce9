// The frame's commands against the server peer: the acquisition commands of the four systems
// with their questions, the region commands and shapes on a display, and commands that the
// server sends.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DisplayRecord.h"
#include "ColorTable.h"
#include "DisplayTestSupport.h"
#include "DisplayWindows.h"
#include "Frame.h"
#include "FrameCommands.h"
#include "InProcessServer.h"
#include "Geometry.h"
#include "Options.h"
#include "PlotMath.h"
#include "ServerPeer.h"
#include "UpdateState.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=4\r\nreplver=0\r\n";
// One module, input 1 with 4096 channels and a peak.
constexpr char kScenario[] =
    "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\ncmline1=Peak\r\n;@fill 0 peaks 10 2000:1000:30\r\n";

class FrameCommandsTest : public ::testing::Test {
protected:
    // The peer's commands once `count` of them arrived (or the time is up).
    std::vector<std::string> Commands(size_t count)
    {
        PumpUntil([&] { return peer_->Commands().size() >= count; }, 5000);
        return peer_->Commands();
    }
    void Command(UINT id, LPARAM lParam = 0) { SendMessageA(gFrame.frame, WM_COMMAND, id, lParam); }
    DisplayRecord& Display()
    {
        DisplayRecord* d = GetActiveDisplay();
        EXPECT_NE(d, nullptr);
        return *d;
    }

    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
    std::unique_ptr<ServerPeer> peer_ = std::make_unique<ServerPeer>(kScenario);
};

TEST_F(FrameCommandsTest, AcquisitionOfEverySystemAsksItsConfirmationAndReachesTheServer)
{
    ASSERT_TRUE(peer_->ready);
    struct Case {
        UINT id;
        int confirm;
        int answer;
        const char* question;   // "" none
        const char* command;    // what the server receives, "" nothing
    };
    // A halt refreshes the status, which asks the server for it.
    const std::string halt = "command 137 0";
    const std::string status = "command 141 0";
    const Case cases[] = {
        {1021, 1, IDOK, "Erase all spectra and start a new measurement?", "command 109 0"},
        {1021, 1, IDCANCEL, "Erase all spectra and start a new measurement?", ""},
        {1022, 1, IDOK, "", "command 137 0"},
        {1023, 1, IDOK, "Are you sure to continue the acquisition?", "command 106 0"},
        {1023, 1, IDCANCEL, "Are you sure to continue the acquisition?", ""},
        {1024, 1, IDOK, "Are you sure to erase all spectra?", "command 154 65536"},
        {1027, 1, IDOK, "Are you sure to erase all spectra of system 2\nand start a new measurement?", "command 1114 0"},
        {1032, 1, IDOK, "", "command 1118 0"},
        {1033, 1, IDOK, "", "command 1119 0"},
        {1034, 1, IDOK, "Are you sure to erase all spectra of system 3?", "command 1109 0"},
        {1038, 1, IDCANCEL, "Are you sure to erase all spectra of system 4?", ""},
        {1021, 0, IDCANCEL, "", "command 109 0"},
        {1023, 0, IDCANCEL, "", "command 106 0"},
        {1024, 0, IDCANCEL, "", "command 154 65536"},
        {1031, 0, IDCANCEL, "", "command 1117 0"},
    };
    FrameRun run;
    ASSERT_TRUE(run.started);
    size_t received = peer_->Commands().size();
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.id) + " confirm " + std::to_string(c.confirm);
        gOptions.confirmstart = c.confirm;
        ui_.answer = c.answer;
        ui_.requests.clear();
        Command(c.id);
        EXPECT_EQ(ui_.requests, c.question[0] ? std::vector<std::string>{std::string("1|VORLIX|") + c.question}
                                              : std::vector<std::string>{})
            << label;
        // A marker command that asks nothing shows whether anything went before it.
        Command(1022);
        std::vector<std::string> expected;
        if (c.command[0]) expected.push_back(c.command);
        if (c.id == 1022 || c.id == 1032) expected.push_back(status);
        expected.push_back(halt);
        expected.push_back(status);
        const std::vector<std::string> all = Commands(received + expected.size());
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(received), all.end()), expected) << label;
        received = all.size();
    }
}

TEST_F(FrameCommandsTest, ZoomBackZoomOutAndHomeOnASingleView)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    DisplayRecord& d = Display();
    ASSERT_EQ(d.full.xCount, 4096);
    // A band over the middle fifth of the plot.
    const int L = d.full.xPixStart, W = d.full.xPixels, T = d.full.yPixStart, H = d.full.yPixels;
    d.rubberRect[0] = L + 2 * W / 5;
    d.rubberRect[1] = T;
    d.rubberRect[2] = L + 3 * W / 5;
    d.rubberRect[3] = T + H - 1;
    Command(CmdZoom);
    const DisplayRegion zoomed = d.view;
    // Within two pixels' channels: the pixel scale spans W - 1 steps and the band's right edge
    // takes the last channel of its pixel.
    EXPECT_NEAR(zoomed.xFirst, 4096 * 2 / 5, 2 * 4096 / W + 2);
    EXPECT_NEAR(zoomed.xLast, 4096 * 3 / 5, 2 * 4096 / W + 2);
    EXPECT_EQ(zoomed.xCount, zoomed.xLast - zoomed.xFirst + 1);
    EXPECT_EQ(d.back.xCount, 4096);
    EXPECT_TRUE(IsWindowVisible(d.xScroll));
    EXPECT_GT(d.xPos, 0);
    // The autoscale follows the visible peak: 1010 counts.
    EXPECT_GE(d.view.upper, 1010);
    // Back exchanges the regions.
    Command(CmdBack);
    EXPECT_EQ(d.view.xCount, 4096);
    EXPECT_EQ(d.back.xFirst, zoomed.xFirst);
    EXPECT_FALSE(IsWindowVisible(d.xScroll));
    Command(CmdBack);
    EXPECT_EQ(d.view.xFirst, zoomed.xFirst);
    // Zoom out: half the count on each side.
    Command(CmdZoomOut);
    const int half = zoomed.xCount / 2;
    EXPECT_EQ(d.view.xFirst, zoomed.xFirst - half);
    EXPECT_EQ(d.view.xLast, zoomed.xLast + half);
    EXPECT_TRUE(IsWindowVisible(d.xScroll));
    // Home: the whole range; the band's x corners at the region shown before.
    const DisplayRegion before = d.view;
    Command(CmdHome);
    EXPECT_EQ(d.view.xFirst, 0);
    EXPECT_EQ(d.view.xCount, 4096);
    EXPECT_FALSE(IsWindowVisible(d.xScroll));
    EXPECT_EQ(d.rubberChannels[0], before.xFirst - 1);
    EXPECT_EQ(d.rubberChannels[2], before.xLast - 1);
    // Zoom out at home changes nothing.
    Command(CmdZoomOut);
    EXPECT_EQ(d.view.xFirst, 0);
    EXPECT_EQ(d.view.xLast, 4095);
    // Without an active display the region commands do nothing.
    SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(d.window), 0);
    Command(CmdZoom);
    EXPECT_EQ(GetActiveDisplay(), nullptr);
}

TEST_F(FrameCommandsTest, RegionShapesCheckTheirItemAndSingleViewsTakeNoOutline)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    HMENU menu = GetMenu(gFrame.frame);
    const auto checked = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
    Command(1010);
    EXPECT_EQ(gOptions.regshape, 2);
    EXPECT_EQ(Display().regShape, 2);
    EXPECT_TRUE(checked(1010));
    // A polygon on a single view becomes an x slice.
    Command(1076);
    EXPECT_EQ(gOptions.regshape, 1);
    EXPECT_TRUE(checked(1009));
    EXPECT_FALSE(checked(1010));
    // An option value outside 0..6 acts as 1 when its item is unchecked.
    gOptions.regshape = 77;
    Command(1011);
    EXPECT_EQ(gOptions.regshape, 0);
    EXPECT_FALSE(checked(1009));
    EXPECT_TRUE(checked(1011));
}

TEST_F(FrameCommandsTest, CommandsOfTheServer)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_EQ(run.Displays().size(), 1u);
    // Close All from the server's process: every display goes, the frame stays.
    EXPECT_EQ(peer_->Send("frame 4003 0"), 0);
    EXPECT_TRUE(run.Displays().empty());
    EXPECT_TRUE(IsWindow(gFrame.frame));
    // Unknown ids go to the frame's default processing and change nothing.
    EXPECT_EQ(peer_->Send("frame 4242 7"), 0);
    EXPECT_TRUE(IsWindow(gFrame.frame));
    // Save, Exit: the save request reaches the server; Exit closes the frame.
    Command(CmdSaveData);
    EXPECT_EQ(Commands(3).back(), "command 151 0"); // after the start-up's 139 and 141
    Command(CmdExit);
    PumpUntil([] { return !IsWindow(gFrame.frame); }, 5000);
    EXPECT_FALSE(IsWindow(gFrame.frame));
}

TEST_F(FrameCommandsTest, ScrollBarsMoveTheViewAndTheCountScale)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    DisplayRecord& d = Display();
    const int L = d.full.xPixStart, W = d.full.xPixels, T = d.full.yPixStart, H = d.full.yPixels;
    d.rubberRect[0] = L;
    d.rubberRect[1] = T;
    d.rubberRect[2] = L + W / 4;
    d.rubberRect[3] = T + H - 1;
    Command(CmdZoom);
    const DisplayRegion zoomed = d.view;
    const auto scroll = [&](UINT msg, HWND bar, int code, int pos = 0) {
        SendMessageA(d.window, msg, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(bar));
    };
    scroll(WM_HSCROLL, d.xScroll, SB_PAGEDOWN);
    EXPECT_EQ(d.view.xFirst, zoomed.xFirst + std::max(zoomed.xCount / 2, 4));
    EXPECT_EQ(d.view.xCount, zoomed.xCount);
    scroll(WM_HSCROLL, d.xScroll, SB_THUMBPOSITION, 1000);
    EXPECT_EQ(d.view.xLast, 4095);
    EXPECT_EQ(d.xPos, 1000);
    // The end of a drag moves nothing.
    scroll(WM_HSCROLL, d.xScroll, SB_ENDSCROLL);
    EXPECT_EQ(d.view.xLast, 4095);
    // The count scale: the top shows the full maximum, a step down lowers it.
    Command(CmdHome);
    scroll(WM_VSCROLL, d.scaleScroll, SB_THUMBPOSITION, 0);
    EXPECT_EQ(d.view.upper, std::trunc(d.full.upper));
    const double top = d.view.upper;
    scroll(WM_VSCROLL, d.scaleScroll, SB_PAGEDOWN);
    EXPECT_EQ(d.scalePos, 50);
    EXPECT_LT(d.view.upper, top);
    EXPECT_EQ(GetScrollPos(d.scaleScroll, SB_CTL), 50);
}

TEST_F(FrameCommandsTest, MouseZoomInsideThePlotOnly)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    DisplayRecord& d = Display();
    const int L = d.full.xPixStart, W = d.full.xPixels, T = d.full.yPixStart, H = d.full.yPixels;
    const POINT inside{L + W / 2, T + H / 2};
    // The middle button zooms in around its channel: a quarter of the view on each side.
    SendMessageA(d.window, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(inside.x, inside.y));
    EXPECT_NEAR(d.view.xCount, 4096 / 2 + 1, 2);
    EXPECT_TRUE(IsWindowVisible(d.xScroll));
    EXPECT_EQ(d.back.xCount, 4096);
    const int32_t afterMiddle = d.view.xCount;
    // Outside the plot nothing happens.
    SendMessageA(d.window, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(2, 2));
    EXPECT_EQ(d.view.xCount, afterMiddle);
    // The wheel's position is in screen coordinates; towards the user zooms in, away zooms out.
    POINT screen = inside;
    ClientToScreen(d.window, &screen);
    SendMessageA(d.window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(screen.x, screen.y));
    EXPECT_LT(d.view.xCount, afterMiddle);
    const int32_t afterWheel = d.view.xCount;
    SendMessageA(d.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    EXPECT_GT(d.view.xCount, afterWheel);
    // The first extra button zooms out wherever it is pressed.
    for (int i = 0; i < 12; ++i)
        SendMessageA(d.window, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(1, 1));
    EXPECT_EQ(d.view.xCount, 4096);
    EXPECT_FALSE(IsWindowVisible(d.xScroll));
}

TEST_F(FrameCommandsTest, EveryZoomAndScrollScalesTheAxisToTheCurveInSight)
{
    // One peak of 603 counts at channel 2000 on an empty spectrum.
    peer_.reset();
    peer_ = std::make_unique<ServerPeer>(
        "[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\ncmline1=Peak\r\n;@fill 0 peaks 0 2000:603:30\r\n");
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    DisplayRecord& d = Display();
    ASSERT_EQ(d.full.xCount, 4096);
    ASSERT_TRUE(d.scale.autoscale);
    const int L = d.full.xPixStart, W = d.full.xPixels, T = d.full.yPixStart, H = d.full.yPixels;
    const uint32_t curve = PixelOf(gColors.RGB[gColors.S[15]]);
    // Where a channel of the view lies in the plot, in client and in screen pixels.
    const auto at = [&](int32_t channel) {
        int32_t x = 0, y = 0;
        ChannelToPixel(d, channel, 0, &x, &y, 0.0, 0);
        return POINT{std::clamp(x, L + 1, L + W - 2), T + H / 2};
    };
    const auto middle = [&](int32_t channel) {
        const POINT p = at(channel);
        SendMessageA(d.window, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(p.x, p.y));
    };
    const auto wheel = [&](int32_t channel, int delta) {
        POINT p = at(channel);
        ClientToScreen(d.window, &p);
        SendMessageA(d.window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(p.x, p.y));
    };
    const auto extra = [&] { SendMessageA(d.window, WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(1, 1)); };
    const auto bar = [&](int code, int position) {
        SendMessageA(d.window, WM_HSCROLL, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(d.xScroll));
    };
    // The thumb position that centres channel 2000.
    const auto toPeak = [&] {
        const int32_t first = 2000 - d.view.xCount / 2;
        bar(SB_THUMBPOSITION, first * 1000 / (d.full.xCount - d.view.xCount + 1));
    };
    using Step = std::pair<const char*, std::function<void()>>;
    struct Case {
        const char* label;
        std::vector<Step> steps;
    };
    const Step home{"Home", [&] { Command(1006); }};
    const Case cases[] = {
        {"wheel out of an empty view",
         {home, {"middle at the peak", [&] { middle(2000); }}, {"middle at the peak", [&] { middle(2000); }},
          {"wheel in beside the peak", [&] { wheel(2300, -WHEEL_DELTA); }},
          {"wheel in beside the peak", [&] { wheel(2450, -WHEEL_DELTA); }},
          {"wheel in beside the peak", [&] { wheel(2450, -WHEEL_DELTA); }},
          {"wheel out", [&] { wheel(2450, WHEEL_DELTA); }}, {"wheel out", [&] { wheel(2450, WHEEL_DELTA); }},
          {"wheel out", [&] { wheel(2450, WHEEL_DELTA); }}, {"wheel out", [&] { wheel(2450, WHEEL_DELTA); }}}},
        {"scroll bar back onto the peak",
         {home, {"middle in the empty part", [&] { middle(600); }}, {"middle in the empty part", [&] { middle(600); }},
          {"middle in the empty part", [&] { middle(600); }}, {"thumb onto the peak", toPeak},
          {"page left", [&] { bar(SB_PAGEUP, 0); }}, {"page right", [&] { bar(SB_PAGERIGHT, 0); }},
          {"line right", [&] { bar(SB_LINERIGHT, 0); }}, {"thumb to the end", [&] { bar(SB_THUMBPOSITION, 1000); }},
          {"thumb onto the peak", toPeak}}},
        {"extra button and region commands",
         {home, {"middle in the empty part", [&] { middle(3500); }},
          {"middle in the empty part", [&] { middle(3500); }}, {"extra button", extra}, {"Zoom Out", [&] { Command(1005); }},
          {"Back", [&] { Command(1004); }}, {"Back", [&] { Command(1004); }}, home}},
    };
    for (const Case& c : cases) {
        for (const Step& step : c.steps) {
            step.second();
            const std::string label = std::string(c.label) + ": " + step.first + " (channels " +
                                      std::to_string(d.view.xFirst) + ".." + std::to_string(d.view.xLast) + ")";
            // The autoscale of the counts in sight: their maximum, at least 4, plus a tenth,
            // plus one unit of its leading decade.
            uint32_t most = 0;
            for (int32_t x = d.view.xFirst; x <= d.view.xLast; ++x) most = std::max(most, RecordCount(d, x));
            const uint32_t scaled = std::max(most, 4u);
            EXPECT_EQ(d.view.upper, AddLeadingUnit(scaled + scaled / 10)) << label;
            EXPECT_EQ(d.view.lower, 0) << label;
            // The curve's top stands at its maximum on that axis, never cut flat at the top.
            const Pixels p = ReadClient(d.window);
            const POINT top = p.Topmost(curve, L, T, L + W, T + H);
            if (most == 0) {
                // An empty view: the curve lies on the bottom edge, if it shows at all.
                EXPECT_TRUE(top.x < 0 || top.y >= T + H - 3) << label;
            } else {
                ASSERT_GE(top.x, 0) << label;
                EXPECT_NEAR(top.y, T + H - static_cast<double>(most) * H / d.view.upper, 3) << label;
                EXPECT_GT(top.y, T + 1) << label;
            }
            // Nothing runs: the live rule stays off.
            EXPECT_EQ(gUpdate.liveUpdate, 0) << label;
        }
    }
}

TEST_F(FrameCommandsTest, CompareOverlaysTheChosenDisplaysInTheirItemColours)
{
    peer_.reset();
    peer_ = std::make_unique<ServerPeer>(
        "[KORV A]\r\nsweepmode=7c3080\r\n[CHN1]\r\nrange=4096\r\ncmline1=Low\r\n;@fill 0 peaks 10 1000:1000:30\r\n"
        "[CHN2]\r\ncmline1=High\r\n;@fill 1 peaks 10 3000:500:30\r\n");
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    std::vector<HWND> displays = run.Displays();
    ASSERT_EQ(displays.size(), 2u);
    // The display of spectrum 0 compares the other one.
    HWND low = RecordOfWindow(displays[0])->spectrum == 0 ? displays[0] : displays[1];
    HWND high = low == displays[0] ? displays[1] : displays[0];
    SendMessageA(gFrame.mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(low), 0);
    // The dialog answered from another thread: compare on, add all, OK.
    std::thread answer([] {
        HWND dialog = nullptr;
        for (int i = 0; i < 500 && !dialog; ++i, Sleep(10)) dialog = FindWindowA("#32770", "Compare");
        if (!dialog) return;
        SendMessageA(GetDlgItem(dialog, 337), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(dialog, 405), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    Command(CmdCompare);
    answer.join();
    DisplayRecord& D = *RecordOfWindow(low);
    EXPECT_EQ(D.compareOn, 1);
    const int highIndex = RecordOfWindow(high)->displayIndex;
    EXPECT_EQ((std::vector<int32_t>{D.compareList[0], D.compareList[1], D.compareList[2]}),
              (std::vector<int32_t>{D.displayIndex, highIndex, -1}));
    // Its own curve in the data colour, the compared one in item 14, at their peaks.
    const Pixels p = ReadClient(low);
    const int L = D.full.xPixStart, W = D.full.xPixels, T = D.full.yPixStart, H = D.full.yPixels;
    const uint32_t own = PixelOf(gColors.RGB[gColors.S[15]]);
    const uint32_t compared = PixelOf(gColors.RGB[gColors.S[14]]);
    ASSERT_NE(own, compared);
    const int lowPeak = L + 1000 * W / 4096, highPeak = L + 3000 * W / 4096;
    // Above the background rows only the peaks stand.
    const int above = T + H - 8;
    EXPECT_GT(p.Count(own, lowPeak - 3, T, lowPeak + 4, above), 0);
    EXPECT_GT(p.Count(compared, highPeak - 3, T, highPeak + 4, above), 0);
    EXPECT_EQ(p.Count(compared, lowPeak - 3, T, lowPeak + 4, above), 0);
    EXPECT_EQ(p.Count(own, highPeak - 3, T, highPeak + 4, above), 0);
    // Closing a display ends every overlay; the rest keeps working under its index.
    SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(high), 0);
    DisplayRecord& rest = *RecordOfWindow(low);
    EXPECT_EQ(rest.compareList[1], -1);
    EXPECT_EQ(peer_->Send("getval " + std::to_string(rest.displayIndex) + " 1000"), 1010);
}

TEST_F(FrameCommandsTest, FitRoisOpensTheLogInTheEditorAndSaveWritesTheOptionFiles)
{
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    // The editor is started through the modal seam with the log file's name quoted.
    std::strcpy(gOptions.logfile, "FIT LOG.TXT");
    ui_.requests.clear();
    Command(CmdFitRois);
    EXPECT_EQ(ui_.requests, std::vector<std::string>{"6||NOTEPAD.EXE \"FIT LOG.TXT\""});
    // From the server with a spectrum, and without a display nor a spectrum: nothing for none.
    ui_.requests.clear();
    EXPECT_EQ(peer_->Send("frame 144 100"), 0);
    EXPECT_EQ(ui_.requests.size(), 1u);
    for (HWND w : run.Displays()) SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0);
    ui_.requests.clear();
    Command(CmdFitRois);
    EXPECT_TRUE(ui_.requests.empty());
    // 102 writes the option file and the colour file.
    DeleteFileA("VORLIX.CFG");
    DeleteFileA("VORLIX.COL");
    Command(CmdSaveOptions);
    EXPECT_NE(GetFileAttributesA("VORLIX.CFG"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA("VORLIX.COL"), INVALID_FILE_ATTRIBUTES);
}

} // namespace

// The tiles read as the spectra do, first spectrum top left, however the displays came: at the
// start-up, by Open All after Close All or after one display was closed, and by Window > Tile.
TEST_F(FrameCommandsTest, TilesFollowTheSpectraWhicheverWayTheDisplaysWereOpened)
{
    peer_.reset();
    std::string scenario = "[KORV A]\r\nsweepmode=703080\r\n"; // inputs 1 to 4
    for (int s = 1; s <= 4; ++s) scenario += "[CHN" + std::to_string(s) + "]\r\nrange=1024\r\n";
    peer_ = std::make_unique<ServerPeer>(scenario.c_str());
    ASSERT_TRUE(peer_->ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    // The spectra of the displays from the top left tile on, column by column as the frame tiles.
    const auto tiled = [&] {
        std::vector<std::pair<std::pair<LONG, LONG>, int32_t>> at;
        for (HWND w : run.Displays()) {
            RECT r{};
            GetWindowRect(w, &r);
            at.push_back({{r.left, r.top}, RecordOfWindow(w)->spectrum});
        }
        std::sort(at.begin(), at.end());
        std::vector<int32_t> spectra;
        for (const auto& a : at) spectra.push_back(a.second);
        return spectra;
    };
    const std::vector<int32_t> inOrder = {0, 1, 2, 3};
    const struct {
        const char* way;
        std::function<void()> act;
    } ways[] = {
        {"start-up", [] {}},
        {"Close All, Open All", [&] { Command(CmdCloseAll); Command(121); }},
        {"the first closed, Open All", [&] {
             for (HWND d : run.Displays())
                 if (RecordOfWindow(d)->spectrum == 0)
                     SendMessageA(gFrame.mdiClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(d), 0);
             Command(121);
         }},
        {"Close All, Open All, Window > Tile", [&] { Command(CmdCloseAll); Command(121); Command(CmdTile); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        w.act();
        PumpUntil([&] { return run.Displays().size() == 4u; }, 5000);
        EXPECT_EQ(tiled(), inOrder);
    }
}
