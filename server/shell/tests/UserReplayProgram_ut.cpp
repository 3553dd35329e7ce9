// The programs together as a user replays a list file: korv.exe starts VORLIX.EXE, a live run
// writes its list file, the file's name is typed into the server's Replay dialog, Start replays
// it, and a live run follows in the same session; with two modules, one module's list file
// replayed leaves the other module's displays as they were. What VORLIX shows is read from
// outside: the values it answers ("KORVGetval") and what it drew ("VORLIXDrawn", from its own
// plot bitmaps).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "DrawnReport.h"
#include "Messages.h"
#include "ServerTestKit.h"
#include "VorlixProbe.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 20000;
constexpr int kInputs = 8;
constexpr int kMapDisplay = kInputs; // the map spectrum follows the inputs
constexpr int kChannels = 4096;      // the built-in range of the input spectra
constexpr int kRunMs = 1500;

// Module A's settings file: a map spectrum of inputs 1 and 2 besides the inputs.
constexpr char kMapSettings[] = "[MAP0] map\r\nrange=4096\r\nactive=3\r\nparam=80018000\r\nxdim=64\r\n";

constexpr int kVorlixCascade = 1002;   // VORLIX's Window > Cascade
constexpr int kCheckReplayMode = 1342; // "&Replay Mode" of "REPLAYDLG"
constexpr int kEditFileName = 110;

using Counts = std::vector<std::vector<uint32_t>>;

Counts InputCounts(int modules = 1)
{
    Counts out;
    for (int s = 0; s < kInputs * modules; ++s) out.push_back(SpectrumCounts(s, kChannels));
    return out;
}

// The simulated peak of display d: that of its input (spectrum d is input d / modules of its
// module).
int PeakOf(int d, int modules) { return kPeaks[(d / modules) % 4]; }

// Whether display d's curve, as VORLIX drew it, shows the counts of its spectrum: its highest
// column lies at the peak's channel, and nothing is drawn above the bottom where the channels
// hold no counts (channel 0 of input 1 among them: its sweeps start at the start input, before
// the window, so it counts no start event there).
std::string DrawnAgainstCounts(const Vorlix& vorlix, int d, const std::vector<uint32_t>& counts, int modules = 1)
{
    const std::vector<int64_t> h = vorlix.DrawnColumns(d);
    const auto width = static_cast<int64_t>(h.size());
    if (width < 100 || counts.size() != kChannels) return "no plot";
    const auto top = std::max_element(h.begin(), h.end());
    if (*top <= 0) return "no curve drawn";
    const int64_t peakColumn = int64_t{PeakOf(d, modules)} * width / kChannels;
    if (std::abs((top - h.begin()) - peakColumn) > 2)
        return "highest column " + std::to_string(top - h.begin()) + ", the peak's " + std::to_string(peakColumn);
    for (int64_t x = 0; x < width; ++x) {
        // The channels about the column, one column to each side for the rounding.
        const int64_t first = std::max<int64_t>((x - 2) * kChannels / width, 0), end = std::min<int64_t>((x + 2) * kChannels / width, kChannels);
        const bool empty = std::all_of(counts.begin() + first, counts.begin() + end, [](uint32_t c) { return c == 0; });
        if (empty && h[x] != 0) return "column " + std::to_string(x) + " drawn without counts";
    }
    return "";
}

// Every input's display (of the displays of `counts`, with `modules` modules; only those of
// module `only` when it is not -1) answers the counts at its peak and draws them. Input 8 (the
// start input) counts nothing and is left out with more than one module.
bool VorlixShows(const Vorlix& vorlix, const Counts& counts, std::string* why, int modules = 1, int only = -1)
{
    for (int d = 0; d < static_cast<int>(counts.size()); ++d) {
        if (only >= 0 && d % modules != only) continue;
        if (modules > 1 && d / modules == kInputs - 1) continue;
        const int peak = PeakOf(d, modules);
        if (vorlix.Value(d, peak) != counts[d][peak]) {
            *why = "display " + std::to_string(d) + " answers " + std::to_string(vorlix.Value(d, peak)) + " at " +
                   std::to_string(peak) + " for " + std::to_string(counts[d][peak]);
            return false;
        }
        if (std::string drawn = DrawnAgainstCounts(vorlix, d, counts[d], modules); !drawn.empty()) {
            *why = "display " + std::to_string(d) + ": " + drawn;
            return false;
        }
    }
    return true;
}

uint64_t Total(const Counts& counts)
{
    uint64_t sum = 0;
    for (const auto& s : counts)
        for (uint32_t c : s) sum += c;
    return sum;
}

// A live run of system 1 from the server's menu, Start to Halt; false when it did not run.
bool LiveRun(const ServerProcess& server, HWND main, int modules = 1)
{
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    if (!WaitPublishedStates(server, modules, 1, kWaitMs)) return false;
    Sleep(kRunMs);
    PostMessageA(main, WM_COMMAND, CmdHalt1, 0);
    return WaitPublishedStates(server, modules, 0, kWaitMs);
}

// File > Replay... of the server: "&Replay Mode" set as asked, the file name typed (unless
// null), OK; false when the dialog did not come or did not close.
bool ReplayDialog(const ServerProcess& server, HWND main, bool replayMode, const char* fileName)
{
    PostMessageA(main, WM_COMMAND, CmdReplayDlg, 0);
    HWND dialog = nullptr;
    if (!WaitUntil([&] { return (dialog = ProcessDialog(server.Pid(), "Replay")) != nullptr; }, kWaitMs)) return false;
    const bool checked = SendDlgItemMessageA(dialog, kCheckReplayMode, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (checked != replayMode) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kCheckReplayMode, BN_CLICKED), 0);
    if (fileName && !SetDlgItemTextA(dialog, kEditFileName, fileName)) return false;
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    return WaitUntil([&] { return !IsWindow(dialog); }, kWaitMs);
}

} // namespace

// A live run writes RUN001.lst; its name is typed into the Replay dialog (a name in the start
// folder), Start replays it, and VORLIX shows the list file's counts in every input's display:
// the values it answers and the curves it draws. The map spectrum of the settings is shown
// again after the replay's settings were loaded. A live run after the replay is drawn as well.
TEST(UserReplayProgram, VorlixDrawsAReplayTypedIntoTheDialogAndTheLiveRunAfterIt)
{
    ServerRun run = UserSession("devices=1\nupdaterate=200\nreplver=1\n");
    run.files = {{"VEROR.set", kMapSettings}, {"setup.ctl", "savedata=2\r\nautoinc=0\r\nlumname=RUN001.lum\r\n"}};
    run.arguments = "/run=setup.ctl";
    ServerProcess server(run);
    ProgramOfWindow display(kFrameClass);
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    HWND frame = WaitForVorlix(display, kStartupMs);
    ASSERT_NE(frame, nullptr);
    const Vorlix vorlix(frame);
    ASSERT_TRUE(WaitUntil([&] { return vorlix.Drawn(kMapDisplay, kDrawnPlotWidth) > 0; }, kWaitMs));

    // The live run that writes the list file.
    ASSERT_TRUE(LiveRun(server, main));
    const Counts live = InputCounts();
    ASSERT_GT(Total(live), 1000u);
    ASSERT_FALSE(ReadWholeFile(server.Folder() + "RUN001.lst").empty());

    // File > Replay...: Replay Mode, the name typed, OK.
    ASSERT_TRUE(ReplayDialog(server, main, true, "RUN001.lst"));
    // The map spectrum is there again once VORLIX has re-attached to the replay's layout.
    ASSERT_TRUE(WaitUntil([&] { return vorlix.Drawn(kMapDisplay, kDrawnPlotWidth) > 0; }, kWaitMs));

    // Action > Erase, then Start: the replay of the file ends by itself at the end of the data.
    PostMessageA(main, WM_COMMAND, CmdErase1, MAKELPARAM(0, 1));
    ASSERT_TRUE(WaitUntil([&] { return Total(InputCounts()) == 0; }, kWaitMs));
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitUntil([&] { return PublishedState(server.Store(), 0) == 0 && InputCounts() == live; }, kWaitMs));
    std::string why;
    EXPECT_TRUE(WaitUntil([&] { return VorlixShows(vorlix, live, &why); }, kWaitMs)) << "replay: " << why;

    // Replay Mode off again, and a live run: drawn as well.
    ASSERT_TRUE(ReplayDialog(server, main, false, nullptr));
    ASSERT_TRUE(LiveRun(server, main));
    const Counts after = InputCounts();
    ASSERT_NE(after, live);
    EXPECT_TRUE(WaitUntil([&] { return VorlixShows(vorlix, after, &why); }, kWaitMs)) << "live run: " << why;

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(kWaitMs));
    EXPECT_TRUE(display.Ended(kWaitMs));
    // Nothing for the user to answer but the closing question ("No Data for VORLIX!" would be
    // one, a file not found another).
    for (const std::string& line : server.UiLog())
        EXPECT_TRUE(line.rfind("1|", 0) != 0 || line == "1|KORV Server|Save Settings ?") << line;
}

// Two modules, each with its list file. Module B's file is typed into the Replay dialog and
// Start replays it: module A's displays in VORLIX keep their channels and counts as the live run
// left them, module B's show the file's counts. With Replay Mode off a live run is drawn in the
// displays of both modules.
TEST(UserReplayProgram, ReplayOfOneOfTwoModulesLeavesTheOtherModulesDisplaysAndALiveRunAfterIsDrawnInBoth)
{
    constexpr int kModules = 2;
    ServerRun run = UserSession("devices=2\nupdaterate=200\nreplver=1\n");
    run.simulation = "devices=2\n" + kPeakSimulation;
    run.files = {{"setup.ctl", "savedata=2\r\nautoinc=0\r\nlumname=TM.lum\r\n"}};
    run.arguments = "/run=setup.ctl";
    ServerProcess server(run);
    ProgramOfWindow display(kFrameClass);
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    HWND frame = WaitForVorlix(display, kStartupMs);
    ASSERT_NE(frame, nullptr);
    const Vorlix vorlix(frame);

    ASSERT_TRUE(LiveRun(server, main, kModules));
    const Counts live = InputCounts(kModules);
    // Window > Cascade: the sixteen displays, tiled, are too narrow to tell a curve's columns.
    SendMessageA(frame, WM_COMMAND, kVorlixCascade, 0);
    std::string why;
    ASSERT_TRUE(WaitUntil([&] { return VorlixShows(vorlix, live, &why, kModules); }, kWaitMs)) << "live run: " << why;
    ASSERT_FALSE(ReadWholeFile(server.Folder() + "TMB.lst").empty());

    // File > Replay...: Replay Mode, module B's list file, OK; then Start.
    ASSERT_TRUE(ReplayDialog(server, main, true, "TMB.lst"));
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitUntil([&] { return PublishedState(server.Store(), 1) == 0 && InputCounts(kModules) == live; }, kWaitMs))
        << "module B replayed, module A as it was";
    EXPECT_TRUE(WaitUntil([&] { return VorlixShows(vorlix, live, &why, kModules, 0); }, kWaitMs)) << "module A: " << why;
    EXPECT_TRUE(WaitUntil([&] { return VorlixShows(vorlix, live, &why, kModules, 1); }, kWaitMs)) << "module B: " << why;

    // Replay Mode off again, and a live run: drawn in both modules.
    ASSERT_TRUE(ReplayDialog(server, main, false, nullptr));
    ASSERT_TRUE(LiveRun(server, main, kModules));
    const Counts after = InputCounts(kModules);
    for (int m = 0; m < kModules; ++m) EXPECT_NE(after[m], live[m]) << "module " << m << " measured";
    EXPECT_TRUE(WaitUntil([&] { return VorlixShows(vorlix, after, &why, kModules); }, kWaitMs)) << "live run: " << why;

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(kWaitMs));
    EXPECT_TRUE(display.Ended(kWaitMs));
    for (const std::string& line : server.UiLog())
        EXPECT_TRUE(line.rfind("1|", 0) != 0 || line == "1|KORV Server|Save Settings ?") << line;
}
