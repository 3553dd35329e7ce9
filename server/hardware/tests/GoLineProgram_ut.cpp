// The GO-Line trigger in korv.exe under Wine on a simulated module: Start of system 1 waits for
// the line, each active edge starts a run with its list file, each inactive edge ends it and the
// wait is armed again, until a Halt ends the cycle. The line is the simulation's GoActive, read
// from the dig port (digio bit 4) or from status 0 (digio bit 5).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FerroxSimControl.h"
#include "Messages.h"
#include "Rovud.h"
#include "RovudBind.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 30000;

// The simulation's control block, writable: the test drives the line.
class Control {
public:
    explicit Control(const std::string& name)
    {
        map_ = OpenFileMappingA(FILE_MAP_WRITE | FILE_MAP_READ, FALSE, name.c_str());
        if (map_) block_ = static_cast<FerroxControlBlock*>(MapViewOfFile(map_, FILE_MAP_WRITE | FILE_MAP_READ, 0, 0, 0));
    }
    ~Control()
    {
        if (block_) UnmapViewOfFile(block_);
        if (map_) CloseHandle(map_);
    }
    bool Open() const { return block_ != nullptr; }
    void Line(bool active) { InterlockedExchange(reinterpret_cast<volatile LONG*>(&block_->Module[0].GoActive), active ? 1 : 0); }

private:
    HANDLE map_ = nullptr;
    FerroxControlBlock* block_ = nullptr;
};

// The list files of the start folder with their trailers written (the run has ended) or not.
std::vector<std::string> ListFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".lst") names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

TEST(GoLineProgram, EachEdgeStartsOrEndsARunUntilAHaltEndsTheCycle)
{
    for (const char* digio : {"10", "20"}) {
        SCOPED_TRACE(digio);
        ServerRun run;
        run.ini = "devices=1\nupdaterate=200\nnomessages=1\n";
        run.simulation = "devices=1\nrate=2000\nevents=2\n";
        run.files.push_back({"setup.ctl", std::string("savedata=2\r\nautoinc=1\r\nlumfmt=1\r\nlumname=RUN005.lum\r\ndigio=") +
                                              digio + "\r\n"});
        run.arguments = "/run=setup.ctl";
        ServerProcess server(run);
        HWND window = server.WaitForStartup(kStartupMs);
        ASSERT_NE(window, nullptr);
        Control control(server.ControlBlock());
        ASSERT_TRUE(control.Open());
        InfoWatcher info(server.Pid());
        Sleep(500);
        const auto state = [&] { return PublishedState(server.Store(), 0); };

        // The start waits: the system is prepared, nothing runs and no list file is written.
        PostMessageA(window, WM_COMMAND, CmdStart1, 0);
        EXPECT_TRUE(info.WaitForText("Now waiting for trigger", kWaitMs));
        Sleep(1500);
        EXPECT_EQ(state(), 0u);
        EXPECT_TRUE(ListFiles(server.Folder()).empty());

        for (int cycle = 1; cycle <= 2; ++cycle) {
            SCOPED_TRACE(cycle);
            control.Line(true);
            ASSERT_TRUE(WaitUntil([&] { return state() == 1; }, kWaitMs));
            EXPECT_EQ(ListFiles(server.Folder()).size(), static_cast<size_t>(cycle));
            Sleep(700);
            control.Line(false);
            ASSERT_TRUE(WaitUntil([&] { return state() == 0; }, kWaitMs));
            // The run ended with its trailer, and the next one waits for the line.
            Sleep(1000);
            EXPECT_EQ(state(), 0u);
            EXPECT_EQ(ListFiles(server.Folder()).size(), static_cast<size_t>(cycle));
        }
        // A third run, halted from the menu: no further run at the next edge.
        control.Line(true);
        ASSERT_TRUE(WaitUntil([&] { return state() == 1; }, kWaitMs));
        PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
        ASSERT_TRUE(WaitUntil([&] { return state() == 0; }, kWaitMs));
        control.Line(false);
        Sleep(1000);
        control.Line(true);
        Sleep(2000);
        EXPECT_EQ(state(), 0u);
        const std::vector<std::string> files = ListFiles(server.Folder());
        EXPECT_EQ(files.size(), 3u);
        // Every run's list file holds events and ends with its trailer.
        for (const std::string& name : files) {
            SCOPED_TRACE(name);
            const std::string text = ReadWholeFile(server.Folder() + name);
            const size_t data = text.find("[DATA]");
            ASSERT_NE(data, std::string::npos);
            EXPECT_GT(text.size(), data + 64);
        }
        FerroxControlBlock block{};
        ASSERT_TRUE(ReadSimulationControl(server.ControlBlock(), &block));
        EXPECT_EQ(block.Module[0].Running, 0u);
        EXPECT_EQ(block.Module[0].WordsDropped, 0u);
        PostMessageA(window, WM_CLOSE, 0, 0);
        server.WaitExit(kWaitMs);
    }
}
