// The programs together as a user changes the range while VORLIX is open: korv.exe starts
// VORLIX.EXE with its status panel, two modules measure, and a control file then sets a smaller
// range for both. The counts are gone with the old sections, and every number of VORLIX's panel
// (total, ROI sum and ROI rate of every input of both modules) comes to what the server holds.
// The panel is read from outside: its texts through WM_GETTEXT, which crosses processes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Messages.h"
#include "ServerTestKit.h"
#include "SettingsRecords.h"
#include "StatusPanelIds.h"
#include "VorlixProbe.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 20000;
constexpr int kModules = 2;
constexpr int kInputs = 8;
constexpr int kSpectra = kModules * kInputs;
constexpr int kRunMs = 1500;
constexpr int kRange = 4096; // the built-in range
constexpr int kNewRange = 1024;

// A number as the panel writes it: "%.0lf" with thousands separators.
std::string Thousands(uint64_t v)
{
    std::string digits = std::to_string(v);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

// The sum of spectrum s's counts over `channels`; -1 when the section does not hold them.
int64_t CountsSum(int s, int channels)
{
    const std::vector<uint32_t> counts = SpectrumCounts(s, static_cast<size_t>(channels));
    if (counts.size() != static_cast<size_t>(channels)) return -1;
    int64_t sum = 0;
    for (uint32_t c : counts) sum += c;
    return sum;
}

// Where the panel differs from the server: its totals against the sums of the counts the
// server holds, its ROI sums and rates against the server's published status, a ROI sum of
// empty counts against 0 (a panel that cannot be read differs as well); empty when every number
// agrees.
std::string PanelAgainstServer(HWND frame, const ServerProcess& server, int channels)
{
    std::string why;
    for (int s = 0; s < kSpectra; ++s) {
        StatusData st{};
        if (!StoredStatusRecord(server.Store(), s, &st)) return "no status record of spectrum " + std::to_string(s);
        const int64_t total = CountsSum(s, channels);
        if (total < 0) return "no counts of spectrum " + std::to_string(s);
        const double roi = total == 0 ? 0 : st.roisum;
        const std::string expected[3] = {Thousands(static_cast<uint64_t>(total)), Thousands(static_cast<uint64_t>(roi)),
                                         Thousands(static_cast<uint64_t>(st.roirate))};
        // The panel's line s shows spectrum s (A1, B1, A2, B2, ...).
        const InputLineIds& line = kInputLineIds[s];
        const int ids[3] = {line.total, line.roiSum, line.roiRate};
        for (int k = 0; k < 3; ++k)
            if (const std::string shown = PanelText(frame, ids[k]); shown != expected[k])
                why += " spectrum " + std::to_string(s) + " field " + std::to_string(ids[k]) + ": \"" + shown +
                       "\" for " + expected[k] + ";";
    }
    return why;
}

} // namespace

// Two modules measure; VORLIX's panel shows their totals. A control file run through the
// server's control interface sets range=1024 on both modules: the counts are gone, and every
// total, ROI sum and ROI rate of the panel comes to the server's.
TEST(UserRangeProgram, AfterARangeChangeEveryPanelNumberIsTheServers)
{
    ServerRun run = UserSession("devices=2\nupdaterate=200\n");
    run.simulation = "devices=2\n" + kPeakSimulation;
    run.files = {{"VORLIX.CFG", "/statusbox=1\n/updaterate=500\n"},
                 {"range.ctl", "[CHNA1]\r\nrange=1024\r\n[CHNB1]\r\nrange=1024\r\n"}};
    ServerProcess server(run);
    ProgramOfWindow display(kFrameClass);
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    HWND frame = WaitForVorlix(display, kStartupMs);
    ASSERT_NE(frame, nullptr);
    const Vorlix vorlix(frame);
    NearControlClient control(main);
    ASSERT_TRUE(control.WaitForSection(kWaitMs));

    // A run of both modules: the panel shows what they counted.
    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, kModules, 1, kWaitMs));
    Sleep(kRunMs);
    PostMessageA(main, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, kModules, 0, kWaitMs));
    std::string why;
    ASSERT_TRUE(WaitUntil([&] { return (why = PanelAgainstServer(frame, server, kRange)).empty(); }, kWaitMs)) << why;
    for (int m = 0; m < kModules; ++m) ASSERT_GT(CountsSum(m + kModules, kRange), 1000) << "input 2 of module " << m;

    // The control file: the new range on both modules, and VORLIX on the new layout.
    const NearControlClient::Answer a = control.Run("run range.ctl");
    ASSERT_TRUE(a.answered);
    ASSERT_TRUE(WaitUntil([&] { return vorlix.Value(0, -1) == kNewRange && vorlix.Value(1, -1) == kNewRange; }, kWaitMs))
        << vorlix.Value(0, -1) << " " << vorlix.Value(1, -1);
    for (int s = 0; s < kSpectra; ++s) ASSERT_EQ(CountsSum(s, kNewRange), 0) << "spectrum " << s;
    EXPECT_TRUE(WaitUntil([&] { return (why = PanelAgainstServer(frame, server, kNewRange)).empty(); }, kWaitMs))
        << why;

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(kWaitMs));
    EXPECT_TRUE(display.Ended(kWaitMs));
}
