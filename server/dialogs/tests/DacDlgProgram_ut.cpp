// "In&puts..." of "KORV Settings" in korv.exe under Wine with a simulated module: the threshold of
// "CH 1" changed across the process boundary, OK in both dialogs, and the module's DAC of that
// input given the new code plus the module's offset.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "DacDlgIds.h"
#include "HardwDlgIds.h"
#include "Messages.h"
#include "ProgramDialogs.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kDacChannelCh1 = 1;
constexpr int kCh1Edit = 1186;

// The code last written to a DAC channel of module m, from the simulated modules' register
// log (0x38 = code << 4, then 0x37 = channel | 0x30); -1 when none is in the log.
int LastDacCode(const std::string& block, int m, int channel)
{
    HANDLE map = OpenFileMappingA(FILE_MAP_READ, FALSE, block.c_str());
    if (!map) return -1;
    int last = -1;
    if (const auto* c = static_cast<const FerroxControlBlock*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0))) {
        const uint32_t end = c->WriteLogNext;
        const uint32_t from = end > kFerroxWriteLogSize ? end - kFerroxWriteLogSize : 0u;
        int code = -1;
        for (uint32_t i = from; i < end; ++i) {
            const FerroxWriteLogEntry& e = c->WriteLog[i % kFerroxWriteLogSize];
            if (e.Module != m) continue;
            if (e.Reg == 0x38) code = e.Value >> 4;
            if (e.Reg == 0x37 && (e.Value & 0x0F) == channel) last = code;
        }
        UnmapViewOfFile(c);
    }
    CloseHandle(map);
    return last;
}

TEST(DacDlgProgram, ThresholdOfCh1ReachesTheModulesDac)
{
    ServerRun run;
    run.ini = "devices=1\r\n";
    run.simulation = "devices=1\ndacoffsets=3,-6,0,0,0,0,0,0\n";
    ServerProcess server(run);
    HWND main = server.WaitForStartup(kStartMs);
    ASSERT_NE(main, nullptr);

    PostMessageA(main, WM_COMMAND, CmdHardwareDlg, 0);
    HWND settings = WaitDialog(server.Pid(), "KORV Settings");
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
