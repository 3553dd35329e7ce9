// A storm of commands in korv.exe under Wine with VORLIX open: the menu's acquisition commands,
// "LUMNEARCONTROL" lines, VORLIX's Actions (posted to its frame, as its toolbar gives them) and
// DDE executes from three threads at random gaps, every message left to close by itself, with a
// list file and the end-of-run saves, one module and two. No crash; the server answers within a
// second throughout; afterwards it takes a changing line within seconds; every list file's parts
// end with their trailers, their start markers are the simulation's sweeps, and every saved LUM
// file holds the run it names. KORV_STORM_SECONDS lengthens the storm for a run by hand.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DdeClient.h"
#include "FerroxSimControl.h"
#include "ListFileKit.h"
#include "Messages.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 60000;
const std::string kSimulation = "rate=2000\ncounts=fixed\nevents=1\ntimes=peaks\npeaks=1000\npeakwidth=200\n";

ServerRun Session(int modules)
{
    const std::string devices = "devices=" + std::to_string(modules) + "\n";
    ServerRun run;
    run.ini = devices + "updaterate=200\n";
    run.simulation = devices + kSimulation;
    run.displayProgram = true;
    std::string setup = "savedata=3\r\nautoinc=1\r\nlumfmt=1\r\nlumname=S.lum\r\nprena=4\r\nswpreset=4000\r\n";
    if (modules > 1) setup += "sysdef=4\r\n";
    run.files.push_back({"setup.ctl", setup});
    run.arguments = "/run=setup.ctl";
    return run;
}

int StormSeconds(int standard)
{
    const char* value = std::getenv("KORV_STORM_SECONDS");
    const int seconds = value ? std::atoi(value) : 0;
    return seconds > 0 ? seconds : standard;
}

double LumSweeps(const std::string& path)
{
    const std::string text = ReadWholeFile(path);
    const size_t at = text.find("SWEEPS: ");
    return at == std::string::npos ? -1 : std::strtod(text.c_str() + at + 8, nullptr);
}

uint64_t SimSweeps(const ServerProcess& server, int m)
{
    FerroxControlBlock control{};
    return ReadSimulationControl(server.ControlBlock(), &control) ? control.Module[m].Sweeps : 0;
}

void Storm(int modules, int seconds, unsigned seed)
{
    std::printf("storm: %d module(s), %d s, seed %u\n", modules, seconds, seed);
    ServerProcess server(Session(modules));
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    ProgramOfWindow display(kFrameClass);
    HWND frame = display.Wait(kStartupMs);
    ASSERT_NE(frame, nullptr);

    // The acquisition commands of every system there is, from the command tables.
    std::vector<uint32_t> ids{CmdStartAll};
    for (int s = 0; s < modules; ++s)
        for (const uint32_t* table : {kStartCmd, kHaltCmd, kContinueCmd, kEraseCmd}) ids.push_back(table[s]);
    const std::vector<std::string> lines = {"start", "halt", "cont", "erase", "Sversion", "swpreset=4000", "roimin=5"};

    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    std::atomic<ULONGLONG> slowest{0};
    std::atomic<int> unanswered{0};
    auto storm = [&](unsigned threadSeed, auto give) {
        std::mt19937 random(threadSeed);
        std::uniform_int_distribution<int> gap(10, 600);
        while (GetTickCount64() < end) {
            give(random);
            Sleep(static_cast<DWORD>(gap(random)));
        }
    };
    std::thread menus([&] {
        storm(seed + 1, [&](std::mt19937& r) {
            const uint32_t id = ids[r() % ids.size()];
            // Half to the server's menu, half as VORLIX's toolbar Actions.
            if (r() % 2) PostMessageA(window, WM_COMMAND, id, id == CmdErase1 ? MAKELPARAM(0, 1) : 0);
            else if (id != CmdStartAll) PostMessageA(frame, WM_COMMAND, id, 0);
        });
    });
    std::thread nearControl([&] {
        NearControlClient client(window);
        if (!client.WaitForSection(kWaitMs)) return;
        storm(seed + 2, [&](std::mt19937& r) { client.Run(lines[r() % lines.size()]); });
    });
    std::thread dde([&] {
        RawDdeClient client;
        const std::vector<HWND> servers = client.Initiate("KORV", "KORV-");
        if (servers.size() != 1) return;
        // A client of the protocol: the next execute after the acknowledgement of the last.
        storm(seed + 3, [&](std::mt19937& r) {
            client.ClearLog();
            if (client.Execute(servers[0], lines[r() % lines.size()])) client.WaitForMessage(WM_DDE_ACK, servers[0], kWaitMs);
        });
    });
    // The server answers within a second all the while.
    while (GetTickCount64() < end) {
        const ULONGLONG sent = GetTickCount64();
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result)) ++unanswered;
        const ULONGLONG took = GetTickCount64() - sent;
        if (took > slowest) slowest = took;
        Sleep(100);
    }
    menus.join();
    nearControl.join();
    dde.join();
    EXPECT_EQ(unanswered.load(), 0) << "slowest answer " << slowest.load() << " ms";
    ASSERT_FALSE(server.WaitExit(0)) << "the server ended";

    // The queue worked off within seconds: the Halts given after the storm have run, and a
    // changing line is taken.
    const ULONGLONG after = GetTickCount64();
    for (int s = 0; s < modules; ++s) PostMessageA(window, WM_COMMAND, kHaltCmd[s], 0);
    EXPECT_TRUE(WaitPublishedStates(server, modules, 0, 10000)) << "halted within 10 s after the storm";
    NearControlClient client(window);
    ASSERT_TRUE(client.WaitForSection(kWaitMs));
    EXPECT_EQ(client.RunWhenFree("swpreset=4000", 10000).reply, "OK");
    std::printf("storm: halted and a changing line taken %llu ms after the storm\n", GetTickCount64() - after);
    ASSERT_TRUE(WaitPublishedStates(server, modules, 0, kWaitMs));
    Sleep(2000);

    // The list files: whole parts, their markers the simulation's sweeps; the saves.
    uint64_t markers[2] = {};
    std::vector<std::pair<std::string, std::set<uint64_t>>> partEnds;
    for (const auto& entry : std::filesystem::directory_iterator(server.Folder())) {
        if (entry.path().extension() != ".lst") continue;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const ListParts p = ReadListParts(ReadWholeFile(entry.path().string()));
        EXPECT_TRUE(p.header);
        EXPECT_EQ(p.open, 0u) << "the last part closed by its trailer";
        // A run's save holds the sweeps of its parts since the last erase: an Erase of the
        // halted system between two parts clears them, the Continue after it counts anew.
        std::set<uint64_t> ends;
        std::vector<uint64_t> sums{0};
        for (const ListPart& part : p.closed) {
            EXPECT_EQ(part.trailerSweeps, part.markers) << "a trailer with its part's own sweeps";
            sums.push_back(sums.back() + part.markers);
            for (size_t from = 0; from + 1 < sums.size(); ++from) ends.insert(sums.back() - sums[from]);
        }
        markers[modules > 1 && name.back() == 'B' ? 1 : 0] += p.Markers();
        partEnds.push_back({name, ends});
    }
    for (int m = 0; m < modules; ++m) EXPECT_EQ(markers[m], SimSweeps(server, m)) << "module " << m;
    size_t saves = 0;
    for (const auto& entry : std::filesystem::directory_iterator(server.Folder())) {
        if (entry.path().extension() != ".lum" || entry.path().stem().string().rfind("S", 0) != 0) continue;
        const std::string name = entry.path().stem().string();
        const double sweeps = LumSweeps(entry.path().string());
        bool named = false;
        // One module: S001.lum beside S001.lst; two: SA001.lum of a run of module A (S003A.lst),
        // numbered on its own.
        for (const auto& [list, ends] : partEnds) {
            const bool same = modules == 1 ? list == name : list.back() == name[1];
            if (same && ends.count(static_cast<uint64_t>(sweeps))) named = true;
        }
        EXPECT_TRUE(named) << name << ".lum holds " << sweeps << " sweeps, no end of a part of its run";
        ++saves;
    }
    std::printf("storm: %zu list files, %zu saves\n", partEnds.size(), saves);
    if (::testing::Test::HasFailure()) {
        for (const auto& [list, ends] : partEnds) {
            std::printf("%s:", list.c_str());
            for (uint64_t e : ends) std::printf(" %llu", static_cast<unsigned long long>(e));
            std::printf("\n");
        }
        for (const auto& entry : std::filesystem::directory_iterator(server.Folder())) {
            if (entry.path().extension() != ".lum") continue;
            const std::string text = ReadWholeFile(entry.path().string());
            std::printf("%s:", entry.path().filename().string().c_str());
            for (size_t at = text.find("SWEEPS: "); at != std::string::npos; at = text.find("SWEEPS: ", at + 1))
                std::printf(" %s", text.substr(at + 8, 10).c_str());
            std::printf("\n");
        }
        const std::vector<std::string> ui = server.UiLog();
        for (size_t i = ui.size() > 40 ? ui.size() - 40 : 0; i < ui.size(); ++i) std::printf("ui: %s\n", ui[i].c_str());
    }
}

} // namespace

TEST(StormProgram, OneModule) { Storm(1, StormSeconds(30), 8611u); }
TEST(StormProgram, TwoModules) { Storm(2, StormSeconds(30), 8622u); }
