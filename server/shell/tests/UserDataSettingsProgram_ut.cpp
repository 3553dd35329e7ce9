// The programs together as a user sets data settings right after a load while VORLIX is open:
// the load lays the spectra out anew, VORLIX attaches to the new sections and hands the settings
// back to the server (WM_COMMAND 139), and the settings set after the load stay the server's.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Messages.h"
#include "ServerTestKit.h"
#include "VorlixProbe.h"

namespace {

constexpr int kStartupMs = 60000;
constexpr int kWaitMs = 20000;
constexpr int kRange = 4096; // the built-in range
constexpr int kOldRange = 1024;

bool Exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

// OLD.lum holds A1 with 1024 channels. A control file loads it, names NEW.lum and waits while
// VORLIX takes the new layout: its save writes NEW.lum and leaves OLD.lum as it was. Over
// LUMNEARCONTROL the same: the name set after the load is the one the save takes.
TEST(UserDataSettingsProgram, SettingsSetAfterALoadSurviveTheDisplaysReconnect)
{
    ServerRun run = UserSession("devices=1\nupdaterate=200\n");
    run.files = {{"swap.ctl", "lumname=OLD.lum\r\nloadlum\r\nlumname=NEW.lum\r\ndelay 3000\r\nsavelum\r\n"}};
    ServerProcess server(run);
    ProgramOfWindow display(kFrameClass);
    HWND main = server.WaitForStartup(kStartupMs);
    ASSERT_NE(main, nullptr);
    HWND frame = WaitForVorlix(display, kStartupMs);
    ASSERT_NE(frame, nullptr);
    const Vorlix vorlix(frame);
    NearControlClient control(main);
    ASSERT_TRUE(control.WaitForSection(kWaitMs));
    const auto range = [&](int channels) {
        return WaitUntil([&] { return vorlix.Value(0, -1) == channels; }, kWaitMs);
    };
    const auto runLine = [&](const std::string& line) {
        const NearControlClient::Answer a = control.Run(line);
        return a.answered && a.reply == "OK";
    };

    // OLD.lum: A1 with 1024 channels; then the built-in range again.
    ASSERT_TRUE(runLine("autoinc=0"));
    ASSERT_TRUE(runLine("range=1024"));
    ASSERT_TRUE(range(kOldRange));
    ASSERT_TRUE(runLine("lumname=OLD.lum"));
    ASSERT_TRUE(runLine("savelum"));
    const std::string folder = server.Folder();
    const std::string old = ReadWholeFile(folder + "OLD.lum");
    ASSERT_FALSE(old.empty());
    ASSERT_TRUE(runLine("range=4096"));
    ASSERT_TRUE(range(kRange));

    // A control file: the load, a new name, a delay in which VORLIX reconnects, the save.
    ASSERT_TRUE(control.Run("run swap.ctl").answered);
    EXPECT_TRUE(WaitUntil([&] { return Exists(folder + "NEW.lum"); }, kWaitMs)) << "the save went to OLD.lum";
    EXPECT_TRUE(range(kOldRange));
    EXPECT_TRUE(ReadWholeFile(folder + "OLD.lum") == old) << "OLD.lum was written again";

    // LUMNEARCONTROL: the name set after the load, before VORLIX has taken the new layout.
    ASSERT_TRUE(runLine("range=4096"));
    ASSERT_TRUE(range(kRange));
    ASSERT_TRUE(runLine("lumname=OLD.lum"));
    ASSERT_TRUE(runLine("loadlum"));
    ASSERT_TRUE(runLine("lumname=NEW2.lum"));
    ASSERT_TRUE(range(kOldRange));
    ASSERT_TRUE(runLine("savelum"));
    EXPECT_TRUE(Exists(folder + "NEW2.lum"));
    EXPECT_TRUE(ReadWholeFile(folder + "OLD.lum") == old) << "OLD.lum was written again";

    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(server.WaitExit(kWaitMs));
    EXPECT_TRUE(display.Ended(kWaitMs));
}
