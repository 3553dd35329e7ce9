// An erase in the middle of a sweep-preset run with list files, in korv.exe under Wine on
// simulated modules: no word of a module's stream is lost. The list files hold every sweep the
// modules made, the inputs that were not erased every sweep's event, and the sweeps and starts of
// every module agree, the erased one's too.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FerroxSimControl.h"
#include "ListFileKit.h"
#include "Messages.h"
#include "ServerTestKit.h"
#include "SettingsRecords.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 60000;
constexpr int kInputs = 8;
constexpr double kPreset = 6000; // sweeps of each module's run: 3 s at 2000 sweeps a second
// Exactly one event on every input each sweep, inside the input spectra's channels.
const std::string kOneEventEachSweep =
    "rate=2000\ncounts=fixed\nevents=1\ntimes=peaks\npeaks=1000,2000\npeakwidth=200\n";

StatusData Published(const ServerProcess& server, int s)
{
    StatusData st{};
    StoredStatusRecord(server.Store(), s, &st);
    return st;
}

// The list files of the start folder, in the order of their names.
std::vector<std::string> ListFiles(const ServerProcess& server)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(server.Folder()))
        if (entry.path().extension() == ".lst") names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

enum class How { Menu, Command };

struct Case {
    const char* name;
    int modules;
    How how;
    LPARAM lParam;   // of WM_COMMAND 154 from the menu: the spectrum
    int erased;      // the spectrum erased alone, -1 the whole system
};

} // namespace

// Each erase halfway through the run. An erase of one spectrum lets the run go on to its preset;
// the erase of the whole system (the command "erase") halts it, erases and starts it again,
// which then runs its whole preset. Either way every sweep a module made is in its list files.
TEST(EraseMidRunProgram, NoSweepIsLostAndSweepsEqualStarts)
{
    const Case cases[] = {
        {"A1 from the menu", 1, How::Menu, 0, 0},
        {"A2 from the menu", 1, How::Menu, 1, 1},
        {"B1 of two modules from the menu", 2, How::Menu, 1, 1},
        {"A1 of two modules from the menu", 2, How::Menu, 0, 0},
        {"system 1 by the command erase", 1, How::Command, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int modules = c.modules;
        ServerRun run;
        run.ini = "devices=" + std::to_string(modules) + "\nupdaterate=200\n";
        run.simulation = "devices=" + std::to_string(modules) + "\n" + kOneEventEachSweep;
        std::string setup = "savedata=2\r\nautoinc=1\r\nlumfmt=1\r\nlumname=RUN005.lum\r\nsysdef=0\r\n";
        for (int m = 0; m < modules; ++m)
            setup += std::string("ZM_") + static_cast<char>('A' + m) + "\r\nprena=4\r\nswpreset=6000\r\n";
        run.files.push_back({"setup.ctl", setup});
        run.arguments = "/run=setup.ctl";
        ServerProcess server(run);
        HWND window = server.WaitForStartup(kStartupMs);
        ASSERT_NE(window, nullptr);
        NearControlClient client(window);
        ASSERT_TRUE(client.WaitForSection(kStartupMs));
        Sleep(500);

        PostMessageA(window, WM_COMMAND, CmdStart1, 0);
        ASSERT_TRUE(WaitPublishedStates(server, modules, 1, kWaitMs));
        ASSERT_TRUE(WaitUntil([&] { return Published(server, 0).sweeps > kPreset / 2; }, kWaitMs));
        const int watched = c.erased < 0 ? 0 : c.erased;
        const double before = Published(server, watched).totalsum;
        if (c.how == How::Menu) {
            PostMessageA(window, WM_COMMAND, CmdErase1, c.lParam);
        } else {
            EXPECT_EQ(client.Run("erase").reply, "OK");
        }
        ASSERT_TRUE(WaitUntil([&] { return Published(server, watched).totalsum < before / 2; }, kWaitMs)) << "erased";
        // Every module reaches its preset and the system's run ends.
        ASSERT_TRUE(WaitUntil([&] { return PublishedState(server.Store(), 0) == 1; }, kWaitMs));
        ASSERT_TRUE(WaitPublishedStates(server, modules, 0, kWaitMs)) << "ended by the presets";
        Sleep(500);

        FerroxControlBlock control{};
        ASSERT_TRUE(ReadSimulationControl(server.ControlBlock(), &control));
        const std::vector<std::string> lists = ListFiles(server);
        ASSERT_EQ(lists.size(), static_cast<size_t>(modules * (c.erased < 0 ? 2 : 1)));
        for (int m = 0; m < modules; ++m) {
            SCOPED_TRACE(m);
            const FerroxModuleControl& sim = control.Module[m];
            // Every sweep the module made is in its list files (a module's files end with its
            // letter when there are two modules), and every word it stored was read.
            size_t markers = 0;
            for (const std::string& name : lists) {
                const std::string stem = std::filesystem::path(name).stem().string();
                if (modules == 1 || stem.back() == 'A' + m) markers += StartMarkers(ReadWholeFile(name));
            }
            EXPECT_EQ(sim.WordsDropped, 0u);
            EXPECT_EQ(sim.WordsStored, sim.WordsRead);
            EXPECT_EQ(static_cast<double>(markers), static_cast<double>(sim.Sweeps));
            // The run after the erase, or the run the erase left going, made its whole preset.
            const StatusData first = Published(server, m);
            const bool firstErased = c.erased == m;
            EXPECT_EQ(first.sweeps, first.starts) << "sweeps and starts of the module";
            if (firstErased) {
                EXPECT_GT(first.starts, 0);
                EXPECT_LT(first.starts, kPreset / 2);
            } else {
                EXPECT_EQ(first.starts, kPreset);
            }
            // One event a sweep on every input: the inputs that were not erased count every sweep
            // of the run; an erased one counts the sweeps from the erase on, which are its
            // module's starts when it is the module's first (its next event may follow in the
            // same sweep as the erase).
            for (int k = 0; k < kInputs; ++k) {
                const int s = m + k * modules;
                SCOPED_TRACE(s);
                const double total = Published(server, s).totalsum;
                if (s != c.erased) {
                    EXPECT_EQ(total, kPreset);
                } else if (firstErased) {
                    EXPECT_NEAR(total, first.starts, 1);
                } else {
                    EXPECT_GT(total, 0);
                    EXPECT_LT(total, kPreset / 2 + 1);
                }
            }
        }
        PostMessageA(window, WM_CLOSE, 0, 0);
        server.WaitExit(kWaitMs);
    }
}
