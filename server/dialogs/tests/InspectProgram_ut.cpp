// "Test, &Inspect..." in korv.exe under Wine with a simulated module: the inspection shows the
// module's word format and monitor values, "Calibrate Inp.Delays" closes the settings dialog,
// the server's timer job runs the interactive calibration, which ends in "Edit Calibration
// Delays"; its OK writes the stored words to the module's delay registers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "CalRegsIds.h"
#include "FerroxSimControl.h"
#include "HardwDlgIds.h"
#include "InspectDlgIds.h"
#include "ProgramDialogs.h"
#include "ServerTestKit.h"

namespace {

constexpr int kStartMs = 60000;
constexpr int kCalibrationMs = 60000;

TEST(InspectProgram, InteractiveCalibrationFromTheInspectionEndsInTheDelaysDialog)
{
    ServerRun run;
    // "fastcalib=": the start-up calibrates in hardware, so no calibration is pending.
    run.ini = "devices=1\r\nupdaterate=200\r\nfastcalib=1\r\n";
    run.simulation = "devices=1\nrate=1000\nskew=0,2,0,-1,1,0,3,-2\nfpgatemp=45\n";
    ServerProcess server(run);
    HWND settings = OpenSettings(server, kStartMs);
    ASSERT_NE(settings, nullptr);
    PostClick(settings, IDC_HW_INSPECT);
    HWND inspect = WaitDialog(server.Pid(), "Inspect VEROR");
    ASSERT_NE(inspect, nullptr);
    EXPECT_EQ(DialogItemText(inspect, IDC_IN_FORMAT0).rfind("patch = ", 0), 0u);
    EXPECT_EQ(DialogItemText(inspect, IDC_IN_FORMAT0 + 1), "bit0..3: channel#    ( 4 bit)");
    EXPECT_EQ(DialogItemText(inspect, IDC_IN_MON13), "45.0") << "tfpga";
    EXPECT_EQ(DialogItemText(inspect, IDC_IN_MONGROUP), "ZM_A Voltages / Temp.");
    PostClick(inspect, IDC_IN_CALDELAYS);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(inspect) && !IsWindow(settings); }, 10000));

    HWND edit = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return DialogsOf(server.Pid(), "Edit Calibration Delays", &edit) > 0; }, kCalibrationMs));
    EXPECT_EQ(DialogItemText(edit, IDC_CR_EDIT0), "-2") << "STOP2 measured";
    EXPECT_EQ(DialogItemText(edit, IDC_CR_LABEL0), "A2");
    SendDlgItemMessageA(edit, IDC_CR_EDIT0, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("5"));
    PostClick(edit, IDOK);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(edit); }, 10000));

    FerroxControlBlock block{};
    ASSERT_TRUE(WaitUntil([&] {
        return ReadSimulationControl(server.ControlBlock(), &block) && DelayRegisters(block)[0] == 0x0500;
    }, 10000));
    EXPECT_EQ(DelayRegisters(block), (DelayWords{0x0500, 0x0100, 0x00FF, 0x02FD}));
}

} // namespace
