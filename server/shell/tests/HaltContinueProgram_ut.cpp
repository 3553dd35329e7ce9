// An impatient user in korv.exe under Wine on simulated modules: Halt and Continue (and Start of
// all and Erase) in random order at random gaps while the run writes its list files under a
// sweep preset, refusals partly pressed and partly left to close by themselves. The server keeps
// running, its list files hold every sweep the modules made, and each part of a run is closed by
// a trailer that counts its own sweeps.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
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

// True when the server has been idle for a second and a half: no operation ran when a settings
// line was given (it would have been refused), every module halted and no sweep made, in three
// looks half a second apart.
bool WorkedOff(const ServerProcess& server, NearControlClient& client, int modules)
{
    uint64_t sweeps = ~uint64_t{0};
    for (int look = 0; look < 3; ++look) {
        if (look) Sleep(500);
        if (client.Run("swpreset=400000").reply != "OK") return false;
        FerroxControlBlock control{};
        if (!ReadSimulationControl(server.ControlBlock(), &control)) return false;
        uint64_t now = 0;
        for (int m = 0; m < modules; ++m) {
            if (PublishedState(server.Store(), m) != 0) return false;
            now += control.Module[m].Sweeps;
        }
        if (look && now != sweeps) return false;
        sweeps = now;
    }
    return true;
}

// An impatient user: `commands` of Halt and Continue (and, when `mixed`, Start of all and the
// command "erase") in random order at random 20-500 ms gaps, the refusals of alternate stretches
// pressed at once and the others left to close by themselves.
void ImpatientUser(int modules, bool mixed, int commands, unsigned seed)
{
    const std::string devices = "devices=" + std::to_string(modules) + "\n";
    ServerRun run;
    run.ini = devices + "updaterate=200\n";
    run.simulation = devices + "rate=2000\ncounts=fixed\nevents=1\ntimes=peaks\npeaks=1000\npeakwidth=200\n";
    run.uiAnswer = "7"; // a question that should not come ("Sweep Preset reached!") is answered No
    run.files.push_back({"setup.ctl", "savedata=2\r\nautoinc=1\r\nlumfmt=1\r\nlumname=HC.lum\r\nprena=4\r\nswpreset=400000\r\n"});
    run.arguments = "/run=setup.ctl";
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    NearControlClient client(window);
    ASSERT_TRUE(client.WaitForSection(kStartupMs));
    Sleep(500);
    std::printf("seed %u, %d module(s), %s\n", seed, modules, mixed ? "with Start of all and erase" : "Halt and Continue");

    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, modules, 1, kWaitMs));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> gap(20, 500), pick(0, mixed ? 9 : 1);
    std::unique_ptr<InfoWatcher> pressing;
    for (int i = 0; i < commands; ++i) {
        // Stretches of 25 commands: the refusals pressed at once, then left alone.
        if (i % 25 == 0) pressing = (i / 25) % 2 ? nullptr : std::make_unique<InfoWatcher>(server.Pid(), InfoWatcher::Press::Ok);
        const int c = pick(random);
        if (c == 8) PostMessageA(window, WM_COMMAND, CmdStartAll, 0);
        else if (c == 9) PostMessageA(window, WM_COMMAND, CmdErase1, MAKELPARAM(0, 1));
        else PostMessageA(window, WM_COMMAND, c % 2 ? CmdHalt1 : CmdContinue1, 0);
        Sleep(static_cast<DWORD>(gap(random)));
        ASSERT_NE(FindWindowA("KORV Server", nullptr), nullptr) << "the server ended after " << i << " commands";
    }
    pressing.reset();
    // The last word is the user's Halt. The commands posted before it may still wait their
    // turn (a Start of all or an erase waits for the end of the run it halted), and a Halt given
    // while a run reads out asks whether to end the read-out, which this user declines, so the
    // Start of all that waited begins its run after it: the user halts again until the server
    // has worked everything off, when it takes a settings line again and its modules stay halted.
    const ULONGLONG giveUp = GetTickCount64() + kWaitMs;
    bool workedOff = false;
    while (!workedOff && GetTickCount64() < giveUp) {
        PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
        workedOff = WaitUntil([&] { return WorkedOff(server, client, modules); }, 5000);
    }
    ASSERT_TRUE(workedOff);
    DWORD code = 0;
    ASSERT_FALSE(server.WaitExit(0, &code)) << "korv.exe ended with " << code;

    FerroxControlBlock control{};
    ASSERT_TRUE(ReadSimulationControl(server.ControlBlock(), &control));
    for (int m = 0; m < modules; ++m) {
        SCOPED_TRACE(testing::Message() << "module " << static_cast<char>('A' + m));
        const FerroxModuleControl& sim = control.Module[m];
        StatusData st{};
        StoredStatusRecord(server.Store(), m, &st);
        // Every run's list file (HC001.lst or HC001A.lst ...), in the order of their numbers.
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(server.Folder())) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() != ".lst") continue;
            if (modules > 1 && name[name.size() - 5] != 'A' + m) continue;
            files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        ASSERT_FALSE(files.empty());
        size_t markers = 0;
        ListParts last;
        for (const auto& file : files) {
            SCOPED_TRACE(file.filename().string());
            const ListParts parts = ReadListParts(ReadWholeFile(file.string()));
            EXPECT_TRUE(parts.header);
            EXPECT_EQ(parts.open, 0u) << "the last part closed by its trailer";
            for (const ListPart& part : parts.closed)
                EXPECT_EQ(part.trailerSweeps, part.markers) << "a trailer with its own part's sweeps";
            markers += parts.Markers();
            last = parts;
        }
        EXPECT_EQ(sim.WordsDropped, 0u);
        EXPECT_LT(st.sweeps, 400000) << "the preset was not to be reached";
        EXPECT_EQ(static_cast<double>(markers), static_cast<double>(sim.Sweeps)) << "every sweep in a list file";
        // The status counts the last run's sweeps since its spectra were last erased: an erase
        // of the halted system clears them between two parts, and a continue goes on writing
        // the same list file.
        std::vector<double> sinceErase{0};
        for (size_t k = last.closed.size(); k-- > 0;)
            sinceErase.push_back(sinceErase.back() + static_cast<double>(last.closed[k].markers));
        if (mixed) {
            EXPECT_NE(std::find(sinceErase.begin(), sinceErase.end(), st.sweeps), sinceErase.end())
                << st.sweeps << " sweeps shown: the sweeps of the last run's latest parts";
        }
        if (!mixed) {
            EXPECT_GT(st.sweeps, 0);
            EXPECT_EQ(sinceErase.back(), st.sweeps) << "the last run's sweeps in its list file";
            EXPECT_EQ(files.size(), 1u) << "no further start";
        }
    }
    for (const std::string& line : server.UiLog())
        EXPECT_EQ(line.find("Preset reached"), std::string::npos) << line;
}

} // namespace

TEST(HaltContinueProgram, AnImpatientUserLosesNoSweepAndEveryPartHasItsTrailer)
{
    ImpatientUser(1, false, 200, 78);
}

TEST(HaltContinueProgram, WithStartOfAllAndEraseMixedIn)
{
    ImpatientUser(1, true, 120, 85);
}

TEST(HaltContinueProgram, WithTwoModules)
{
    ImpatientUser(2, true, 120, 86);
}
