// The GO-Line trigger with "MIN_RATE=" set, in korv.exe under Wine on a simulated module: the
// stop of a run pauses 180 ms with messages flowing before it switches off the minimum-rate bits
// and the inputs, and in that pause the run can end and the line arm and launch the next one. The
// next run must still count on its inputs and be ended by the line.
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

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 30000;

// The simulation's control block, writable: the test drives the line.
class Line {
public:
    explicit Line(const std::string& name)
    {
        map_ = OpenFileMappingA(FILE_MAP_WRITE | FILE_MAP_READ, FALSE, name.c_str());
        if (map_) block_ = static_cast<FerroxControlBlock*>(MapViewOfFile(map_, FILE_MAP_WRITE | FILE_MAP_READ, 0, 0, 0));
    }
    ~Line()
    {
        if (block_) UnmapViewOfFile(block_);
        if (map_) CloseHandle(map_);
    }
    bool Open() const { return block_ != nullptr; }
    void Set(bool active) { InterlockedExchange(reinterpret_cast<volatile LONG*>(&block_->Module[0].GoActive), active ? 1 : 0); }

private:
    HANDLE map_ = nullptr;
    FerroxControlBlock* block_ = nullptr;
};

// Event words of the inputs (not start markers) among a list file's words; 64-bit formats carry
// the input code in the low 4 bits of the first byte, as the start markers do.
size_t InputEvents(const std::string& text)
{
    const size_t width = WordWidth(text);
    const size_t bytes = DataBytes(text);
    const unsigned char* words = reinterpret_cast<const unsigned char*>(text.data()) + text.size() - bytes;
    size_t events = 0;
    for (size_t at = 0; at + width <= bytes; at += width) events += (words[at] & 15) >= 8;
    return events;
}

} // namespace

// The line goes inactive and at once active again, cycle after cycle. At a few sweeps a second
// the FIFO is often empty when the line stops the run, whose readout then ends within the stop's
// pause: the run ends and the next one is armed in it. Every run counts one event a sweep on each
// of its eight inputs, and every run ends at the line's next inactive edge.
TEST(GoLineMinRateProgram, AStopsPauseNeverTouchesTheNextRun)
{
    constexpr int kCycles = 8;
    ServerRun run;
    run.ini = "devices=1\nupdaterate=200\nnomessages=1\nMIN_RATE=1\n";
    run.simulation = "devices=1\nrate=5\ncounts=fixed\nevents=1\n";
    run.files.push_back({"setup.ctl", "savedata=2\r\nautoinc=1\r\nlumfmt=1\r\nlumname=RUN005.lum\r\ndigio=10\r\n"});
    run.arguments = "/run=setup.ctl";
    ServerProcess server(run);
    HWND window = server.WaitForStartup(kStartupMs);
    ASSERT_NE(window, nullptr);
    Line line(server.ControlBlock());
    ASSERT_TRUE(line.Open());
    Sleep(500);
    const auto state = [&] { return PublishedState(server.Store(), 0); };

    PostMessageA(window, WM_COMMAND, CmdStart1, 0);
    Sleep(1500);
    line.Set(true);
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(WaitUntil([&] { return state() == 1; }, kWaitMs)) << "launched";
        Sleep(1200);
        // Inactive until the run has stopped, then active again at once.
        line.Set(false);
        ASSERT_TRUE(WaitUntil([&] { return state() != 1; }, kWaitMs)) << "stopped by the line";
        line.Set(true);
    }
    ASSERT_TRUE(WaitUntil([&] { return state() == 1; }, kWaitMs));
    Sleep(1200);
    PostMessageA(window, WM_COMMAND, CmdHalt1, 0);
    ASSERT_TRUE(WaitUntil([&] { return state() == 0; }, kWaitMs));
    line.Set(false);
    Sleep(1000);

    std::vector<std::string> lists;
    for (const auto& entry : std::filesystem::directory_iterator(server.Folder()))
        if (entry.path().extension() == ".lst") lists.push_back(entry.path().string());
    std::sort(lists.begin(), lists.end());
    EXPECT_EQ(lists.size(), static_cast<size_t>(kCycles + 1));
    for (const std::string& name : lists) {
        SCOPED_TRACE(name);
        const std::string text = ReadWholeFile(name);
        const size_t sweeps = StartMarkers(text);
        EXPECT_GT(sweeps, 0u);
        EXPECT_EQ(InputEvents(text), 8 * sweeps);
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    server.WaitExit(kWaitMs);
}
