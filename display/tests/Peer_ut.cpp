// The display program against the server peer, which lays out, maps and publishes the spectra
// with the server's own code in another process: the frame in the test's process (its pixels
// and menus can only be read there), and VORLIX.EXE as its own process.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ColorTable.h"
#include "DisplayRecord.h"
#include "DisplayState.h"
#include "DisplayTestSupport.h"
#include "Frame.h"
#include "InProcessServer.h"
#include "Messages.h"
#include "ServerData.h"
#include "ServerPeer.h"

namespace {

using namespace vorlix_test;

constexpr char kIni[] = "[KORV]\r\nadcnum=8\r\nsystems=1\r\nreplver=1\r\n";

// One module of model 4 with inputs 1 to 3 on (sweep mode input bits 4 to 7 off, no start
// spectrum): input 1 named with two peaks, input 2 a ramp under its default name, input 3
// empty.
constexpr char kScenario[] =
    "[KORV A]\r\n"
    "sweepmode=783080\r\n"
    "[CHN1]\r\n"
    "range=4096\r\n"
    "cmline1=Peaks\r\n"
    ";@fill 0 peaks 20 1000:500:20 3000:1500:20\r\n"
    ";@fill 1 ramp 0.25\r\n";

// Two modules in one system: module A with inputs 1 and 2, module B with none.
constexpr char kTwoModulesA[] =
    "[KORV A]\r\nsysdef=0\r\nsweepmode=7c3080\r\n[CHNA1]\r\nrange=4096\r\n;@fill 0 flat 5\r\n;@fill 2 flat 6\r\n";
constexpr char kTwoModulesB[] = "[KORV B]\r\nsweepmode=7f3080\r\n";
// The next layout: range 1024 for module A with input 1 alone, module B in system 2 with
// inputs 1 and 2.
constexpr char kSecondA[] =
    "[KORV A]\r\nsysdef=4\r\nsweepmode=7e3080\r\n[CHNA1]\r\nrange=1024\r\ncmline1=First\r\n;@fill 0 ramp 1\r\n";
constexpr char kSecondB[] =
    "[KORV B]\r\nsweepmode=7c3080\r\n[CHNB1]\r\ncmline1=Second\r\n;@fill 1 flat 9\r\n;@fill 3 flat 11\r\n";

std::vector<std::string> Titles(const std::vector<HWND>& windows)
{
    std::vector<std::string> titles;
    for (HWND w : windows) titles.push_back(WindowText(w));
    std::sort(titles.begin(), titles.end());
    return titles;
}

class PeerTest : public ::testing::Test {
protected:
    WorkFolder folder_{"", kIni};
    ModalRecorder ui_;
};

TEST_F(PeerTest, TheServersSpectraAreShownAsCurvesAndAnswerValueRequests)
{
    ServerPeer peer(kScenario);
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(ui_.requests.empty());
    EXPECT_EQ(WindowText(gFrame.frame), "VORLIX - KORV");
    EXPECT_EQ(GetMenuItemCount(GetMenu(gFrame.frame)), 6); // one system, with replay
    // The spectra that have counts sections: one window each, the name or the default title.
    const std::vector<HWND> displays = run.Displays();
    EXPECT_EQ(Titles(displays), (std::vector<std::string>{"A2 (4)", "A3 (3)", "Peaks (5)"}));
    // The connection took the settings back from the server after storing them; the status
    // refresh of the start-up then asked for the status.
    PumpUntil([&] { return peer.Commands().size() >= 2; }, 5000);
    EXPECT_EQ(peer.Commands(), (std::vector<std::string>{"command 139 0", "command 141 0"}));

    // The curve of spectrum 0 in the data colour, the high peak's top inside the plot.
    int index = -1;
    for (int i = gDisplays.baseCount; i < gDisplays.baseCount + gDisplays.windowCount; ++i)
        if (DisplayAt(i)->spectrum == 0) index = i;
    ASSERT_EQ(index, 5);
    const DisplayRecord* d = DisplayAt(index);
    PumpFor(50);
    const Pixels p = ReadClient(d->window);
    const uint32_t curve = PixelOf(gColors.RGB[gColors.S[15]]);
    const uint32_t background = PixelOf(gColors.RGB[gColors.S[0]]);
    const int L = d->full.xPixStart, T = d->full.yPixStart, W = d->full.xPixels, H = d->full.yPixels;
    ASSERT_GT(W, 100);
    const POINT top = p.Topmost(curve, L, T, L + W, T + H);
    const int topX = top.x, topY = top.y;
    ASSERT_GE(topX, 0);
    EXPECT_NEAR(topX - L, 3000.0 * W / 4096, 3);
    EXPECT_GT(topY, T);
    const int quiet = L + 2000 * W / 4096;
    EXPECT_EQ(p.Count(curve, quiet, T, quiet + 1, T + H - 3), 0);
    EXPECT_GT(p.Count(background, L, T, L + W, T + H), W * H / 2);

    // The value request as the server makes it, from the server's process.
    EXPECT_EQ(peer.Send("getval " + std::to_string(index) + " 3000"), 1520);
    EXPECT_EQ(peer.Send("getval " + std::to_string(index) + " -1"), 4096);
    EXPECT_EQ(peer.Send("getval " + std::to_string(index) + " 4096"), 0);
    EXPECT_EQ(peer.Send("getval 99 0"), 0);
    EXPECT_EQ(peer.Send("set 0 10 12345"), 0);
    EXPECT_EQ(peer.Send("getval " + std::to_string(index) + " 10"), 12345);
    EXPECT_EQ(peer.Send("no such directive"), -1);
}

TEST_F(PeerTest, ANewLayoutOfTheServerClosesEveryDisplayFirstAndBringsBackOnePerSpectrum)
{
    folder_.Write("KORV.INI", "[KORV]\r\nadcnum=8\r\nsystems=2\r\nreplver=0\r\ndevices=2\r\n");
    ServerPeer::WriteFile("peerB.set", kTwoModulesB);
    ServerPeer peer(kTwoModulesA);
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    EXPECT_EQ(Titles(run.Displays()), (std::vector<std::string>{"A1 (3)", "A2 (2)"}));
    HMENU menu = GetMenu(gFrame.frame);
    EXPECT_EQ(GetMenuItemCount(menu), 9); // the four-system menu
    EXPECT_FALSE(GetMenuState(menu, 4, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(menu, 5, MF_BYPOSITION) & MF_GRAYED);

    // The server loads settings that change the layout. Its 160 reaches the frame before the
    // first section goes; when the load returns every display is closed and every view
    // released: the server could make spectrum 0's section anew at its smaller size.
    ServerPeer::WriteFile("secondA.set", kSecondA);
    ServerPeer::WriteFile("secondB.set", kSecondB);
    ASSERT_EQ(peer.Send("load secondA.set"), 0);
    EXPECT_TRUE(run.Displays().empty());
    EXPECT_EQ(gServer.connected, 0);
    char name[64];
    std::snprintf(name, sizeof name, kCountsSectionFmt, 0);
    HANDLE h = OpenFileMappingA(FILE_MAP_READ, FALSE, name);
    ASSERT_NE(h, nullptr);
    void* view = MapViewOfFile(h, FILE_MAP_READ, 0, 0, 0);
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(view, &info, sizeof info);
    EXPECT_EQ(info.RegionSize, 4096u);
    UnmapViewOfFile(view);
    CloseHandle(h);

    // 139 and 162 follow: one window per spectrum of the new layout, and system 2's menu.
    PumpUntil([&] { return run.Displays().size() == 3; }, 20000);
    EXPECT_EQ(Titles(run.Displays()), (std::vector<std::string>{"B2 (3)", "First (5)", "Second (4)"}));
    PumpFor(100);
    EXPECT_FALSE(GetMenuState(menu, 5, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_EQ(DisplayAt(5)->spectrum, 0);
    EXPECT_EQ(DisplayAt(5)->full.xCount, 1024);
    EXPECT_EQ(peer.Send("getval 5 1000"), 1000);
    EXPECT_EQ(peer.Send("getval 3 4095"), 11);
}

// VORLIX.EXE as a user starts it, with the peer as its server.
TEST(PeerProgramTest, TheProgramShowsTheServersSpectraAndAnswersItsValueRequests)
{
    WorkFolder folder{"", kIni};
    const std::string log = folder.path() + "\\ui.log";
    SetEnvironmentVariableA("KORV_UI_AUTO", "1");
    SetEnvironmentVariableA("KORV_UI_LOG", log.c_str());
    {
        ServerPeer peer(kScenario);
        ASSERT_TRUE(peer.ready);
        rovud_test::ChildProcess program;
        ASSERT_TRUE(program.Start(rovud_test::ProgramFolder() + "\\VORLIX.exe", "/device=KORV"));
        HWND frame = nullptr;
        PumpUntil([&] { return (frame = FindWindowA("zekframe-KORV", nullptr)) != nullptr; }, 30000);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(WindowText(frame), "VORLIX - KORV");
        // Three base records, then the windows of spectra 2, 1 and 0.
        PumpUntil([&] { return peer.Send("getval 5 -1") == 4096; }, 20000);
        EXPECT_EQ(peer.Send("getval 5 1000"), 520);
        EXPECT_EQ(peer.Send("getval 4 400"), 100);
        EXPECT_EQ(peer.Send("getval 3 0"), 0);
        EXPECT_EQ(peer.Send("getval 6 0"), 0);
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_TRUE(program.WaitPumping(30000));
        EXPECT_EQ(program.ExitCode(), 0u);
    }
    SetEnvironmentVariableA("KORV_UI_AUTO", nullptr);
    SetEnvironmentVariableA("KORV_UI_LOG", nullptr);
    EXPECT_EQ(rovud_test::ReadWholeFile(log), "5||VORLIX.HLP\r\n");
}

} // namespace
