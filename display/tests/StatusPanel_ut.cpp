// The status panel against the server peer: created with the connection by its template, filled
// by the update timer, its ID buttons, and the panel-mode commands; then VORLIX.EXE for every
// other device family against the peer playing that family's server, its panel read back from
// the test's process.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DeviceFamily.h"
#include "DisplayRecord.h"
#include "DisplayState.h"
#include "DisplayTestSupport.h"
#include "Frame.h"
#include "InProcessServer.h"
#include "Options.h"
#include "Program.h"
#include "RovudTestSupport.h"
#include "ServerData.h"
#include "ServerPeer.h"
#include "StatusPanel.h"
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
    EXPECT_TRUE(Shown(379));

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

// What the panel shows of spectrum s's record (with two modules, spectrum s is in input line s):
// its line's total, ROI sum and ROI rate, and for a module's first spectrum its block's sweeps
// and starts; as field id and text, against what it should show.
std::string PanelAgainst(int lines, const std::function<double(int s)>& total)
{
    std::string why;
    auto check = [&](int id, double v) {
        if (Field(id) != Thousands(v)) why += " " + std::to_string(id) + ": \"" + Field(id) + "\" for " + Thousands(v) + ";";
    };
    for (int s = 0; s < lines; ++s) {
        check(kInputLineIds[s].total, total(s));
        check(kInputLineIds[s].roiSum, total(s) / 2);
        check(kInputLineIds[s].roiRate, total(s) / 10);
        if (s < 2) {
            check(kPanelBlockIds[s].sweeps, total(s) * 3);
            check(kPanelBlockIds[s].starts, total(s) * 4);
        }
    }
    return why;
}

// A new layout (the server's 160, 139 and 162) after a measurement: the sections are new and
// empty, and the server publishes the sums of its new sections only a moment after a client
// asked for its status. Every input line of both modules and both module blocks come to the
// new records, while nothing runs, and no number of the old sections stays.
TEST(StatusPanelTest, AfterANewLayoutEveryLineOfBothModulesShowsTheServersNewRecords)
{
    WorkFolder folder{kCfg, "[KORV]\r\nadcnum=8\r\nsystems=2\r\nreplver=0\r\ndevices=2\r\n"};
    ModalRecorder ui;
    ServerPeer::WriteFile("peerB.set", "[KORV B]\r\nsweepmode=7f3080\r\n");
    ServerPeer peer("[KORV A]\r\nsysdef=0\r\nsweepmode=7c3080\r\n[CHNA1]\r\nrange=4096\r\n;@fill 0 flat 5\r\n");
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    ASSERT_NE(gFrame.statusPanel, nullptr);
    const int lines = std::min(gServer.compact.baseSpectra, kInputLines);
    ASSERT_EQ(lines, 16);

    // The sums of a measurement, every input its own.
    auto measured = [](int s) { return 12091.0 + 1000 * s; };
    auto record = [](const char* verb, int s, double total) {
        return std::string(verb) + " " + std::to_string(s) + " 0 totalsum=" + std::to_string(total) +
               " roisum=" + std::to_string(total / 2) + " roirate=" + std::to_string(total / 10) +
               " sweeps=" + std::to_string(total * 3) + " starts=" + std::to_string(total * 4);
    };
    for (int s = 0; s < lines; ++s) ASSERT_EQ(peer.Send(record("status", s, measured(s))), 0);
    peer.Send("notify 162");
    std::string why;
    ASSERT_TRUE(PumpUntil([&] { return (why = PanelAgainst(lines, measured)).empty(); }, 5000)) << why;
    // The status request of that notice answered before the new records are made.
    PumpFor(1000);

    // The new layout: range 1024 on both modules; the records of the new sections are published
    // when the display asks.
    for (int s = 0; s < lines; ++s) ASSERT_EQ(peer.Send(record("asked", s, 0)), 0);
    ServerPeer::WriteFile("rangeA.set", "[KORV A]\r\nsysdef=0\r\nsweepmode=7c3080\r\n[CHNA1]\r\nrange=1024\r\n");
    ServerPeer::WriteFile("rangeB.set", "[KORV B]\r\nsweepmode=7f3080\r\n[CHNB1]\r\nrange=1024\r\n");
    ASSERT_EQ(peer.Send("load rangeA.set"), 0);
    ASSERT_TRUE(PumpUntil([] { return gServer.connected && DisplayAt(gDisplays.baseCount) &&
                                      DisplayAt(gDisplays.baseCount)->full.xCount == 1024; }, 20000));
    ASSERT_NE(gFrame.statusPanel, nullptr);
    auto empty = [](int) { return 0.0; };
    EXPECT_TRUE(PumpUntil([&] { return (why = PanelAgainst(lines, empty)).empty(); }, 5000)) << why;
    // It stays so.
    PumpFor(500);
    EXPECT_EQ(PanelAgainst(lines, empty), "");
}

// The panel's width and the MDI client's left edge in the frame's client area (-1: no panel).
struct PanelPlace {
    int width;
    int clientLeft;
};
PanelPlace PlaceNow()
{
    RECT panel{}, client{};
    GetWindowRect(gFrame.mdiClient, &client);
    POINT origin{client.left, client.top};
    ScreenToClient(gFrame.frame, &origin);
    if (!gFrame.statusPanel) return {-1, origin.x};
    GetWindowRect(gFrame.statusPanel, &panel);
    return {panel.right - panel.left, origin.x};
}

// Options > Open of an option file whose "/statusbox=" differs from the mode in force: the panel
// of the file's size is made (or removed), visible, its menu item checked, and the displays lie
// beside it, as the menu's Status Window commands lay them out.
TEST(StatusPanelTest, AnOptionFileOpenedBringsItsStatusWindowOrRemovesIt)
{
    WorkFolder folder{kCfg, "[KORV]\r\nadcnum=8\r\nsystems=4\r\nreplver=0\r\n"};
    ModalRecorder ui;
    ServerPeer peer("[KORV A]\r\nsweepmode=7e3080\r\n[CHN1]\r\nrange=4096\r\n;@fill 0 peaks 10 2000:1000:30\r\n");
    ASSERT_TRUE(peer.ready);
    FrameRun run;
    ASSERT_TRUE(run.started);
    static constexpr UINT kModeItems[3] = {kCmdStatusNone, kCmdStatusSmall, kCmdStatusLarge};
    HMENU menu = GetMenu(gFrame.frame);
    auto settled = [](int mode, const PanelPlace& want) {
        return [mode, want] {
            const PanelPlace now = PlaceNow();
            return gOptions.statusbox == mode && now.width == want.width && now.clientLeft == want.clientLeft;
        };
    };
    // How the menu's commands lay out each mode.
    PanelPlace byMenu[3];
    for (int mode : {2, 1, 0}) {
        SendMessageA(gFrame.frame, WM_COMMAND, kModeItems[mode], 0);
        PumpFor(300);
        byMenu[mode] = PlaceNow();
    }
    ASSERT_EQ(byMenu[0].width, -1);
    ASSERT_EQ(byMenu[0].clientLeft, 0);
    ASSERT_GT(byMenu[2].width, byMenu[1].width);
    for (int mode : {1, 2}) ASSERT_EQ(byMenu[mode].clientLeft, byMenu[mode].width) << mode;

    struct Case {
        int from, to;
    };
    for (const Case c : {Case{0, 1}, Case{0, 2}, Case{1, 2}, Case{2, 1}, Case{2, 0}, Case{1, 0}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        SendMessageA(gFrame.frame, WM_COMMAND, kModeItems[c.from], 0);
        ASSERT_TRUE(PumpUntil(settled(c.from, byMenu[c.from]), 3000));
        const std::string name = "mode" + std::to_string(c.to) + ".CFG";
        folder.Write(name.c_str(), "/statusbox=" + std::to_string(c.to) + "\n");
        ui.fileAnswer = folder.path() + "\\" + name;
        SendMessageA(gFrame.frame, WM_COMMAND, 101, 0);
        EXPECT_TRUE(PumpUntil(settled(c.to, byMenu[c.to]), 3000))
            << "panel width " << PlaceNow().width << " displays at " << PlaceNow().clientLeft;
        EXPECT_EQ(gFrame.statusPanel != nullptr, c.to != 0);
        EXPECT_TRUE(!gFrame.statusPanel || IsWindowVisible(gFrame.statusPanel));
        for (int mode = 0; mode < 3; ++mode)
            EXPECT_EQ((GetMenuState(menu, kModeItems[mode], MF_BYCOMMAND) & MF_CHECKED) != 0, mode == c.to) << mode;
    }
}

// The family tests read the panel after the server's notices; the update timer runs, slower,
// only for the live state.
constexpr char kFamilyCfg[] = "/updaterate=1000\n/statusbox=1\n/statusbar=1\n/confirmstart=0\n";

// VORLIX.EXE for a device family against the peer playing that family's server; the panel's
// controls are read from this process (texts through WM_GETTEXT, which crosses processes).
class FamilyPanel {
public:
    FamilyPanel(const char* device, const std::string& korvIni, const std::string& scenario)
        : folder_(kFamilyCfg, korvIni), peer_(scenario, device), device_(device)
    {
        log_ = folder_.path() + "\\ui.log";
        SetEnvironmentVariableA("KORV_UI_AUTO", "1");
        SetEnvironmentVariableA("KORV_UI_LOG", log_.c_str());
        if (!peer_.ready) return;
        char frameClass[32];
        FrameClassName(MatchDeviceFamily(device), device, frameClass, sizeof frameClass);
        if (!program_.Start(rovud_test::ProgramFolder() + "\\VORLIX.exe", std::string("/device=") + device)) return;
        PumpUntil([&] { return (frame_ = FindWindowA(frameClass, nullptr)) != nullptr; }, 30000);
        PumpUntil([&] { return Panel() != nullptr; }, 20000);
    }
    ~FamilyPanel()
    {
        if (frame_ && IsWindow(frame_)) PostMessageA(frame_, WM_CLOSE, 0, 0);
        program_.WaitPumping(20000);
        SetEnvironmentVariableA("KORV_UI_AUTO", nullptr);
        SetEnvironmentVariableA("KORV_UI_LOG", nullptr);
    }
    FamilyPanel(const FamilyPanel&) = delete;
    FamilyPanel& operator=(const FamilyPanel&) = delete;

    // The panel as it stands now (the frame makes it anew on a new connection).
    HWND Panel() const { return frame_ ? FindWindowExA(frame_, nullptr, "#32770", nullptr) : nullptr; }
    // A control's text; "<none>" when the panel has no such control. The program may be busy
    // drawing for a while when the machine is loaded: the read waits for it.
    std::string Text(int id) const
    {
        wchar_t text[128] = {};
        DWORD_PTR n = 0;
        HWND control = GetDlgItem(Panel(), id);
        if (!control ||
            !SendMessageTimeoutW(control, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 20000, &n))
            return "<none>";
        char out[256] = {};
        WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
        return out;
    }
    // Waits until the control shows `text`; the last text it showed.
    std::string Await(int id, const std::string& text) const
    {
        PumpUntil([&] { return Text(id) == text; }, 15000);
        return Text(id);
    }
    LRESULT Ask(int id, UINT msg) const { return SendMessageA(GetDlgItem(Panel(), id), msg, 0, 0); }
    bool Checked(int id) const { return Ask(id, BM_GETCHECK) == BST_CHECKED; }
    int Gauge(int id) const { return static_cast<int>(Ask(id, PBM_GETPOS)); }
    bool Shown(int id) const { return IsWindowVisible(GetDlgItem(Panel(), id)) != FALSE; }
    // The server's notice that its records changed, as its family's server sends it.
    void Changed(const std::string& directive)
    {
        EXPECT_EQ(peer_.Send(directive), 0) << directive;
        EXPECT_EQ(peer_.Send("notify 162"), 0);
    }
    // An entry chosen in a combo box, as the user chooses it.
    void Choose(int combo, int entry) const
    {
        HWND panel = Panel();
        SendMessageA(GetDlgItem(panel, combo), CB_SETCURSEL, entry, 0);
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(panel, combo)));
    }
    std::vector<std::string> Commands() const { return peer_.Commands(); }
    std::vector<std::string> UiLog() const
    {
        std::ifstream f(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        return lines;
    }

private:
    WorkFolder folder_;
    ServerPeer peer_;
    std::string device_;
    std::string log_;
    rovud_test::ChildProcess program_;
    HWND frame_ = nullptr;
};

// One module with inputs 1 to 4: the server's layout has eight base spectra, the families below
// count four.
constexpr char kFourInputs[] = "[KORV A]\r\nsweepmode=703080\r\n[CHN1]\r\nrange=1024\r\n;@fill 0 flat 5\r\n;@def nbase 4\r\n";

TEST(FamilyPanelTest, Lum3ShowsTheSystemRecordAndTheLastSpectrum)
{
    FamilyPanel p("LUM3", "[KORV]\r\n",
                  std::string(kFourInputs) +
                      ";@status 0 1 realtime=12.5 fifofull=0.25 totalsum=4000 roisum=2000 roirate=3.5 sweeps=100\r\n"
                      ";@status 4 0 realtime=12.5 fifofull=2 totalsum=1234567 roisum=1000 roirate=7.126 sweeps=3\r\n");
    ASSERT_NE(p.Panel(), nullptr);
    EXPECT_EQ(p.Await(kSystemIds.state, "ON  "), "ON  ");
    EXPECT_EQ(p.Text(kSystemIds.realtime), "12.500");
    EXPECT_EQ(p.Text(kSystemIds.time), "0.250");
    EXPECT_EQ(p.Text(kSystemIds.total), "4,000");
    EXPECT_EQ(p.Text(kSystemIds.rate), "3.50");
    EXPECT_EQ(p.Text(kSystemIds.sweeps), "100.00");
    // Spectrum 3, the last of four, in line 3.
    const SpectrumLineIds& last = kSpectrumLineIds[3];
    EXPECT_EQ(p.Text(last.total), "1,234,567");
    EXPECT_EQ(p.Text(last.rate), "7.13");
    EXPECT_EQ(p.Text(last.sweeps), "3");
    // Four spectra: the four-line panel, without a fifth line.
    EXPECT_EQ(p.Text(kSpectrumLineIds[4].total), "<none>");
    // Halted, and the total of spectrum 0 grown.
    p.Changed("status 1 0 totalsum=77777");
    EXPECT_EQ(p.Await(kSpectrumLineIds[0].total, "77,777"), "77,777");
    p.Changed("status 0 0 realtime=13");
    EXPECT_EQ(p.Await(kSystemIds.state, "OFF "), "OFF ");
    EXPECT_EQ(p.Text(kSystemIds.realtime), "13.000");
    EXPECT_TRUE(p.UiLog().empty());
}

TEST(FamilyPanelTest, RivosShowsEachSpectrumsStateFromTheSystemRecord)
{
    FamilyPanel p("RIVOS", "[KORV]\r\n",
                  std::string(kFourInputs) + ";@status 0 5 fifofull=1.5\r\n;@status 2 0 sweeps=2500 starts=77.5\r\n");
    ASSERT_NE(p.Panel(), nullptr);
    EXPECT_EQ(p.Await(kSpectrumLineIds[0].state, "ON  "), "ON  ");
    EXPECT_EQ(p.Text(kSpectrumLineIds[1].state), "OFF ");
    EXPECT_EQ(p.Text(kSpectrumLineIds[2].state), "ON  ");
    EXPECT_EQ(p.Text(kSpectrumLineIds[3].state), "OFF ");
    EXPECT_EQ(p.Text(kSpectrumLineIds[1].starts), "77.500");
    EXPECT_EQ(p.Text(kSpectrumLineIds[1].sweeps), "2,500");
    EXPECT_EQ(p.Text(kSystemIds.time), "1.500");
    // The system record's own fields are LUM3's.
    EXPECT_EQ(p.Text(kSystemIds.state), "<none>");
    p.Changed("status 0 0");
    EXPECT_EQ(p.Await(kSpectrumLineIds[0].state, "OFF "), "OFF ");
    EXPECT_EQ(p.Text(kSpectrumLineIds[2].state), "OFF ");
}

// Two modules with six inputs each: PELN counts a module per six inputs.
constexpr char kSixInputsB[] = "[KORV B]\r\nsweepmode=403080\r\n";
constexpr char kSixInputsA[] = "[KORV A]\r\nsysdef=0\r\nsweepmode=403080\r\n[CHNA1]\r\nrange=1024\r\n;@fill 0 flat 5\r\n";

TEST(FamilyPanelTest, PelnShowsBothModuleBlocksAndTwelveInputs)
{
    ServerPeer::WriteFile("peerB.set", kSixInputsB);
    FamilyPanel p("PELN", "[KORV]\r\ndevices=2\r\n",
                  std::string(kSixInputsA) +
                      ";@def nbase 12\r\n;@tav 0 memmode 0x33\r\n;@tav 1 memmode 1\r\n"
                      ";@value 0 17 68451041.28\r\n;@value 0 15 32\r\n"
                      ";@status 0 1 realtime=3.5 sweeps=42000 starts=7 totalsum=100\r\n"
                      ";@status 1 0 realtime=4.25 sweeps=43\r\n;@status 11 0 totalsum=5555 roisum=55 roirate=5\r\n");
    ASSERT_NE(p.Panel(), nullptr);
    const PanelBlockIds& a = kPanelBlockIds[0];
    const PanelBlockIds& b = kPanelBlockIds[1];
    EXPECT_EQ(p.Await(a.state, "      ON"), "      ON");
    EXPECT_FALSE(p.Shown(a.idButton));
    EXPECT_EQ(p.Text(a.time), "3.500");
    EXPECT_EQ(p.Text(a.sweeps), "42,000");
    EXPECT_EQ(p.Text(a.fifoCaption), "2GB FIFO:");
    EXPECT_EQ(p.Text(a.tempCaption), "Tfpga:");
    EXPECT_EQ(p.Text(a.dataLength), "8");
    EXPECT_EQ(p.Gauge(a.gauge), 25);
    EXPECT_TRUE(p.Checked(a.dataLost));
    EXPECT_EQ(p.Text(b.time), "4.250");
    EXPECT_EQ(p.Text(b.fifoCaption), "1GB FIFO:");
    EXPECT_EQ(p.Text(kInputLineIds[11].total), "5,555");
    EXPECT_EQ(p.Text(kInputLineIds[11].button), "B6");
    // The LUM4 fields of the shared template are hidden.
    EXPECT_FALSE(p.Shown(kLum4FlagIds[0][0]));
    // Halted: read out, then off with the ID button of a module among two.
    p.Changed("status 0 3");
    EXPECT_EQ(p.Await(a.state, "READ OUT"), "READ OUT");
    p.Changed("status 0 0");
    EXPECT_EQ(p.Await(a.state, "     OFF"), "     OFF");
    EXPECT_TRUE(p.Shown(a.idButton));
}

TEST(FamilyPanelTest, RizevShowsThreeModulesFromItsDefinition)
{
    ServerPeer::WriteFile("peerB.set", kSixInputsB);
    ServerPeer::WriteFile("peerC.set", "[KORV C]\r\nsweepmode=403080\r\n");
    FamilyPanel p("RIZEV", "[KORV]\r\ndevices=3\r\n",
                  std::string(kSixInputsA) +
                      ";@def nbase 18\r\n;@tav 2 memmode 0x0d\r\n;@tav 2 extclk 1\r\n;@tav 2 unitnumber 31\r\n"
                      ";@status 0 1\r\n;@status 2 0 realtime=9.125 starts=12345\r\n;@status 17 0 totalsum=1717\r\n");
    ASSERT_NE(p.Panel(), nullptr);
    const PanelBlockIds& c = kPanelBlockIds[2];
    EXPECT_EQ(p.Await(c.time, "9.125"), "9.125");
    EXPECT_EQ(p.Text(c.starts), "12,345");
    EXPECT_EQ(p.Text(c.usb), "USB3");
    EXPECT_EQ(p.Text(c.clock), "Ext. Clk");
    EXPECT_EQ(p.Text(c.caption), "#31");
    EXPECT_EQ(p.Text(kInputLineIds[17].total), "1,717");
    EXPECT_EQ(p.Text(kInputLineIds[17].button), "C6");
    p.Changed("status 2 0 realtime=10");
    EXPECT_EQ(p.Await(c.time, "10.000"), "10.000");
}

// LUM4 with two modules of one input and one further spectrum each: select mode.
TEST(FamilyPanelTest, Lum4ShowsTheChosenModuleWithItsFurtherSpectrumAndFlags)
{
    ServerPeer::WriteFile("peerB.set", "[KORV B]\r\nsweepmode=7c3080\r\n");
    FamilyPanel p("LUM4", "[KORV]\r\ndevices=2\r\n",
                  "[KORV A]\r\nsysdef=0\r\nsweepmode=7c3080\r\n[CHNA1]\r\nrange=1024\r\n;@fill 0 flat 5\r\n"
                  ";@def nbase 4\r\n;@cdef baseslots 2\r\n;@cdef word0 1\r\n;@cdef further0 1\r\n;@cdef further1 1\r\n"
                  ";@tav 0 memmode 1\r\n;@tav 1 memmode 1\r\n;@tav 1 unitnumber 77\r\n"
                  ";@status 0 1 sweeps=1000 totalsum=10\r\n;@status 1 0 sweeps=2000 totalsum=20\r\n"
                  ";@mstatus 0 1 5.5\r\n;@mstatus 1 0 8.25 1.5 2500 3 4 5000\r\n"
                  ";@status 3 0 realtime=2.5 totalsum=333 sweeps=1 starts=4444\r\n;@value 3 15 15\r\n");
    ASSERT_NE(p.Panel(), nullptr);
    const PanelBlockIds& block = kPanelBlockIds[0];
    EXPECT_EQ(p.Await(block.state, "      ON"), "      ON");
    EXPECT_EQ(p.Text(block.time), "5.500");
    EXPECT_EQ(p.Text(kInputLineIds[0].total), "10");
    EXPECT_EQ(p.Text(kInputLineIds[0].button), "A1");
    EXPECT_FALSE(p.Checked(kLum4FlagIds[0][0]));
    // Module B: its block, its input and its further spectrum with the flags it carries.
    p.Choose(kModuleCombo, 1);
    EXPECT_EQ(p.Await(block.state, "     OFF"), "     OFF");
    EXPECT_EQ(p.Text(block.time), "8.250");
    EXPECT_EQ(p.Text(block.caption), "#77");
    EXPECT_EQ(p.Text(block.lum4Values[1]), "2,500");
    EXPECT_EQ(p.Text(block.lum4Values[4]), "5,000");
    EXPECT_EQ(p.Text(block.sweeps), "2,000");
    EXPECT_EQ(p.Text(kInputLineIds[0].total), "20");
    EXPECT_EQ(p.Text(kInputLineIds[0].button), "B1");
    EXPECT_EQ(p.Text(kSpectrumLineIds[0].button), "b_1");
    EXPECT_EQ(p.Text(kSpectrumLineIds[0].total), "333");
    EXPECT_EQ(p.Text(kSpectrumLineIds[0].starts), "4,444");
    EXPECT_TRUE(p.Checked(kLum4FlagIds[0][0]));
    EXPECT_TRUE(p.Checked(kLum4FlagIds[0][1]));
    EXPECT_TRUE(p.Shown(block.idButton));
    p.Changed("status 1 2");
    EXPECT_EQ(p.Await(block.state, "READ OUT"), "READ OUT");
}

// NUBIS with a scaler module A and analyzer modules B and C: the two views of select mode.
TEST(FamilyPanelTest, NubisShowsTheScalerAndTheChosenAnalyzerModule)
{
    ServerPeer::WriteFile("peerB.set", "[KORV B]\r\nsweepmode=783080\r\n");
    ServerPeer::WriteFile("peerC.set", "[KORV C]\r\nsweepmode=783080\r\n");
    FamilyPanel p("NUBIS", "[KORV]\r\ndevices=3\r\n",
                  "[KORV A]\r\nsysdef=0\r\nsweepmode=783080\r\n[CHNA1]\r\nrange=1024\r\n;@fill 0 flat 5\r\n"
                  ";@def nbase 9\r\n;@cdef baseslots 6\r\n;@cdef further1 1\r\n;@cdef further2 2\r\n"
                  ";@tav 0 sweepmode 0x10000\r\n;@tav 0 memmode 0x81\r\n;@tav 1 memmode 0x81\r\n;@tav 2 memmode 0x85\r\n"
                  ";@tav 2 unitnumber 4711\r\n"
                  ";@status 0 1 totalsum=10\r\n;@status 3 0 totalsum=30\r\n;@mstatus 0 1 1 0 0 0 0 4321\r\n"
                  ";@mstatus 2 4 7.5 0 0 0 0 0.5\r\n;@value 2 17 5066719.232\r\n"
                  ";@status 6 0 totalsum=666\r\n;@status 8 0 totalsum=888 sweeps=3.25 starts=99 spare=123456\r\n");
    ASSERT_NE(p.Panel(), nullptr);
    const PanelBlockIds& first = kPanelBlockIds[0];
    const PanelBlockIds& second = kPanelBlockIds[1];
    EXPECT_EQ(p.Await(first.state, "      ON"), "      ON");
    EXPECT_EQ(p.Text(first.sweeps), "4,321");
    EXPECT_EQ(p.Text(first.ext), "4321.000");
    EXPECT_EQ(p.Text(kInputLineIds[0].total), "10");
    EXPECT_EQ(p.Text(kInputLineIds[1].total), "30");
    EXPECT_EQ(p.Text(kInputLineIds[1].button), "A2");
    // The second view starts with analyzer module B, halted.
    EXPECT_EQ(p.Text(second.state), "     OFF");
    EXPECT_TRUE(p.Shown(second.idButton));
    EXPECT_EQ(p.Text(kSpectrumLineIds[0].total), "666");
    // Module C chosen: its unit, state, extended value and gauge, and its further spectra.
    p.Choose(kModuleCombo2, 1);
    EXPECT_EQ(p.Await(second.caption, "#4711"), "#4711");
    EXPECT_EQ(p.Await(second.state, "READ OUT"), "READ OUT");
    EXPECT_EQ(p.Text(second.time), "7.500");
    EXPECT_EQ(p.Text(second.ext), "0.500");
    EXPECT_EQ(p.Text(second.fifoCaption), "  8 MB FIFO:");
    EXPECT_EQ(p.Gauge(second.gauge), 60);
    EXPECT_EQ(p.Text(kSpectrumLineIds[0].button), "c_1");
    EXPECT_EQ(p.Text(kSpectrumLineIds[1].total), "888");
    EXPECT_EQ(p.Text(kSpectrumLineIds[1].sweeps), "3.250");
    EXPECT_EQ(p.Text(kSpectrumLineIds[1].further), "123,456");
    EXPECT_EQ(p.Text(first.ext), "4321.000");
    // The second view's ID button identifies the module shown there.
    const size_t before = p.Commands().size();
    SendMessageA(GetDlgItem(p.Panel(), second.idButton), BM_CLICK, 0, 0);
    PumpUntil([&] { return p.Commands().size() > before; }, 10000);
    ASSERT_GT(p.Commands().size(), before);
    EXPECT_EQ(p.Commands()[before], "command 282 0");
}

// The templates hold every line their rules fill: the last input line, spectrum line and block.
TEST(FamilyPanelTest, TemplatesHoldTheirLastLines)
{
    struct Case {
        const char* name;
        int lastId;
    };
    const Case cases[] = {
        {"TAVTAT16", kInputLineIds[15].total},      {"TAVTAT24L", kInputLineIds[23].roiRate},
        {"TAVTAT18", kInputLineIds[17].total},      {"TAVTAT12", kInputLineIds[11].button},
        {"STATUS16DLG", kSpectrumLineIds[15].sweeps}, {"RVSTAT16DLGL", kSpectrumLineIds[15].starts},
        {"TAVTATA16", kSpectrumLineIds[15].starts},  {"TAVTATZOB16X", kPanelBlockIds[3].ext},
        {"TAVTATZMMLX", kModuleCombo2},              {"TAVTAT6A8", kLum4FlagIds[0][1]},
        {"TAVTATTAV6", kPanelBlockIds[3].nubisValues[2]}, {"TAVTATM", kInputLineIds[7].roiRate},
    };
    HINSTANCE instance = GetModuleHandleA(nullptr);
    InitCommonControls();
    HWND host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(host, nullptr);
    const DLGPROC none = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
    for (const Case& c : cases) {
        HWND panel = CreateDialogParamA(instance, c.name, host, none, 0);
        ASSERT_NE(panel, nullptr) << c.name;
        EXPECT_NE(GetDlgItem(panel, c.lastId), nullptr) << c.name << " " << c.lastId;
        DestroyWindow(panel);
    }
    DestroyWindow(host);
}

// LUM4 without select mode, one to three modules, with and without further spectra: the
// template its rule chooses shows every module's block (time and module values), every input
// line with its label, every further spectrum's line with its label, and each module's input
// flags. The panel is made from the program's templates in this process, on the records as the
// connection leaves them.
TEST(FamilyPanelTest, Lum4WithoutSelectModeShowsEveryModuleAndLine)
{
    struct Case {
        int modules;
        int inputs;         // active input spectra per module; 0: one slot per module, none active
        int further[2];     // further spectra of modules A and B
        const char* name;   // the template
    };
    const Case cases[] = {
        {1, 1, {0, 0}, "TAVTAT1"},    {1, 3, {0, 0}, "TAVTAT3"},     {1, 4, {0, 0}, "TAVTAT4"},
        {1, 5, {0, 0}, "TAVTAT5"},    {1, 6, {0, 0}, "TAVTAT6"},     {2, 6, {0, 0}, "TAVTAT12"},
        {2, 2, {0, 0}, "TAVTAT12"},   {3, 6, {0, 0}, "TAVTAT18"},    {1, 6, {2, 0}, "TAVTAT6A2"},
        {1, 6, {4, 0}, "TAVTAT6A4"},  {1, 6, {8, 0}, "TAVTAT6A8"},   {1, 0, {2, 0}, "TAVTATA2"},
        {1, 0, {4, 0}, "TAVTATA4"},   {1, 0, {8, 0}, "TAVTATA8"},    {2, 0, {4, 4}, "TAVTATA2X4"},
        {2, 0, {8, 8}, "TAVTATA16"},
    };
    InitCommonControls();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HWND host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(host, nullptr);
    std::vector<std::vector<double>> values(kMaxSpectra);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" with ") + std::to_string(c.modules) + " modules");
        ResetDisplayState();
        ResetFrameState();
        ParseOptionLine("/device=LUM4");
        gOptions.statusbox = 1;
        gFrame.instance = instance;
        gFrame.frame = host;
        const int M = c.modules, slots = std::max(c.inputs, 1) * M, inputs = c.inputs * M;
        const int further = c.further[0] + c.further[1];
        gServer.cdef.def.nmodules = M;
        gServer.cdef.def.nbaseslots = slots;
        gServer.cdef.def.nactivebase = inputs;
        gServer.cdef.def.reserved0 = further;
        gServer.def.nbase = slots;
        gServer.compact.baseSpectra = slots + further;
        for (int m = 0; m < M; ++m) {
            gServer.cdef.furtherspectra[m] = m < 2 ? c.further[m] : 0;
            gServer.cdef.inputcount[m] = c.inputs;
            gServer.tav[m].memmode = PanelBits::Present;
            gServer.mstatus[m].time = m + 0.5;
            gServer.mstatus[m].values[1] = 1000.0 * (m + 1);
        }
        for (int s = 0; s < slots + further; ++s) {
            const uint32_t active = s < inputs || s >= slots ? 1 : 0;
            gServer.def.activewords[s] = gServer.settings[s].active = active;
            gServer.status[s].totalsum = 10000 + s;
            gServer.status[s].sweeps = 1;
            gServer.status[s].starts = 5000 + s;
            values[s].assign(448, 0.0);
            gServer.views[s].valueview = values[s].data();
            gServer.bytes[s].values = values[s].size() * sizeof(double);
        }
        // The input flags that the modules' first further spectra carry: A set (module A), B set
        // (module B), each with its valid bit.
        if (c.further[0]) values[slots][15] = 0b0101;
        if (c.further[1]) values[slots + c.further[0]][15] = 0b1010;

        const PanelTemplate chosen = ChooseStatusPanel(CurrentPanelFacts());
        EXPECT_EQ(chosen.name, c.name);
        EXPECT_FALSE(chosen.selectMode);
        CreateStatusPanel();
        ASSERT_NE(gFrame.statusPanel, nullptr);
        RefreshStatusPanel();
        for (int m = 0; m < M; ++m) {
            EXPECT_EQ(Field(kPanelBlockIds[m].time), Formatted("%.3lf", m + 0.5)) << "module " << m;
            EXPECT_EQ(Field(kPanelBlockIds[m].lum4Values[1]), Thousands(1000.0 * (m + 1))) << "module " << m;
        }
        for (int s = 0; s < inputs; ++s) {
            const InputLineIds& line = kInputLineIds[s];
            EXPECT_EQ(Field(line.button), std::string(1, static_cast<char>('A' + s % M)) + std::to_string(s / M + 1));
            EXPECT_EQ(Field(line.total), Thousands(10000 + s)) << "input " << s;
        }
        for (int s = slots; s < slots + further; ++s) {
            const SpectrumLineIds& line = kSpectrumLineIds[s - slots];
            const int m = s - slots < c.further[0] ? 0 : 1;
            const int k = m == 0 ? s - slots : s - slots - c.further[0];
            EXPECT_EQ(Field(line.button), FurtherLabel(m, k));
            EXPECT_EQ(Field(line.total), Thousands(10000 + s)) << "further " << s;
            EXPECT_EQ(Field(line.starts), Thousands(5000 + s)) << "further " << s;
        }
        const auto checked = [](int id) { return IsDlgButtonChecked(gFrame.statusPanel, id) == BST_CHECKED; };
        if (c.further[0]) {
            EXPECT_TRUE(checked(kLum4FlagIds[0][0]));
            EXPECT_FALSE(checked(kLum4FlagIds[0][1]));
        }
        if (c.further[1]) {
            EXPECT_FALSE(checked(kLum4FlagIds[1][0]));
            EXPECT_TRUE(checked(kLum4FlagIds[1][1]));
        }
        DestroyStatusPanel();
    }
    ResetFrameState();
    ResetDisplayState();
    DestroyWindow(host);
}

// The widest texts that each number field of the panels shows: totals and ROI sums up to
// 9,999,999,999, rates up to 9,999,999, and everything else (times, starts, sweeps, the module
// values) up to 999999.999, in every format a family writes into that field; and the module
// states.
std::map<int, std::vector<std::string>> WidestNumberTexts()
{
    constexpr double kCount = 9999999999.0, kRate = 9999999.0, kTime = 999999.999;
    const std::string count = Thousands(kCount);
    const std::vector<std::string> time = {Formatted("%.3lf", kTime), Formatted("%.2lf", kTime), Thousands(kTime),
                                           Count(kTime, false)};
    std::map<int, std::vector<std::string>> widest;
    const auto add = [&](int id, const std::vector<std::string>& texts) {
        if (id) widest[id].insert(widest[id].end(), texts.begin(), texts.end());
    };
    for (const InputLineIds& ids : kInputLineIds) {
        add(ids.total, {count});
        add(ids.roiSum, {count});
        add(ids.roiRate, {Thousands(kRate)});
    }
    for (const PanelBlockIds& ids : kPanelBlockIds) {
        for (int id : {ids.time, ids.sweeps, ids.starts, ids.ext}) add(id, time);
        for (int id : ids.lum4Values) add(id, time);
        for (int id : ids.nubisValues) add(id, time);
        add(ids.temperature, {Formatted("%7.1lf", -99.9), Formatted("%7.1lf", 999.9)});
        add(ids.dataLength, {"8"});
        add(ids.state, {"      ON", "READ OUT", "     OFF", "Initializing", "Calibrating"});
    }
    for (const SpectrumLineIds& ids : kSpectrumLineIds) {
        add(ids.state, {"OFF "});
        for (int id : {ids.realtime, ids.fifofull, ids.starts, ids.sweeps, ids.further}) add(id, time);
        add(ids.total, {count});
        add(ids.roiSum, {count});
        add(ids.rate, {Formatted("%.2lf", kRate)});
    }
    add(kSystemIds.state, {"ON  ", "OFF "});
    add(kSystemIds.total, {count});
    add(kSystemIds.roiSum, {count});
    add(kSystemIds.rate, {Formatted("%.2lf", kRate)});
    for (int id : {kSystemIds.realtime, kSystemIds.time, kSystemIds.sweeps}) add(id, time);
    return widest;
}

// Every number field (the right-aligned fields) and the module state of every template hold the
// widest texts of their kind whole, measured in the panel's own font: a number wider than its
// field loses its left end.
TEST(FamilyPanelTest, NumberFieldsShowTheWidestNumbersWhole)
{
    const std::map<int, std::vector<std::string>> widest = WidestNumberTexts();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    InitCommonControls();
    HWND host = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(host, nullptr);
    const DLGPROC none = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
    int measured = 0;
    for (const char* name : kPanelTemplates) {
        HWND panel = CreateDialogParamA(instance, name, host, none, 0);
        ASSERT_NE(panel, nullptr) << name;
        for (HWND field = GetWindow(panel, GW_CHILD); field; field = GetWindow(field, GW_HWNDNEXT)) {
            char cls[16] = {};
            GetClassNameA(field, cls, sizeof cls);
            const int id = static_cast<int>(GetDlgCtrlID(field) & 0xFFFF);
            if (_stricmp(cls, "Static") != 0 || id == 0xFFFF) continue;
            const auto texts = widest.find(id);
            if (texts == widest.end()) {
                if ((GetWindowLongA(field, GWL_STYLE) & SS_TYPEMASK) == SS_RIGHT)
                    ADD_FAILURE() << name << ": number field " << id << " has no widest text";
                continue;
            }
            RECT client{};
            GetClientRect(field, &client);
            HDC dc = GetDC(field);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(field, WM_GETFONT, 0, 0)));
            for (const std::string& text : texts->second) {
                SIZE extent{};
                GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
                EXPECT_LE(extent.cx, client.right) << name << ": field " << id << " \"" << text << "\"";
                ++measured;
            }
            SelectObject(dc, old);
            ReleaseDC(field, dc);
        }
        DestroyWindow(panel);
    }
    DestroyWindow(host);
    EXPECT_GT(measured, 1000);
}

} // namespace
