// The programs together as a user calibrates the input delays after a run: korv.exe starts
// VORLIX.EXE, a run fills the input spectra, and "caldelay" (as a control file or the serial link
// gives it) runs module A's own delay calibration, which lays the spectra out anew and leaves them
// empty. What VORLIX shows afterwards is read from outside: the values it answers and the fields
// of its status panel.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Messages.h"
#include "SettingsRecords.h"
#include "ServerTestKit.h"
#include "StatusPanelIds.h"
#include "VorlixProbe.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 20000;
constexpr int kInputs = 8;

StatusData Published(const ServerProcess& server, int s)
{
    StatusData st{};
    StoredStatusRecord(server.Store(), s, &st);
    return st;
}

// The totals VORLIX's panel shows for the inputs.
std::vector<std::string> PanelTotals(HWND frame)
{
    std::vector<std::string> totals;
    for (int i = 0; i < kInputs; ++i) totals.push_back(PanelText(frame, kInputLineIds[i].total));
    return totals;
}

} // namespace

// A run, then "caldelay": the spectra are empty, and so are their published totals, ROI sums,
// sweeps and time; VORLIX answers 0 at every input's peak and its status panel shows totals of 0
// and the module's temperature.
TEST(UserCalibrationProgram, AfterCaldelayVorlixShowsTheEmptiedSpectraAndTheirStatus)
{
    ServerProcess server(UserSession("devices=1\nupdaterate=200\n"));
    ProgramOfWindow display(kFrameClass);
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    HWND frame = WaitForVorlix(display, kStartupMs);
    ASSERT_NE(frame, nullptr);
    const Vorlix vorlix(frame);
    NearControlClient client(main);
    ASSERT_TRUE(client.WaitForSection(kWaitMs));

    PostMessageA(main, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    Sleep(1500);
    PostMessageA(main, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    for (int s = 0; s < kInputs - 1; ++s) ASSERT_GT(Published(server, s).totalsum, 100) << s;
    ASSERT_GT(Published(server, 0).sweeps, 100);
    ASSERT_TRUE(WaitUntil([&] { return vorlix.Value(1, kPeaks[1]) > 0; }, kWaitMs));
    const std::string temperature = PanelText(frame, kPanelBlockIds[0].temperature);

    EXPECT_EQ(client.Run("caldelay").reply, "OK");
    for (int s = 0; s < kInputs; ++s) {
        SCOPED_TRACE(s);
        const std::vector<uint32_t> counts = SpectrumCounts(s, 4096);
        ASSERT_EQ(counts.size(), 4096u);
        EXPECT_EQ(std::count(counts.begin(), counts.end(), 0u), 4096) << "the calibration emptied it";
        const StatusData st = Published(server, s);
        EXPECT_EQ(st.totalsum, 0);
        EXPECT_EQ(st.roisum, 0);
        EXPECT_EQ(st.maxval, 0u);
    }
    EXPECT_EQ(Published(server, 0).sweeps, 0);
    EXPECT_EQ(Published(server, 0).realtime, 0);
    // VORLIX attaches to the new spectra and shows their status.
    for (int d = 0; d < kInputs; ++d)
        EXPECT_TRUE(WaitUntil([&] { return vorlix.Value(d, kPeaks[d % 4]) == 0; }, kWaitMs)) << "display " << d;
    std::vector<std::string> totals;
    EXPECT_TRUE(WaitUntil([&] { return (totals = PanelTotals(frame)) == std::vector<std::string>(kInputs, "0"); }, kWaitMs))
        << totals[0] << " " << totals[1] << " " << totals[7];
    std::string shown;
    EXPECT_TRUE(WaitUntil([&] { return !(shown = PanelText(frame, kPanelBlockIds[0].temperature)).empty(); }, kWaitMs))
        << "the temperature (" << temperature << " before)";
}
