// Replays in korv.exe under Wine on simulated modules, typed into the server's Replay dialog as
// a user does: with two modules each module's list file replays into its own module and leaves
// the other module's layout and counts, and a live run afterwards measures both; a replayed run
// shows the real time and sweeps its list file recorded, at any speed, in the status, the values
// the display program reads and a saved LUM file; a list file with a header and no events is
// refused in the dialog and at Start, and nothing is erased.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Messages.h"
#include "ServerTestKit.h"
#include "SettingsRecords.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 30000;
constexpr int kChannels = 4096; // the built-in range of the input spectra
constexpr int kInputs = 8;
constexpr int kCheckReplayMode = 1342; // "&Replay Mode" of "REPLAYDLG"
constexpr int kEditFileName = 110;
constexpr int kEditSpeed = 1333;
constexpr uint32_t kSaveLum = 151; // WM_COMMAND of "savelum": lParam spectrum, mode 1 in the high word

using Counts = std::vector<std::vector<uint32_t>>;

Counts InputCounts(int modules)
{
    Counts out;
    for (int s = 0; s < kInputs * modules; ++s) out.push_back(SpectrumCounts(s, kChannels));
    return out;
}

uint64_t Total(const std::vector<uint32_t>& counts)
{
    uint64_t sum = 0;
    for (uint32_t c : counts) sum += c;
    return sum;
}

StatusData Published(const ServerProcess& server, int s)
{
    StatusData st{};
    StoredStatusRecord(server.Store(), s, &st);
    return st;
}

// File > Replay...: "&Replay Mode" set as asked, the name and the speed typed (unless null),
// OK. True when the dialog closed; with `refused` it must stay open, and is cancelled.
bool ReplayDialog(const ServerProcess& server, HWND main, bool replayMode, const char* fileName,
                  const char* speed = nullptr, bool refused = false)
{
    PostMessageA(main, WM_COMMAND, CmdReplayDlg, 0);
    HWND dialog = nullptr;
    if (!WaitUntil([&] { return (dialog = ProcessDialog(server.Pid(), "Replay")) != nullptr; }, kWaitMs)) return false;
    const bool checked = SendDlgItemMessageA(dialog, kCheckReplayMode, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (checked != replayMode) SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kCheckReplayMode, BN_CLICKED), 0);
    if (fileName && !SetDlgItemTextA(dialog, kEditFileName, fileName)) return false;
    if (speed && !SetDlgItemTextA(dialog, kEditSpeed, speed)) return false;
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    const bool closed = WaitUntil([&] { return !IsWindow(dialog); }, refused ? 3000 : kWaitMs);
    if (!refused) return closed;
    if (closed) return false;
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return WaitUntil([&] { return !IsWindow(dialog); }, kWaitMs);
}

// A live run of system 1 from Start to Halt; false when it did not run.
bool LiveRun(const ServerProcess& server, HWND main, int modules)
{
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    if (!WaitPublishedStates(server, modules, 1, kWaitMs)) return false;
    Sleep(1500);
    PostMessageA(main, WM_COMMAND, CmdHalt1, 0);
    return WaitPublishedStates(server, modules, 0, kWaitMs);
}

// The messages the server showed that the user had to answer, but the closing question.
std::vector<std::string> Asked(const ServerProcess& server)
{
    std::vector<std::string> out;
    for (const std::string& line : server.UiLog())
        if (line.rfind("1|", 0) == 0 && line != "1|KORV Server|Save Settings ?") out.push_back(line);
    return out;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

ServerRun Session(int modules, const std::string& setup)
{
    ServerRun run;
    run.ini = "devices=" + std::to_string(modules) + "\nupdaterate=200\nreplver=1\n";
    run.simulation = "devices=" + std::to_string(modules) + "\n" + kPeakSimulation;
    run.files.push_back({"setup.ctl", "savedata=2\r\nautoinc=0\r\nlumfmt=1\r\n" + setup});
    run.arguments = "/run=setup.ctl";
    return run;
}

} // namespace

// Two modules write TMA.lst and TMB.lst. Replay Mode with TMA.lst, then with TMB.lst: the other
// module keeps its range and its counts at the settings load and through the replay's Start, and
// the replayed module gets the counts of its list file. With Replay Mode off a live run measures
// both modules again on every input.
TEST(ReplayModulesProgram, EachModulesListFileReplaysIntoItsModuleAndLeavesTheOther)
{
    constexpr int kModules = 2;
    ServerProcess server(Session(kModules, "lumname=TM.lum\r\n"));
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    Sleep(500);
    ASSERT_TRUE(LiveRun(server, main, kModules));
    const Counts live = InputCounts(kModules);
    for (int s = 0; s < 2 * (kInputs - 1); ++s) ASSERT_GT(Total(live[s]), 0u) << "spectrum " << s;

    for (const int r : {0, 1}) {
        const int other = 1 - r;
        const std::string file = std::string("TM") + static_cast<char>('A' + r) + ".lst";
        SCOPED_TRACE(file);
        ASSERT_TRUE(ReplayDialog(server, main, true, file.c_str())) << Lines(server.UiLog()) << Lines(server.LogOnlyLines());
        // The settings load leaves the other module's sections as they were, counts and all (a
        // section of 64 channels would read back empty here).
        for (int s = other; s < kInputs * kModules; s += kModules)
            EXPECT_EQ(SpectrumCounts(s, kChannels), live[s]) << "spectrum " << s << " after the load";
        SendMessageA(main, WM_COMMAND, CmdStart1, 0);
        ASSERT_TRUE(WaitUntil(
            [&] {
                const Counts now = InputCounts(kModules);
                for (int s = r; s < kInputs * kModules; s += kModules)
                    if (now[s] != live[s]) return false;
                return PublishedState(server.Store(), r) == 0;
            },
            kWaitMs))
            << "the replay of " << file << " gives its module's counts";
        const Counts after = InputCounts(kModules);
        for (int s = other; s < kInputs * kModules; s += kModules)
            EXPECT_EQ(after[s], live[s]) << "spectrum " << s << " of the other module";
        EXPECT_EQ(PublishedState(server.Store(), other), 0u);
    }

    // Replay Mode off: a live run counts on every input of both modules.
    ASSERT_TRUE(ReplayDialog(server, main, false, nullptr));
    ASSERT_TRUE(LiveRun(server, main, kModules));
    const Counts next = InputCounts(kModules);
    for (int s = 0; s < 2 * (kInputs - 1); ++s) {
        EXPECT_GT(Total(next[s]), 0u) << "spectrum " << s;
        EXPECT_NE(next[s], live[s]) << "spectrum " << s;
    }
    EXPECT_TRUE(Asked(server).empty()) << Asked(server).front();
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(server.WaitExit(kWaitMs));
}

// A run of 2 s ended by its time preset writes its list file with the counters in its trailer.
// Replayed at speed 1000 and at speed 1 (about 0.2 s and 3 s), the replayed run shows the
// recorded real time and sweeps: in the status record, in the values the display program reads
// and in the report block of a LUM file saved afterwards.
TEST(ReplayModulesProgram, ReplayedRunShowsTheRealTimeAndSweepsItsListFileRecorded)
{
    ServerProcess server(Session(1, "lumname=RUN001.lum\r\nprena=1\r\ntimepreset=2\r\n"));
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    Sleep(500);
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs)) << "ended by its preset";
    Sleep(500);
    const StatusData live = Published(server, 0);
    ASSERT_NEAR(live.realtime, 2.0, 0.3);
    ASSERT_GT(live.sweeps, 1000.0);
    const std::vector<uint32_t> liveCounts = SpectrumCounts(1, kChannels);

    for (const char* speed : {"1000", "1"}) {
        SCOPED_TRACE(std::string("speed ") + speed);
        ASSERT_TRUE(ReplayDialog(server, main, true, "RUN001.lst", speed));
        const ULONGLONG begun = GetTickCount64();
        // Sent: the start has erased the spectra and begun the replay when it returns.
        SendMessageA(main, WM_COMMAND, CmdStart1, 0);
        ASSERT_TRUE(WaitUntil(
            [&] { return SpectrumCounts(1, kChannels) == liveCounts && PublishedState(server.Store(), 0) == 0; },
            kWaitMs));
        Sleep(300);
        const double took = static_cast<double>(GetTickCount64() - begun) / 1000.0;
        const StatusData replayed = Published(server, 0);
        EXPECT_NEAR(replayed.realtime, live.realtime, 0.1) << "the replay took " << took << " s";
        EXPECT_EQ(replayed.sweeps, live.sweeps);
        EXPECT_EQ(replayed.starts, live.starts);
        const std::vector<double> values = SpectrumValuesOf(0);
        ASSERT_FALSE(values.empty());
        EXPECT_NEAR(values[0], live.realtime, 0.1) << "the real time the display program reads";
        // "savelum": the report block of the LUM file (a new one each time: an existing one is
        // overwritten only after a question).
        DeleteFileA((server.Folder() + "RUN001.lum").c_str());
        SendMessageA(main, WM_COMMAND, kSaveLum, MAKELPARAM(0, 1));
        const std::string lum = ReadWholeFile(server.Folder() + "RUN001.lum");
        const size_t at = lum.find("REALTIME: ");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NEAR(std::strtod(lum.c_str() + at + 10, nullptr), live.realtime, 0.1);
    }
    EXPECT_TRUE(Asked(server).empty()) << Asked(server).front();
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(server.WaitExit(kWaitMs));
}

// A list file with a header and no events ("[DATA]" with nothing after it, or no "[DATA]" line):
// the dialog's OK names it and stays open; a Start in replay mode whose list file has lost its
// events since names it and erases nothing of the live run before.
TEST(ReplayModulesProgram, ListFileWithoutEventsIsRefusedAndNothingIsErased)
{
    ServerRun run = Session(1, "lumname=RUN001.lum\r\n");
    run.files.push_back({"EMPTY.lst", "[KORV A]\r\nrange=4096\r\nlumfmt=dat\r\ntime_patch=18\r\n[DATA]\r\n"});
    run.files.push_back({"NODATA.lst", "[KORV A]\r\nrange=4096\r\nlumfmt=dat\r\ntime_patch=18\r\n"});
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    Sleep(500);
    ASSERT_TRUE(LiveRun(server, main, 1));
    const Counts live = InputCounts(1);
    ASSERT_GT(Total(live[0]), 0u);

    for (const char* file : {"EMPTY.lst", "NODATA.lst"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(ReplayDialog(server, main, true, file, nullptr, true));
        const std::vector<std::string> asked = Asked(server);
        ASSERT_FALSE(asked.empty());
        EXPECT_TRUE(EndsWith(asked.back(), std::string("\\") + file + " holds no events!")) << asked.back();
        EXPECT_EQ(InputCounts(1), live);
    }
    // Replay Mode with the run's list file, which then loses its events.
    ASSERT_TRUE(ReplayDialog(server, main, true, "RUN001.lst"));
    const size_t before = Asked(server).size();
    {
        const std::string path = server.Folder() + "RUN001.lst";
        std::string text = ReadWholeFile(path);
        text.resize(text.find("[DATA]") + 8);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitUntil([&] { return Asked(server).size() > before; }, kWaitMs));
    EXPECT_TRUE(EndsWith(Asked(server).back(), "\\RUN001.lst holds no events!")) << Asked(server).back();
    Sleep(500);
    EXPECT_EQ(PublishedState(server.Store(), 0), 0u);
    EXPECT_EQ(InputCounts(1), live) << "nothing erased";
    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(server.WaitExit(kWaitMs));
}
