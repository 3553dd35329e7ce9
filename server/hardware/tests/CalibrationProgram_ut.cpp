// The input-delay calibration by a measurement in korv.exe under Wine, run by the timer job for
// a module whose delays are not saved ("fastcalib=0"): the simulated module delays each input's
// pulses by its skew; the words written to the delay registers follow from the peaks. A module
// that generates nothing fails the calibration and keeps its former words.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FerroxSimControl.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kCalibrationMs = 60000;

std::string TextStarting(const std::vector<std::string>& texts, const std::string& start)
{
    for (const std::string& t : texts)
        if (t.rfind(start, 0) == 0) return t;
    return "";
}

ServerRun Calibration(const std::string& simulation)
{
    ServerRun run;
    run.ini = "devices=1\nupdaterate=200\nfastcalib=0\n";
    run.simulation = "devices=1\nrate=1000\n" + simulation;
    return run;
}

} // namespace

TEST(CalibrationProgram, TheTimerJobMeasuresThePulsesAndWritesTheDelayWords)
{
    // Model 6: STOP1 (input code 8) is the reference, the bytes start with STOP2.
    ServerProcess server(Calibration("skew=0,2,0,-1,1,0,3,-2\n"));
    ASSERT_NE(server.WaitForStartup(kStartupMs), nullptr);
    auto info = std::make_unique<InfoWatcher>(server.Pid());
    ASSERT_TRUE(WaitUntil([&] { return !TextStarting(info->Texts(), "Result:").empty(); }, kCalibrationMs));
    const std::string result = TextStarting(info->Texts(), "Result:");
    EXPECT_NE(result.find("-2 0 1 -1 0 -3 2"), std::string::npos) << result;
    FerroxControlBlock block{};
    ASSERT_TRUE(ReadSimulationControl(server.ControlBlock(), &block));
    // Peaks at 10 + skew: bytes -skew, packed from STOP2 (speed code 7: no scaling).
    EXPECT_EQ(DelayRegisters(block), (DelayWords{0xFE00, 0x0100, 0x00FF, 0x02FD}));
    EXPECT_TRUE(TextStarting(info->Texts(), "Calibration of input Delays failed").empty());
}

TEST(CalibrationProgram, AModuleThatGeneratesNothingFailsAndKeepsItsWords)
{
    ServerRun run = Calibration("skew=0,2,0,-1,1,0,3,-2\n");
    ServerProcess server(run);
    // Paused before the timer job starts the calibration (10 s after the start-up).
    FerroxControlBlock* control = nullptr;
    HANDLE map = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        map = OpenFileMappingA(FILE_MAP_WRITE | FILE_MAP_READ, FALSE, server.ControlBlock().c_str());
        return map != nullptr;
    }, kStartupMs));
    control = static_cast<FerroxControlBlock*>(MapViewOfFile(map, FILE_MAP_WRITE | FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(control, nullptr);
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&control->Module[0].Paused), 1);
    ASSERT_NE(server.WaitForStartup(kStartupMs), nullptr);
    InfoWatcher info(server.Pid());
    EXPECT_TRUE(WaitUntil([&] { return !TextStarting(info.Texts(), "Calibration of input Delays failed").empty(); },
                          kCalibrationMs));
    EXPECT_TRUE(TextStarting(info.Texts(), "Result:").empty());
    FerroxControlBlock block{};
    ASSERT_TRUE(ReadSimulationControl(server.ControlBlock(), &block));
    // The former words (none saved: 0) replace the preset taps.
    EXPECT_EQ(DelayRegisters(block), (DelayWords{0, 0, 0, 0}));
    UnmapViewOfFile(control);
    CloseHandle(map);
}
