// Sums of spectra laid out in several blocks, in korv.exe under Wine on a simulated module: the
// status of every input ("?" report, the values section) holds totals and ROI sums equal to
// the sums of its counts after each way its counts or layout change: a run ended by its
// preset, a load of the run's LUM file, a run after that load, a settings line laid out again,
// and a replay of the run's list file. The ROI is the whole range, taken in every block.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "Messages.h"
#include "Rovud.h"
#include "RovudBind.h"
#include "ServerTestKit.h"
#include "SpectrumSections.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 60000;
constexpr int kInputs = 8;
constexpr size_t kRange = 4096;

// The total and ROI sum of input `s` in a "?" report ("A1:\t...Total: n\tROI:   m"); -1 when
// the line is not there.
void ReportedSums(const std::string& report, int s, double* total, double* roi)
{
    *total = *roi = -1;
    char head[16];
    std::snprintf(head, sizeof head, "A%d:", s + 1);
    const size_t line = report.find(head);
    if (line == std::string::npos) return;
    const size_t t = report.find("Total: ", line);
    const size_t r = report.find("ROI:", line);
    if (t == std::string::npos || r == std::string::npos) return;
    *total = std::strtod(report.c_str() + t + 7, nullptr);
    *roi = std::strtod(report.c_str() + r + 4, nullptr);
}

// Every input's status against its counts: the report and the values section give its total
// and its ROI sum (the whole range in every block) as the sum of its counts.
void ExpectSumsOfTheCounts(NearControlClient& client, size_t blocks, const char* way)
{
    SCOPED_TRACE(way);
    const std::string report = client.Run("?").reply;
    uint64_t all = 0;
    for (int s = 0; s < kInputs; ++s) {
        SCOPED_TRACE(s);
        const std::vector<uint32_t> counts = SpectrumCounts(s, kRange * blocks);
        ASSERT_EQ(counts.size(), kRange * blocks);
        const double sum = static_cast<double>(std::accumulate(counts.begin(), counts.end(), uint64_t{0}));
        all += static_cast<uint64_t>(sum);
        double total = 0, roi = 0;
        ReportedSums(report, s, &total, &roi);
        EXPECT_EQ(total, sum) << report;
        EXPECT_EQ(roi, sum) << report;
        const std::vector<double> values = SpectrumValuesOf(s);
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values[SpectrumValue::totalsum], sum);
        EXPECT_EQ(values[SpectrumValue::roisum], sum);
        // Every block has counts.
        for (size_t b = 0; b < blocks; ++b)
            EXPECT_GT(std::accumulate(counts.begin() + static_cast<ptrdiff_t>(b * kRange),
                                      counts.begin() + static_cast<ptrdiff_t>((b + 1) * kRange), uint64_t{0}),
                      0u)
                << "block " << b;
    }
    EXPECT_GT(all, 0u);
}

// The data-exchange library on the server's store while the object lives.
class StoreClient {
public:
    explicit StoreClient(const std::string& store)
    {
        SetEnvironmentVariableA("ROVUD_STORE", store.c_str());
        library_ = LoadRovud(&api);
        SetEnvironmentVariableA("ROVUD_STORE", nullptr);
    }
    ~StoreClient()
    {
        if (library_) FreeLibrary(library_);
    }
    StoreClient(const StoreClient&) = delete;
    StoreClient& operator=(const StoreClient&) = delete;
    RovudApi api{};

private:
    HMODULE library_ = nullptr;
};

bool RunToItsEnd(HWND window, const ServerProcess& server)
{
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    if (!WaitPublishedStates(server, 1, 1, kWaitMs)) return false;
    if (!WaitPublishedStates(server, 1, 0, kWaitMs)) return false;
    Sleep(500);
    return true;
}

struct LayoutCase {
    const char* name;
    const char* settings; // the layout's lines of the control file
    size_t blocks;
};

class BlockSumsProgram : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(BlockSumsProgram, SumsEqualTheCountsAfterEveryWayIn)
{
    const LayoutCase& c = GetParam();
    ServerRun run;
    run.ini = "devices=1\nupdaterate=200\nreplver=1\n";
    // 1000 sweeps per second, two events each on every input, all inside the range.
    run.simulation = "devices=1\nrate=1000\nevents=2\ncounts=fixed\ntimes=peaks\npeaks=1000,2000\npeakwidth=200\ntags=sweep\n";
    run.files.push_back({"setup.ctl", std::string("savedata=3\r\nautoinc=0\r\nlumfmt=1\r\nlumname=RUN001.lum\r\n") +
                                          c.settings + "prena=4\r\nswpreset=300\r\n"});
    run.arguments = "/run=setup.ctl";
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    NearControlClient client(window);
    ASSERT_TRUE(client.WaitForSection(kStartupMs));
    Sleep(500);

    ASSERT_TRUE(RunToItsEnd(window, server));
    ExpectSumsOfTheCounts(client, c.blocks, "a run ended by its preset");

    ASSERT_TRUE(client.Run("loadlum RUN001.lum").answered);
    Sleep(500);
    ExpectSumsOfTheCounts(client, c.blocks, "loadlum");
    // The later runs write no file: nothing asks whether to overwrite one.
    ASSERT_TRUE(client.Run("savedata=0").answered);

    ASSERT_TRUE(RunToItsEnd(window, server));
    ExpectSumsOfTheCounts(client, c.blocks, "a run after the load");

    client.Run("range=4096");
    Sleep(500);
    ExpectSumsOfTheCounts(client, c.blocks, "a settings line");

    // The run's list file replayed (replay mode through the store and the dialog's OK).
    {
        StoreClient rovud(server.Store());
        ASSERT_NE(rovud.api.GetReplaySetting, nullptr);
        ReplaySetting r{};
        rovud.api.GetReplaySetting(&r);
        r.use = 1;
        r.flags = 0;
        r.rangemode = 0;
        r.speed = 0;
        std::snprintf(r.filename, sizeof r.filename, "%sRUN001.lst", server.Folder().c_str());
        rovud.api.StoreReplaySetting(&r);
    }
    SendMessageA(window, WM_COMMAND, CmdNewSetting, 0);
    PostMessageA(window, WM_COMMAND, CmdReplayDlg, 0);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = ProcessDialog(server.Pid(), "Replay")) != nullptr; }, 10000));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 10000));
    ASSERT_TRUE(RunToItsEnd(window, server));
    ExpectSumsOfTheCounts(client, c.blocks, "a replay");
}

INSTANTIATE_TEST_SUITE_P(
    BlockSumsProgram, BlockSumsProgram,
    ::testing::Values(LayoutCase{"SequentialCycles", "sweepmode=a084\r\ncycles=3\r\n", 3},
                      LayoutCase{"Tags", "sweepmode=b180\r\ntagbits=2\r\ncycles=4\r\n", 4}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

} // namespace
