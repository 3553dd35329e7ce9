// korv.exe and the input-delay calibration that a switch of the time base (sweepmode bit 26,
// 100 ps) needs: a loaded file of the other clock keeps its counts, the next Start calibrates
// first and then measures.
#include <windows.h>

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "Messages.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kEndMs = 30000;
constexpr char kCalibrating[] = "Calibration of input Delays \n";
constexpr uint32_t k100ps = 1u << 26;

uint64_t Sum(const std::vector<uint32_t>& v)
{
    return std::accumulate(v.begin(), v.end(), uint64_t{0});
}

// Waits until spectrum 0's published state is `state` (0 idle), up to `ms`.
bool WaitForState(const ServerProcess& server, uint32_t state, int ms)
{
    for (int waited = 0; waited < ms; waited += 50) {
        if (PublishedState(server.Store(), 0) == state) return true;
        Sleep(50);
    }
    return false;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& l : lines)
        if (l.rfind(line, 0) == 0) return true;
    return false;
}

} // namespace

TEST(DelayCalibrationProgram, ALoadOfTheOtherClockKeepsItsCountsAndTheNextStartCalibratesFirst)
{
    ServerRun run;
    run.simulation = "devices=1\n" + kPeakSimulation;
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartMs);
    ASSERT_NE(window, nullptr);
    NearControlClient client(window);
    ASSERT_TRUE(client.WaitForSection(kStartMs));
    InfoWatcher info(server.Pid());

    // A run at the clock of the start-up, saved; its header switched to the other clock.
    for (const char* line : {"prena=1", "timepreset=1", "lumname=CLK.lum"}) ASSERT_EQ(client.Run(line).reply, "OK") << line;
    ASSERT_EQ(client.Run("start").reply, "OK");
    ASSERT_TRUE(WaitForState(server, 1, 5000));
    ASSERT_TRUE(WaitForState(server, 0, 10000));
    ASSERT_EQ(client.Run("savelum").reply, "OK");
    std::vector<std::string> lines = ReadLines(server.Folder() + "CLK.lum");
    ASSERT_FALSE(lines.empty());
    bool switched = false;
    for (std::string& l : lines) {
        if (switched || l.rfind("sweepmode=", 0) != 0) continue;
        const unsigned long mode = std::stoul(l.substr(10), nullptr, 16);
        char text[32];
        std::snprintf(text, sizeof text, "sweepmode=%lx", mode ^ k100ps);
        l = text;
        switched = true;
    }
    ASSERT_TRUE(switched);
    std::string other;
    for (const std::string& l : lines) other += l + "\n";
    {
        FILE* f = std::fopen((server.Folder() + "CLK2.lum").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(other.data(), 1, other.size(), f);
        std::fclose(f);
    }
    const uint64_t saved = Sum(SpectrumCounts(0, 1024));
    ASSERT_GT(saved, 0u);
    ASSERT_EQ(client.Run("erase").reply, "OK");
    ASSERT_EQ(client.Run("lumname=CLK2.lum").reply, "OK");
    ASSERT_EQ(client.Run("loadlum").reply, "OK");
    EXPECT_EQ(Sum(SpectrumCounts(0, 1024)), saved);

    // The calibration the new clock needs does not come after the load: the counts stay (it
    // came 3-5 s after it, within one round of the timer jobs).
    Sleep(12000);
    EXPECT_EQ(Sum(SpectrumCounts(0, 1024)), saved) << "the loaded counts stay";
    EXPECT_FALSE(Has(info.Texts(), kCalibrating));

    // The next Start calibrates, then measures its second.
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    EXPECT_TRUE(info.WaitForText(kCalibrating, 10000));
    // The calibration's own run of module A, its result, then the run of the Start.
    for (int waited = 0; waited < 20000 && !Has(info.Texts(), "Result:"); waited += 100) Sleep(100);
    ASSERT_TRUE(Has(info.Texts(), "Result:")) << "the calibration ended with its result";
    ASSERT_TRUE(WaitForState(server, 1, 10000)) << "the run after the calibration";
    ASSERT_TRUE(WaitForState(server, 0, 10000));
    DWORD code = 1;
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(kEndMs, &code));
    EXPECT_EQ(code, 0u);
}
