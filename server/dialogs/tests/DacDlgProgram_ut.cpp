// "In&puts..." of "KORV Settings" in korv.exe under Wine with a simulated module: the threshold of
// "CH 1" changed across the process boundary, OK in both dialogs, and the module's DAC of that
// input given the new code plus the module's offset.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "DacDlgIds.h"
#include "HardwDlgIds.h"
#include "ProgramDialogs.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kDacChannelCh1 = 1;
constexpr int kCh1Edit = 1186;

TEST(DacDlgProgram, ThresholdOfCh1ReachesTheModulesDac)
{
    ServerRun run;
    run.ini = "devices=1\r\n";
    run.simulation = "devices=1\ndacoffsets=3,-6,0,0,0,0,0,0\n";
    ServerProcess server(run);
    HWND settings = OpenSettings(server, kStartMs);
    ASSERT_NE(settings, nullptr);
    PostClick(settings, IDC_HW_INPUTS);
    HWND dac = WaitDialog(server.Pid(), "Input Thresholds and ROI Presets");
    ASSERT_NE(dac, nullptr);
    SendDlgItemMessageA(dac, kCh1Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("0.5"));
    PostClick(dac, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dac); }, 10000));
    // 0.5 V is code 1548; the module's offset of that input is -6.
    EXPECT_EQ(LastDacCode(server.ControlBlock(), 0, kDacChannelCh1), 1542) << "programmed by the threshold dialog's OK";
    PostClick(settings, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(settings); }, 10000));
    EXPECT_EQ(LastDacCode(server.ControlBlock(), 0, kDacChannelCh1), 1542) << "and kept by the settings' commit";
}

} // namespace
