// A run's events and the queue of operations in korv.exe under Wine on simulated modules: the
// end of a run that comes during another command's message ends that run (its trailer, its
// save) and no other; a continue writes on its own run's list file and never begins one without
// its header; an Erase restarts its run before a Halt given after it; one close; a posted Halt is
// never refused as busy while another program's line is handled.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FerroxSimControl.h"
#include "ListFileKit.h"
#include "Messages.h"
#include "ServerTestKit.h"
#include "SettingsRecords.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 60000;
const std::string kSimulation = "rate=2000\ncounts=fixed\nevents=1\ntimes=peaks\npeaks=1000\npeakwidth=200\n";

// One server with `modules` simulated modules and the control file `setup` run at its start.
ServerRun Session(int modules, const std::string& setup)
{
    const std::string devices = "devices=" + std::to_string(modules) + "\n";
    ServerRun run;
    run.ini = devices + "updaterate=200\n";
    run.simulation = devices + kSimulation;
    run.files.push_back({"setup.ctl", setup});
    run.arguments = "/run=setup.ctl";
    return run;
}

ListParts ReadParts(const std::string& path) { return ReadListParts(ReadWholeFile(path)); }

// The "SWEEPS: " of a LUM file's report block; -1 when there is none.
double LumSweeps(const std::string& path)
{
    const std::string text = ReadWholeFile(path);
    const size_t at = text.find("SWEEPS: ");
    return at == std::string::npos ? -1 : std::strtod(text.c_str() + at + 8, nullptr);
}

bool Exists(const ServerProcess& server, const std::string& name) { return std::filesystem::exists(server.Folder() + name); }

uint64_t SimSweeps(const ServerProcess& server, int m)
{
    FerroxControlBlock control{};
    return ReadSimulationControl(server.ControlBlock(), &control) ? control.Module[m].Sweeps : 0;
}

void ExpectWholeParts(const ListParts& p, size_t parts)
{
    EXPECT_TRUE(p.header);
    EXPECT_EQ(p.open, 0u) << "the last part closed by its trailer";
    EXPECT_EQ(p.closed.size(), parts);
    for (const ListPart& part : p.closed) EXPECT_EQ(part.trailerSweeps, part.markers) << "a trailer with its part's own sweeps";
}

} // namespace

// A run that ends while a refusal's message shows, with Start of all and a Continue waiting: the
// ended run has its trailer and its save, the next run measures to its own preset.
TEST(RunEventsProgram, ARunsEndDuringAMessageEndsThatRunAndNoOther)
{
    ServerProcess server(Session(1, "savedata=3\r\nautoinc=1\r\nlumfmt=1\r\nlumname=P.lum\r\nprena=4\r\nswpreset=6000\r\n"));
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    Sleep(1500);
    PostMessageA(window, WM_COMMAND, CmdContinue1, 0); // refused: 3 s, left to close by itself
    Sleep(200);
    PostMessageA(window, WM_COMMAND, CmdStartAll, 0);
    PostMessageA(window, WM_COMMAND, CmdContinue1, 0);
    ASSERT_TRUE(WaitUntil([&] { return Exists(server, "P002.lum"); }, kWaitMs)) << "the second run's end";
    Sleep(1000);
    EXPECT_EQ(PublishedState(server.Store(), 0), 0u);
    EXPECT_FALSE(Exists(server, "P003.lst"));
    // The refusal's message lets what waits run: Start of all may halt the first run before its
    // preset. Each run's list file and save hold that run, the second one measured to its preset.
    size_t markers = 0;
    for (const char* run : {"P001", "P002"}) {
        SCOPED_TRACE(run);
        const ListParts p = ReadParts(server.Folder() + run + ".lst");
        ExpectWholeParts(p, 1);
        EXPECT_GT(p.Markers(), 0u);
        EXPECT_EQ(LumSweeps(server.Folder() + run + ".lum"), static_cast<double>(p.Markers())) << "the save holds the run it names";
        markers += p.Markers();
    }
    EXPECT_EQ(ReadParts(server.Folder() + "P002.lst").Markers(), 6000u);
    EXPECT_EQ(SimSweeps(server, 0), markers);
}

// A continue with nothing to continue is refused and begins no list file; a start right after
// the start-up goes through.
TEST(RunEventsProgram, AContinueWithNothingToContinueIsRefusedAndAStartGoesThrough)
{
    ServerProcess server(Session(1, "savedata=2\r\nautoinc=1\r\nlumfmt=1\r\nlumname=N.lum\r\n"));
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    InfoWatcher infos(server.Pid(), InfoWatcher::Press::Ok);
    PostMessageA(window, WM_COMMAND, CmdContinue1, 0);
    ASSERT_TRUE(infos.WaitForText("Nothing to continue! \nPlease start a measurement first!", kWaitMs));
    Sleep(500);
    EXPECT_EQ(PublishedState(server.Store(), 0), 0u);
    for (const auto& entry : std::filesystem::directory_iterator(server.Folder()))
        EXPECT_NE(entry.path().extension(), ".lst") << entry.path().filename();
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    Sleep(1000);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    Sleep(500);
    ExpectWholeParts(ReadParts(server.Folder() + "N001.lst"), 1);
    for (const std::string& text : infos.Texts()) EXPECT_EQ(text.find("read out"), std::string::npos) << text;
}

// Two systems with auto-increment: a continue of system 2 after system 1's start writes on
// system 2's own list file.
TEST(RunEventsProgram, AContinueWritesOnItsRunsListFileWhateverAnotherSystemStarted)
{
    ServerProcess server(Session(2, "savedata=2\r\nautoinc=1\r\nlumfmt=1\r\nlumname=H.lum\r\nsysdef=4\r\n"));
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    InfoWatcher infos(server.Pid(), InfoWatcher::Press::Ok);
    const auto stateB = [&] { return PublishedState(server.Store(), 1); };
    for (uint32_t id : {CmdStart2, CmdHalt2, CmdStart1, CmdContinue2, CmdHalt2, CmdHalt1}) {
        SCOPED_TRACE(id);
        PostMessageA(window, WM_COMMAND, id, 0);
        const uint32_t want = id == CmdStart2 || id == CmdContinue2 ? 1 : 0;
        if (id != CmdStart1 && id != CmdHalt1) {
            ASSERT_TRUE(WaitUntil([&] { return stateB() == want; }, kWaitMs));
        }
        Sleep(1000);
    }
    ASSERT_TRUE(WaitUntil([&] { return PublishedState(server.Store(), 0) == 0; }, kWaitMs));
    Sleep(500);
    const ListParts b = ReadParts(server.Folder() + "H001B.lst");
    ExpectWholeParts(b, 2);
    EXPECT_EQ(b.Markers(), SimSweeps(server, 1)) << "both parts of system 2's run in its file";
    EXPECT_FALSE(Exists(server, "H002B.lst"));
    ExpectWholeParts(ReadParts(server.Folder() + "H002A.lst"), 1);
}

// An Erase of a measuring system restarts its run before the Halt given right after it: the
// system ends halted, both runs' list files closed by their trailers.
TEST(RunEventsProgram, AnEraseRestartsTheRunBeforeAHaltGivenAfterIt)
{
    ServerProcess server(Session(1, "savedata=2\r\nautoinc=1\r\nlumfmt=1\r\nlumname=E.lum\r\n"));
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    InfoWatcher infos(server.Pid(), InfoWatcher::Press::Ok);
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    Sleep(1000);
    PostMessageA(window, WM_COMMAND, CmdErase1, MAKELPARAM(0, 1));
    Sleep(300);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    Sleep(3000);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs));
    Sleep(2000);
    EXPECT_EQ(PublishedState(server.Store(), 0), 0u) << "the Halt came last";
    const ListParts first = ReadParts(server.Folder() + "E001.lst"), second = ReadParts(server.Folder() + "E002.lst");
    ExpectWholeParts(first, 1);
    ExpectWholeParts(second, 1);
    EXPECT_EQ(first.Markers() + second.Markers(), SimSweeps(server, 0));
}

// Two closes 50 ms apart during a run, and a Start behind them: one close, whose questions come
// once; nothing behind it runs.
TEST(RunEventsProgram, ASecondCloseIsDroppedAndNothingBehindTheCloseRuns)
{
    ServerProcess server(Session(1, "savedata=2\r\nautoinc=1\r\nlumfmt=1\r\nlumname=CL.lum\r\n"));
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    Sleep(1000);
    PostMessageA(window, WM_CLOSE, 0, 0);
    Sleep(50);
    PostMessageA(window, WM_CLOSE, 0, 0);
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(server.WaitExit(kWaitMs));
    int stops = 0, saves = 0;
    for (const std::string& line : server.UiLog()) {
        stops += line.find("Ok to stop?") != std::string::npos;
        saves += line.find("Save Settings ?") != std::string::npos;
    }
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(saves, 1);
    ExpectWholeParts(ReadParts(server.Folder() + "CL001.lst"), 1);
    EXPECT_FALSE(Exists(server, "CL002.lst")) << "a start ran behind the close";
}

// A Halt posted while another program's "LUMNEARCONTROL" line shows a message waits and then
// halts: it is not refused as busy.
TEST(RunEventsProgram, APostedHaltDuringAnotherProgramsLineWaitsAndHalts)
{
    ServerProcess server(Session(1, "savedata=0\r\n"));
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    ASSERT_TRUE(WaitPublishedStates(server, 1, 1, kWaitMs));
    InfoWatcher infos(server.Pid());
    std::atomic<bool> answered{false};
    std::thread line([&] {
        NearControlClient client(window);
        if (client.WaitForSection(kWaitMs)) client.Run("waitinfo 3000 Please wait");
        answered = true;
    });
    ASSERT_TRUE(infos.WaitForText("Please wait", kWaitMs));
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    line.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(WaitPublishedStates(server, 1, 0, kWaitMs)) << "the Halt ran after the line";
    for (const std::string& text : infos.Texts()) EXPECT_EQ(text.find("busy"), std::string::npos) << text;
}
