// The programs together as a user calibrates a spectrum and starts them again: korv.exe starts
// VORLIX.EXE, a calibration of A2 is set through the server's control language, the settings
// are saved at the close, and after the server and VORLIX are started again VORLIX reads out
// the same calibrated positions. What VORLIX reads out is asked from outside ("VORLIXReadout").
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DrawnReport.h"
#include "Messages.h"
#include "ServerTestKit.h"
#include "VorlixProbe.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 20000;
constexpr int kInputs = 8;
constexpr int kChannel = 400;   // the channel read out

// A2 (spectrum 1 of one module) calibrated as 50 + 0.5 x channel keV.
constexpr char kCalibration[] = "[CHN2]\r\ncaloff=50\r\ncalfact=0.5\r\ncaluse=1\r\ncalunit=keV\r\n";
constexpr int64_t kA2Readout = (50 * 1000) + (kChannel * 500); // 250 keV, in thousandths

// The readouts of every input's display at the channel.
std::vector<int64_t> Readouts(const Vorlix& vorlix)
{
    std::vector<int64_t> out;
    for (int d = 0; d < kInputs; ++d) out.push_back(vorlix.Readout(d, kChannel));
    return out;
}

} // namespace

// A2 calibrated in keV and saved with the settings: after a restart of the server and VORLIX,
// VORLIX reads out the same calibrated position at a channel of A2 (250 keV at channel 400), and
// every other input's display reads out what it did before.
TEST(UserRestartProgram, VorlixReadsOutTheSavedCalibrationAgainAfterARestart)
{
    ServerRun run = UserSession("devices=1\nupdaterate=200\n", "6"); // "Save Settings ?": Yes
    run.files = {{"calib.ctl", kCalibration}};
    run.arguments = "/run=calib.ctl";
    std::vector<int64_t> before;
    std::string saved;
    {
        ServerProcess server(run);
        ProgramOfWindow display(kFrameClass);
        HWND main = server.WaitForStartup(kStartupMs);
        ASSERT_NE(main, nullptr);
        HWND frame = WaitForVorlix(display, kStartupMs);
        ASSERT_NE(frame, nullptr);
        const Vorlix vorlix(frame);
        ASSERT_TRUE(WaitUntil([&] { return vorlix.Readout(1, kChannel) == kA2Readout; }, kWaitMs))
            << vorlix.Readout(1, kChannel);
        before = Readouts(vorlix);

        PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(server.WaitExit(kWaitMs));
        EXPECT_TRUE(display.Ended(kWaitMs));
        saved = ReadWholeFile(server.Folder() + "VEROR.set");
    }
    ASSERT_NE(saved.find("calunit=keV"), std::string::npos);

    // The server and VORLIX again, on the settings saved.
    run.files = {{"VEROR.set", saved}};
    run.arguments.clear();
    run.uiAnswer = "7"; // "Save Settings ?": No
    ServerProcess server(run);
    ProgramOfWindow display(kFrameClass);
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    HWND frame = WaitForVorlix(display, kStartupMs);
    ASSERT_NE(frame, nullptr);
    const Vorlix vorlix(frame);
    EXPECT_EQ(vorlix.Readout(1, kChannel), kA2Readout);
    EXPECT_EQ(Readouts(vorlix), before);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(kWaitMs));
    EXPECT_TRUE(display.Ended(kWaitMs));
}
