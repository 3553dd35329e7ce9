// Sequential cycles in korv.exe under Wine on a simulated module, set by a control file as a
// user writes one, also where the module settings dialog would not have let them be: every cycle
// fills its own block of the spectra, the run ends by its preset, and after the end the totals
// and largest count that the status record and the "?" report show are those of every block.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "Messages.h"
#include "Rovud.h"
#include "ServerTestKit.h"
#include "SpectrumSections.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kRunMs = 30000;
constexpr size_t kRange = 4096; // module A's range unless a settings file says otherwise
constexpr int kCycles = 3;

// A server of one simulated module whose control file sets `settings`, starts system 1, waits
// for the run's end and says so ("run over").
ServerRun CycleRun(const std::string& settings)
{
    ServerRun run;
    run.ini = "devices=1\nupdaterate=200\n";
    // 1000 sweeps per second, exactly two events each on every input, all inside the range.
    run.simulation = "devices=1\nrate=1000\nevents=2\ncounts=fixed\ntimes=peaks\npeaks=1000,2000\n"
                     "peakwidth=200\n";
    run.files.push_back({"setup.ctl", settings + "start\r\nwaitinfo 1000 run over\r\n"});
    run.arguments = "/run=setup.ctl";
    return run;
}

bool Logged(const ServerProcess& server, const std::string& line)
{
    const std::vector<std::string> lines = server.LogOnlyLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST(SeqCyclesProgram, EveryCycleFillsItsBlockAndTheRunEndsByItsPreset)
{
    struct Case {
        const char* name;
        std::string settings;
        double sweepsPerCycle;
    };
    const Case cases[] = {
        // As the settings dialog leaves them: the sweep counter in the data, a sweep preset.
        {"sweep preset", "sweepmode=a084\r\ncycles=3\r\nprena=4\r\nswpreset=500\r\n", 500},
        // "Sweepcounter in data not needed" still set: the start puts the counter in the data.
        {"no sweep counter asked for", "sweepmode=b084\r\ncycles=3\r\nprena=4\r\nswpreset=500\r\n", 500},
        // A starts preset (prena is hexadecimal): the start makes it a sweep preset.
        {"starts preset", "sweepmode=a084\r\ncycles=3\r\nprena=10\r\nswpreset=400\r\n", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerProcess server(CycleRun(c.settings));
        HWND window = server.WaitForStartup(kStartupMs);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return Logged(server, "7|KORV - Info|run over"); }, kRunMs))
            << "the run ends by its preset and the control file goes on";
        StatusData st{};
        ASSERT_TRUE(StoredStatusRecord(server.Store(), 0, &st));
        EXPECT_EQ(st.state, 0u);
        EXPECT_EQ(st.sweeps, c.sweepsPerCycle * kCycles);

        // Every cycle in its block: A1 holds the two events of each of the cycle's sweeps in the
        // block of that cycle. The sweeps start at the start input of a model 6 module, so no
        // start marker is counted in channel 0.
        const std::vector<uint32_t> counts = SpectrumCounts(0, kRange * kCycles);
        ASSERT_EQ(counts.size(), kRange * kCycles);
        for (int k = 0; k < kCycles; ++k) {
            SCOPED_TRACE(k);
            const auto block = counts.begin() + static_cast<ptrdiff_t>(k * kRange);
            EXPECT_EQ(block[0], 0u);
            EXPECT_EQ(static_cast<double>(std::accumulate(block, block + static_cast<ptrdiff_t>(kRange),
                                                          uint64_t{0})),
                      2 * c.sweepsPerCycle);
        }

        // The totals of the ended run: every block, in the record, the values and "?".
        const uint64_t total = std::accumulate(counts.begin(), counts.end(), uint64_t{0});
        EXPECT_EQ(st.totalsum, static_cast<double>(total));
        EXPECT_EQ(st.maxval, *std::max_element(counts.begin(), counts.end()));
        const std::vector<double> values = SpectrumValuesOf(0);
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values[SpectrumValue::totalsum], static_cast<double>(total));
        NearControlClient client(window);
        ASSERT_TRUE(client.WaitForSection(kStartupMs));
        const std::string report = client.Run("?").reply;
        EXPECT_NE(report.find("A1:\tFifofull: 0\tTotal: " + std::to_string(total) + "\t"), std::string::npos) << report;
    }
}
