// The programs together as a user erases and loads during a session: korv.exe starts VORLIX.EXE,
// a time-preset run with a list file is going, A1 is erased from the server's menu in its middle,
// and afterwards a LUM file that does not exist is loaded. What VORLIX shows is read from outside:
// the values it answers ("KORVGetval") and what it drew ("VORLIXDrawn").
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ListFileKit.h"
#include "Messages.h"
#include "SettingsRecords.h"
#include "ServerTestKit.h"
#include "VorlixProbe.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 20000;
constexpr int kInputs = 8;
constexpr int kChannels = 4096; // the built-in range of the input spectra
constexpr double kRate = 2000;  // sweeps a second of kPeakSimulation
constexpr double kPreset = 6;   // seconds of the run

StatusData Published(const ServerProcess& server, int s)
{
    StatusData st{};
    StoredStatusRecord(server.Store(), s, &st);
    return st;
}

// What VORLIX shows of every input: its channel count, the value at the input's peak and the
// curve it drew.
struct Shown {
    std::vector<int64_t> channels, peaks;
    std::vector<std::vector<int64_t>> curves;
    bool operator==(const Shown&) const = default;
};

Shown WhatVorlixShows(const Vorlix& vorlix)
{
    Shown shown;
    for (int d = 0; d < kInputs; ++d) {
        shown.channels.push_back(vorlix.Value(d, -1));
        shown.peaks.push_back(vorlix.Value(d, kPeaks[d % 4]));
        shown.curves.push_back(vorlix.DrawnColumns(d));
    }
    return shown;
}

std::vector<std::vector<uint32_t>> InputCounts()
{
    std::vector<std::vector<uint32_t>> out;
    for (int s = 0; s < kInputs; ++s) out.push_back(SpectrumCounts(s, kChannels));
    return out;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

} // namespace

// A 6-s time-preset run writes a list file; Action > Erase of A1 alone in its middle (the menu's
// WM_COMMAND with lParam 0) clears A1, the module's sweeps and its real time, which count again
// from 0; the run goes on at its rate until its preset, which measures the whole run: the list
// file holds the sweeps of the whole preset, the real time shown and saved is the time since the
// erase, and VORLIX shows A1 filling again. A load of a LUM file that does not exist afterwards says so and changes nothing: the
// counts, the values and channel counts VORLIX answers and the curves it drew stay as they were.
TEST(UserEraseProgram, AnEraseMidRunAndALoadOfAMissingFileLeaveTheRunAndTheDisplaysWhole)
{
    ServerRun run = UserSession("devices=1\nupdaterate=200\n");
    run.files = {{"setup.ctl", "savedata=3\r\nautoinc=0\r\nlumname=RUN007.lum\r\nprena=1\r\ntimepreset=6\r\n"}};
    run.arguments = "/run=setup.ctl";
    ServerProcess server(run);
    ProgramOfWindow display(kFrameClass);
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    HWND frame = WaitForVorlix(display, kStartupMs);
    ASSERT_NE(frame, nullptr);
    const Vorlix vorlix(frame);

    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return Published(server, 0).realtime > 2.5; }, kWaitMs));
    const int peak = kPeaks[0];
    ASSERT_TRUE(WaitUntil([&] { return vorlix.Value(0, peak) > 100; }, kWaitMs));
    const StatusData atErase = Published(server, 0);
    const int64_t shownAtErase = vorlix.Value(0, peak);

    // Action > Erase of A1: cleared in the server and in VORLIX, then filling again while the
    // module runs on.
    const ULONGLONG erasedAt = GetTickCount64();
    PostMessageA(main, WM_COMMAND, CmdErase1, 0);
    ASSERT_TRUE(WaitUntil([&] { return Published(server, 0).sweeps < atErase.sweeps / 2; }, 5000)) << "erased";
    // The time shown starts again with the sweeps (published at least every 200 ms).
    const auto sinceErase = [&] { return static_cast<double>(GetTickCount64() - erasedAt) / 1000.0; };
    const double shortlyAfter = sinceErase();
    EXPECT_LT(Published(server, 0).realtime, shortlyAfter + 0.4) << "the real time counts from the erase";
    int64_t low = -1;
    EXPECT_TRUE(WaitUntil([&] { return (low = vorlix.Value(0, peak)) >= 0 && low < shownAtErase / 2; }, 5000))
        << "VORLIX shows A1 erased";
    const StatusData early = Published(server, 0);
    EXPECT_EQ(early.state, 1u);
    EXPECT_TRUE(WaitUntil([&] { return Published(server, 0).sweeps > early.sweeps + kRate / 4; }, 5000))
        << "the sweeps rise again";
    EXPECT_TRUE(WaitUntil([&] { return vorlix.Value(0, peak) > low; }, 5000)) << "VORLIX shows A1 filling";
    const double counting = Published(server, 0).realtime;
    EXPECT_GT(counting, 0.0) << "and counts on";
    EXPECT_LT(counting, sinceErase() + 0.4);

    // The run ends by its preset, with the sweeps and the time since the erase, and the list file
    // holds the whole preset's sweeps.
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs)) << "ended by its preset";
    const StatusData end = Published(server, 0);
    EXPECT_NEAR(end.realtime, kPreset - atErase.realtime, 0.5);
    EXPECT_NEAR(end.sweeps, kPreset * kRate - atErase.sweeps, 0.1 * kPreset * kRate);
    const std::string list = ReadWholeFile(server.Folder() + "RUN007.lst");
    EXPECT_NEAR(static_cast<double>(StartMarkers(list)), kPreset * kRate, 0.05 * kPreset * kRate);
    const std::vector<std::vector<uint32_t>> counts = InputCounts();
    ASSERT_EQ(counts[0].size(), static_cast<size_t>(kChannels));
    EXPECT_TRUE(WaitUntil([&] { return vorlix.Value(0, peak) == counts[0][peak]; }, kWaitMs));
    std::string lum;
    EXPECT_TRUE(WaitUntil([&] { return (lum = ReadWholeFile(server.Folder() + "RUN007.lum")).find("REALTIME: ") != std::string::npos; }, kWaitMs))
        << "saved at the end";
    if (const size_t at = lum.find("REALTIME: "); at != std::string::npos) {
        EXPECT_NEAR(std::strtod(lum.c_str() + at + 10, nullptr), end.realtime, 0.01) << "the time saved";
    }

    // A load of a LUM file that does not exist, through the command language as a control file
    // gives it: the message names the file, nothing else changes.
    Sleep(1000); // VORLIX's last redraw of the run
    const Shown before = WhatVorlixShows(vorlix);
    ASSERT_EQ(before.channels, std::vector<int64_t>(kInputs, kChannels));
    ASSERT_GT(before.curves[0].size(), 100u);
    NearControlClient client(main);
    ASSERT_TRUE(client.WaitForSection(kWaitMs));
    ASSERT_TRUE(client.Run("lumname=NOSUCH.lum").answered);
    const NearControlClient::Answer load = client.Run("loadlum");
    ASSERT_TRUE(load.answered);
    EXPECT_EQ(load.reply, "failed\n");
    EXPECT_TRUE(WaitUntil([&] { return Contains(server.UiLog(), "NOSUCH.lum not found!"); }, kWaitMs));
    Sleep(1500); // room for a wrong notice to reach VORLIX and a redraw
    EXPECT_EQ(InputCounts(), counts);
    EXPECT_TRUE(WhatVorlixShows(vorlix) == before) << "VORLIX shows something else after the failed load";

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(kWaitMs));
    EXPECT_TRUE(display.Ended(kWaitMs));
}

// Between a Halt and a Continue the range of A is changed by a control line: its spectra are laid
// out anew and the run's counts are gone while its sweeps would count on. The Continue is refused
// with its message (left to close by itself) and nothing starts; a Start measures anew.
TEST(UserEraseProgram, AContinueOverCountsALayoutThrewAwayIsRefused)
{
    ServerRun run;
    run.ini = "devices=1\nupdaterate=200\n";
    run.simulation = "devices=1\n" + kPeakSimulation;
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return Published(server, 0).sweeps > kRate / 4; }, kWaitMs));
    PostMessageA(main, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    ASSERT_GT(SpectrumCounts(0, kChannels)[kPeaks[0]], 0u);

    NearControlClient client(main);
    ASSERT_TRUE(client.WaitForSection(kWaitMs));
    ASSERT_TRUE(client.Run("range=1024").answered);
    ASSERT_TRUE(WaitUntil([] { return SpectrumCounts(0, 1024).size() == 1024u && SpectrumCounts(0, 1025).empty(); }, kWaitMs));
    InfoWatcher infos(server.Pid());
    PostMessageA(main, WM_COMMAND, CmdContinue1, 0);
    EXPECT_TRUE(infos.WaitForText("Nothing to continue! \nPlease start a measurement first!", kWaitMs));
    Sleep(500);
    EXPECT_EQ(PublishedState(server.Store(), 0), 0u) << "nothing continued";

    ASSERT_TRUE(infos.WaitUntilNoneShown(kWaitMs));
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs)) << "a start measures anew";
    PostMessageA(main, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(server.WaitExit(kWaitMs));
}
