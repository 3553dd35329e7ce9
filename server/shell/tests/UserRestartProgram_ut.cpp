// The programs together as a user calibrates spectra and starts them again: korv.exe starts
// VORLIX.EXE, calibrations of A1 and A2 and a new first channel are set through the server's
// control language, the settings are saved at the close, and after the server and VORLIX are
// started again VORLIX reads out the same calibrated positions. What VORLIX reads out is asked
// from outside ("VORLIXReadout").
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

// A1 and A2 (spectra 0 and 1 of one module) calibrated by the user as 50 + 0.5 x channel keV;
// A3's time calibration (the clock's) put in use, and the first channel moved to 20 x 5.12 ns.
constexpr char kCalibration[] = "[CHN1]\r\ncaloff=50\r\ncalfact=0.5\r\ncaluse=1\r\ncalunit=keV\r\n"
                                "[CHN2]\r\ncaloff=50\r\ncalfact=0.5\r\ncaluse=1\r\ncalunit=keV\r\n"
                                "[CHN3]\r\ncaluse=1\r\nfstchan=20\r\n";
constexpr int64_t kUserReadout = (50 * 1000) + (kChannel * 500); // 250 keV, in thousandths
// A3: the first channel's time and 0.08 ns bins: 102.4 + 0.08 x 400 = 134.4 ns, in thousandths.
constexpr int64_t kA3Readout = 102400 + kChannel * 80;

// The readouts of every input's display at the channel.
std::vector<int64_t> Readouts(const Vorlix& vorlix)
{
    std::vector<int64_t> out;
    for (int d = 0; d < kInputs; ++d) out.push_back(vorlix.Readout(d, kChannel));
    return out;
}

} // namespace

// A1 and A2 calibrated in keV and the first channel moved, saved with the settings: before and
// after a restart of the server and VORLIX, VORLIX reads out 250 keV at channel 400 of A1 and
// A2 (the first channel moves no user's calibration) and the time of channel 400 of A3 after
// the new first channel, and every input's display reads out what it did before.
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
        ASSERT_TRUE(WaitUntil([&] { return vorlix.Readout(2, kChannel) == kA3Readout; }, kWaitMs))
            << vorlix.Readout(2, kChannel);
        before = Readouts(vorlix);
        EXPECT_EQ(before[0], kUserReadout);
        EXPECT_EQ(before[1], kUserReadout);

        PostMessageA(main, WM_CLOSE, 0, 0);
        ASSERT_TRUE(server.WaitExit(kWaitMs));
        EXPECT_TRUE(display.Ended(kWaitMs));
        saved = ReadWholeFile(server.Folder() + "VEROR.set");
    }
    ASSERT_NE(saved.find("calunit=keV"), std::string::npos);
    ASSERT_NE(saved.find("fstchan=20"), std::string::npos);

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
    EXPECT_EQ(vorlix.Readout(0, kChannel), kUserReadout);
    EXPECT_EQ(vorlix.Readout(1, kChannel), kUserReadout);
    EXPECT_EQ(vorlix.Readout(2, kChannel), kA3Readout);
    EXPECT_EQ(Readouts(vorlix), before);

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(kWaitMs));
    EXPECT_TRUE(display.Ended(kWaitMs));
}
