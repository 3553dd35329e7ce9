// An impatient user in korv.exe under Wine on a simulated module: Halt and Continue in random
// order at random gaps while the run writes its list file under a sweep preset. A command that
// arrives while another one shows a message or a question waits for its end: the server never
// runs one command inside another, keeps running, and its list file holds every sweep the module
// made, each part of the run closed by its trailer.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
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
constexpr int kCommands = 300;

StatusData Published(const ServerProcess& server)
{
    StatusData st{};
    StoredStatusRecord(server.Store(), 0, &st);
    return st;
}

// The parts of a list file of 4-byte words: the start markers between two trailers (a trailer
// is the word pair 0x61, 0x62, then 0x71, 0x72 and 0x81, 0x82), and those after the last.
struct Parts {
    std::vector<size_t> markers; // of each part that a trailer closed
    size_t open = 0;             // after the last trailer
};

Parts ListParts(const std::string& text)
{
    Parts p;
    const size_t bytes = DataBytes(text);
    const unsigned char* w = reinterpret_cast<const unsigned char*>(text.data()) + text.size() - bytes;
    const size_t words = bytes / 4;
    auto word = [&](size_t i) { return static_cast<uint32_t>(w[4 * i] | w[4 * i + 1] << 8 | w[4 * i + 2] << 16 | uint32_t{w[4 * i + 3]} << 24); };
    for (size_t i = 0; i < words; ++i) {
        if (i + 5 < words && (word(i) & 0xFF) == 0x61 && (word(i + 1) & 0xFF) == 0x62 && (word(i + 2) & 0xFF) == 0x71 &&
            (word(i + 4) & 0xFF) == 0x81 && (word(i + 5) & 0xFF) == 0x82) {
            p.markers.push_back(p.open);
            p.open = 0;
            i += 5;
            continue;
        }
        p.open += (word(i) & 15) == 6;
    }
    return p;
}

} // namespace

TEST(HaltContinueProgram, AnImpatientUserLosesNoSweepAndNoCommandRunsInsideAnother)
{
    ServerRun run;
    run.ini = "devices=1\nupdaterate=200\n";
    run.simulation = "devices=1\nrate=2000\ncounts=fixed\nevents=1\ntimes=peaks\npeaks=1000\npeakwidth=200\n";
    run.uiAnswer = "7"; // a question that should not come ("Sweep Preset reached!") is answered No
    run.files.push_back({"setup.ctl", "savedata=2\r\nautoinc=1\r\nlumfmt=1\r\nlumname=HC.lum\r\nprena=4\r\nswpreset=400000\r\n"});
    run.arguments = "/run=setup.ctl";
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    // The refusals ("Measurement is running!", "FIFO Data read out in progress!") closed at once.
    InfoWatcher infos(server.Pid(), InfoWatcher::Press::Ok);
    Sleep(500);

    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    std::mt19937 random(78);
    std::uniform_int_distribution<int> gap(20, 500), halt(0, 1);
    for (int i = 0; i < kCommands; ++i) {
        PostMessageA(window, WM_COMMAND, halt(random) ? CmdHalt1 : CmdContinue1, 0);
        Sleep(static_cast<DWORD>(gap(random)));
        ASSERT_NE(FindWindowA("KORV Server", nullptr), nullptr) << "the server ended after " << i << " commands";
    }
    // The last word is the user's Halt, once everything posted has run.
    Sleep(1000);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitUntil([&] { return PublishedState(server.Store(), 0) == 0; }, kWaitMs));
    Sleep(1500);
    DWORD code = 0;
    ASSERT_FALSE(server.WaitExit(0, &code)) << "korv.exe ended with " << code;

    FerroxControlBlock control{};
    ASSERT_TRUE(ReadSimulationControl(server.ControlBlock(), &control));
    const FerroxModuleControl& sim = control.Module[0];
    const StatusData st = Published(server);
    // The start's list file, and those of further starts (none should come).
    Parts parts;
    for (const auto& entry : std::filesystem::directory_iterator(server.Folder())) {
        if (entry.path().extension() != ".lst") continue;
        const Parts file = ListParts(ReadWholeFile(entry.path().string()));
        parts.markers.insert(parts.markers.end(), file.markers.begin(), file.markers.end());
        parts.open += file.open;
    }
    size_t markers = parts.open;
    for (size_t m : parts.markers) markers += m;
    EXPECT_EQ(sim.WordsDropped, 0u);
    EXPECT_GT(st.sweeps, 0);
    EXPECT_LT(st.sweeps, 400000) << "the preset was not to be reached";
    EXPECT_EQ(static_cast<double>(sim.Sweeps), st.sweeps);
    EXPECT_EQ(static_cast<double>(markers), st.sweeps) << "every sweep in the list file";
    EXPECT_EQ(parts.open, 0u) << "the last part closed by its trailer";
    EXPECT_GT(parts.markers.size(), 1u);
    for (size_t m : parts.markers) EXPECT_GT(m, 0u) << "a trailer for every part, none twice";
    for (const std::string& line : server.UiLog())
        EXPECT_EQ(line.find("Preset reached"), std::string::npos) << line;
}
